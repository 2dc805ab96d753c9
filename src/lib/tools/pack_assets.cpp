// Build-time packer for the page's export: compresses every file with brotli
// into one blob (embedded with the assembler's .incbin) and writes the table
// that finds each file in it. Large images must not turn into a source
// literal, so only the small table is C++.
//
//   pack_assets <export folder> <blob out> <table .cpp out>
//
// Outputs are rewritten only when their content changes, and nothing is
// compressed again while the export's files keep their sizes and times.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <brotli/encode.h>

namespace fs = std::filesystem;

namespace {

struct File {
  std::string key;  // "/index.html"
  fs::path source;
  std::uintmax_t size = 0;
  std::int64_t mtime = 0;
  std::string compressed;
};

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool writeIfChanged(const fs::path& p, const std::string& content) {
  std::error_code ec;
  if (fs::exists(p, ec) && fs::file_size(p, ec) == content.size() && readFile(p) == content) return false;
  fs::path tmp = p;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
  }
  fs::rename(tmp, p);
  return true;
}

bool alreadyCompressed(const std::string& key) {
  static const char* exts[] = {".png", ".jpg", ".jpeg", ".webp", ".gif",  ".woff", ".woff2",
                               ".mp3", ".ogg", ".m4a",  ".mp4",  ".onnx", ".gz",   ".br"};
  std::string lower = key;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* e : exts) {
    std::string ext = e;
    if (lower.size() >= ext.size() && lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0) return true;
  }
  return false;
}

std::string compress(const std::string& raw, int quality) {
  std::size_t outSize = BrotliEncoderMaxCompressedSize(raw.size());
  if (outSize == 0) outSize = raw.size() + 1024;
  std::string out(outSize, '\0');
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                             reinterpret_cast<const std::uint8_t*>(raw.data()), &outSize,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli failed");
  }
  out.resize(outSize);
  return out;
}

std::string cString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f || c == '?') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc != 4) {
    std::cerr << "usage: pack_assets <export folder> <blob out> <table .cpp out>\n";
    return 2;
  }
  const fs::path root = argv[1], blobPath = argv[2], tablePath = argv[3];
  if (!fs::is_directory(root)) {
    std::cerr << "pack_assets: no page export at " << root << " (run the page export first)\n";
    return 1;
  }

  std::vector<File> files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (!it->is_regular_file()) continue;
    File f;
    f.source = it->path();
    f.key = "/" + fs::relative(it->path(), root).generic_string();
    f.size = it->file_size();
    f.mtime = it->last_write_time().time_since_epoch().count();
    files.push_back(std::move(f));
  }
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.key < b.key; });

  std::ostringstream sig;
  for (const File& f : files) sig << f.key << ' ' << f.size << ' ' << f.mtime << '\n';
  const std::string signatureLine = "// inputs " + std::to_string(std::hash<std::string>{}(sig.str())) + "\n";
  if (fs::exists(tablePath) && fs::exists(blobPath)) {
    std::string old = readFile(tablePath);
    if (old.rfind(signatureLine, 0) == 0) return 0;  // nothing changed since the last run
  }

  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  std::atomic<bool> failed{false};
  unsigned n = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned t = 0; t < n; ++t) {
    workers.emplace_back([&] {
      for (std::size_t i; (i = next++) < files.size();) {
        try {
          std::string raw = readFile(files[i].source);
          files[i].size = raw.size();
          // Best compression for small text; large bundles take seconds at the
          // top level for a few percent, so they get a faster one.
          int quality = alreadyCompressed(files[i].key) ? 2 : (raw.size() > (256u << 10) ? 9 : 11);
          files[i].compressed = compress(raw, quality);
        } catch (const std::exception& e) {
          std::cerr << "pack_assets: " << files[i].key << ": " << e.what() << "\n";
          failed = true;
        }
      }
    });
  }
  for (auto& w : workers) w.join();
  if (failed) return 1;

  std::string blob;
  std::ostringstream table;
  table << signatureLine << "// Generated by pack_assets from the page's export. Do not edit.\n"
        << "#include \"core/assets.hpp\"\n\n"
        << "extern \"C\" const std::uint8_t corvessa_assets_blob[];\n"
        << "extern \"C\" const std::uint8_t corvessa_assets_blob_end[];\n\n"
        << "namespace corvessa {\nnamespace {\nconst AssetEntry kEntries[] = {\n";
  for (const File& f : files) {
    table << "    {" << cString(f.key) << ", " << blob.size() << "u, " << f.compressed.size() << "u, " << f.size
          << "u},\n";
    blob += f.compressed;
  }
  if (files.empty()) table << "    {\"\", 0u, 0u, 0u},\n";
  table << "};\n}  // namespace\n\n"
        << "AssetTable embeddedAssets() {\n"
        << "  return AssetTable(std::span<const AssetEntry>(kEntries, " << files.size() << "), corvessa_assets_blob,\n"
        << "                    static_cast<std::size_t>(corvessa_assets_blob_end - corvessa_assets_blob));\n"
        << "}\n\n}  // namespace corvessa\n";

  writeIfChanged(blobPath, blob);
  writeIfChanged(tablePath, table.str());
  std::cout << "pack_assets: " << files.size() << " files, " << blob.size() << " bytes compressed\n";
  return 0;
} catch (const std::exception& e) {
  std::cerr << "pack_assets: " << e.what() << "\n";
  return 1;
}

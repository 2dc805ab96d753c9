/*
 * Serves the page's embedded files and builds the security policy they run under. A request path
 * is resolved to a table key, the entry's slice of the blob is decompressed, and the type is
 * chosen from the key and the decompressed bytes. The policy side reads its list of outside
 * origins through that same path, filters it and joins it into one policy string, which can then
 * be placed in an HTML document. The table only refers to the entries and the blob, so both must
 * outlive it.
 */
#include "assets.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include <brotli/decode.h>

namespace corvessa {

AssetTable::AssetTable(std::span<const AssetEntry> entries, const std::uint8_t* blob, std::size_t blobSize)
    : entries_(entries), blob_(blob), blobSize_(blobSize) {}

// Binary search by byte order, so an unsorted table would make existing files seem absent.
// lower_bound yields the first path not less than the key, which may be a different one, hence the
// equality test.
const AssetEntry* AssetTable::find(std::string_view key) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const AssetEntry& e, std::string_view k) { return std::string_view(e.path) < k; });
  if (it == entries_.end() || std::string_view(it->path) != key) return nullptr;
  return &*it;
}

std::optional<std::string> AssetTable::resolve(std::string_view requestPath) const {
  std::string_view p = requestPath;
  // One slash is dropped before decoding, so an encoded %2F at the end stays part of the name.
  // "/about/" becomes "/about" and tries "/about", "/about.html", "/about/index.html", then
  // "/index.html". That last candidate makes unknown paths answer with the start page.
  if (!p.empty() && p.back() == '/') p.remove_suffix(1);
  std::string path = percentDecode(p);
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  if (path.empty()) path = "index.html";
  const std::string key = "/" + path;
  for (const std::string& candidate : {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
    if (find(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<Asset> AssetTable::serve(std::string_view requestPath) const {
  auto key = resolve(requestPath);
  if (!key) return std::nullopt;
  const AssetEntry* e = find(*key);
  // The offset is checked first so that the subtraction cannot wrap; adding offset and size could
  // overflow and let a bad entry through.
  if (e->offset > blobSize_ || e->size > blobSize_ - e->offset) return std::nullopt;
  auto bytes = brotliDecompress({blob_ + e->offset, static_cast<std::size_t>(e->size)}, e->rawSize);
  if (!bytes) return std::nullopt;
  // The type follows the key that answered, not the request: a missing "/x.png" that falls back to
  // the start page is sent as text/html. It is worked out before the bytes are moved away.
  std::string mime = mimeTypeFor(*key, *bytes);
  return Asset{*key, std::move(*bytes), std::move(mime)};
}

std::string percentDecode(std::string_view s) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Both digits must exist and be hex, or the percent sign is copied as it stands. Decoding is a
    // single pass: "%2541" gives "%41", not "A".
    if (s[i] == '%' && i + 2 < s.size()) {
      int hi = hex(s[i + 1]), lo = hex(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

namespace {

std::string lowerExtension(std::string_view path) {
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  // A dot in a folder name is no extension: "/v1.2/readme" gives an empty result.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  std::string ext(path.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

bool startsWith(std::span<const std::uint8_t> b, std::size_t at, std::string_view sig) {
  return b.size() >= at + sig.size() && std::memcmp(b.data() + at, sig.data(), sig.size()) == 0;
}

}  // namespace

std::string mimeTypeFor(std::string_view path, std::span<const std::uint8_t> b) {
  static const std::array<std::pair<const char*, const char*>, 11> web{{
      {"html", "text/html"},
      {"htm", "text/html"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"css", "text/css"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"ico", "image/vnd.microsoft.icon"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
      {"wasm", "application/wasm"},
  }};
  const std::string ext = lowerExtension(path);
  for (const auto& [e, mime] : web) {
    if (ext == e) return mime;
  }
  if (startsWith(b, 0, "\x89PNG\r\n\x1a\n")) return "image/png";
  if (startsWith(b, 0, "\xff\xd8\xff")) return "image/jpeg";
  if (startsWith(b, 0, "GIF87a") || startsWith(b, 0, "GIF89a")) return "image/gif";
  // RIFF is a container shared by several formats; bytes 4 to 7 hold a length, and the format name
  // follows at 8.
  if (startsWith(b, 0, "RIFF") && startsWith(b, 8, "WEBP")) return "image/webp";
  if (startsWith(b, 0, "RIFF") && startsWith(b, 8, "WAVE")) return "audio/wav";
  if (startsWith(b, 0, "BM")) return "image/bmp";
  if (startsWith(b, 0, "OggS")) return "audio/ogg";
  if (startsWith(b, 0, "fLaC")) return "audio/flac";
  // Without an ID3 tag, MPEG audio is known by its eleven set sync bits. JPEG's FF D8 does not
  // match, since D8 lacks the third of the top bits.
  if (startsWith(b, 0, "ID3") || (b.size() >= 2 && b[0] == 0xFF && (b[1] & 0xE0) == 0xE0)) return "audio/mpeg";
  if (startsWith(b, 4, "ftyp")) return "audio/mp4";
  if (startsWith(b, 0, "wOFF")) return "font/woff";
  if (startsWith(b, 0, "wOF2")) return "font/woff2";
  if (startsWith(b, 0, "OTTO")) return "font/otf";
  // The explicit length is needed because the signature starts with a zero byte; taken as a C
  // string it would be empty and match every file.
  if (startsWith(b, 0, std::string_view("\x00\x01\x00\x00", 4)) || startsWith(b, 0, "true")) return "font/ttf";
  if (startsWith(b, 0, "ttcf")) return "font/collection";
  return "application/octet-stream";
}

Result<Bytes> brotliDecompress(std::span<const std::uint8_t> compressed, std::size_t rawSize) {
  // One spare byte: the decoder needs a real buffer even for an empty file,
  // and it tells a stream longer than announced apart from an exact fit.
  Bytes out(rawSize + 1);
  std::size_t outSize = out.size();
  auto r = BrotliDecoderDecompress(compressed.size(), compressed.data(), &outSize, out.data());
  // outSize went in as the capacity and comes back as the bytes written. With rawSize 10 the
  // buffer holds 11: a stream of 11 bytes succeeds but differs from 10, and a longer one fails in
  // the decoder.
  if (r != BROTLI_DECODER_RESULT_SUCCESS || outSize != rawSize) return Error{"corrupt embedded asset"};
  out.resize(rawSize);
  return out;
}

std::string withContentSecurityPolicy(std::string_view html, std::string_view policy) {
  // The policy goes into a double-quoted attribute unescaped, so it must contain no double quote.
  std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"" + std::string(policy) + "\">";
  std::string doc(html);
  // Case-insensitive search for the opening head tag.
  std::string lower = doc;
  // Lowercasing byte by byte keeps the length, so positions found in the copy hold in the
  // original.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto head = lower.find("<head");
  if (head != std::string::npos) {
    auto close = lower.find('>', head);
    if (close != std::string::npos) {
      doc.insert(close + 1, meta);
      return doc;
    }
  }
  return meta + doc;
}

namespace {

// Spaces, semicolons and quotes are refused, so an accepted entry cannot add a source or directive
// to the policy it is pasted into. A port needs one to five digits: ":8443" passes, a lone colon
// does not, and neither does a trailing slash.
bool isPlainHttpsOrigin(const std::string& s) {
  const std::string prefix = "https://";
  if (s.rfind(prefix, 0) != 0 || s.size() == prefix.size()) return false;
  bool port = false;
  std::size_t digits = 0;
  for (std::size_t i = prefix.size(); i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (port) {
      if (!std::isdigit(c) || ++digits > 5) return false;
    } else if (c == ':') {
      port = true;
    } else if (!(std::isalnum(c) || c == '.' || c == '-')) {
      return false;
    }
  }
  return !port || digits > 0;
}

}  // namespace

std::vector<std::string> connectOriginsOf(const AssetTable& assets) {
  std::vector<std::string> out;
  // Checked first because serve falls back to other keys, and the start page would then be read as
  // the list.
  if (!assets.find(kConnectOriginsPath)) return out;
  auto asset = assets.serve(kConnectOriginsPath);
  if (!asset) return out;
  // With exceptions turned off, malformed text gives a discarded value, which is not an array and
  // ends in the empty list.
  Json list = Json::parse(asset->bytes.begin(), asset->bytes.end(), nullptr, false);
  if (!list.is_array()) return out;
  for (const Json& entry : list) {
    if (entry.is_string() && isPlainHttpsOrigin(entry.get<std::string>())) out.push_back(entry.get<std::string>());
  }
  return out;
}

std::string contentSecurityPolicy(const std::vector<std::string>& origins,
                                  const std::vector<std::string>& connectOnly) {
  std::string outside;
  // Each origin brings its own leading space, so an empty list adds nothing. With origins A and
  // connectOnly B, media-src ends in A while connect-src ends in A B.
  for (const auto& o : origins) outside += " " + o;
  std::string connect = outside;
  for (const auto& o : connectOnly) connect += " " + o;
  // Styles inline because the page's view library writes them at run time;
  // images also from data and blob URLs (cropping, board snapshots).
  return "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
         "img-src 'self' data: blob:; font-src 'self' data:; media-src 'self' blob: data:" +
         outside +
         "; "
         "connect-src 'self'" +
         connect +
         "; worker-src 'self' blob:; frame-src 'self' blob: data:; "
         "object-src 'none'; base-uri 'self'; form-action 'self'";
}

}  // namespace corvessa

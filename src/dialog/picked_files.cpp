/*
 * A pick asks the installed dialog callback for paths, answers the page with a JSON list of the
 * files, and keeps the same files' paths in shared state. A later read turns a position in that
 * list back into the file's bytes. One mutex guards the callback and the stored paths, and it is
 * free while the dialog is open and while files are walked or read. Each finished pick replaces
 * the stored paths as a whole, so a number has a meaning only until the next pick ends.
 */
#include "picked_files.hpp"

#include <fstream>
#include <mutex>
#include <system_error>

namespace corvessa {
namespace dialog {

namespace {

std::mutex gMutex;
Chooser gChooser;
std::vector<fs::path> gPicked;

// Appends to both outputs in one call, so entry i of the list is always files[i]. A file whose
// size cannot be read is listed with size 0 and still takes its number.
void addFile(const fs::path& file, std::string relativePath, std::vector<fs::path>& files, Json& list) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  list.push_back(Json{{"name", file.filename().string()},
                      {"relativePath", std::move(relativePath)},
                      {"size", ec ? std::uintmax_t{0} : size}});
  files.push_back(file);
}

Json listPicked(const std::vector<fs::path>& chosen, bool directory, std::vector<fs::path>& files) {
  Json list = Json::array();
  for (const fs::path& c : chosen) {
    std::error_code ec;
    if (!directory) {
      // Dropped paths take no number: if the second of three is missing, the third becomes index
      // 1.
      if (fs::is_regular_file(c, ec)) addFile(c, c.filename().string(), files, list);
      continue;
    }
    // A trailing slash leaves the filename empty: "/x/games/" becomes "/x/games", so its files are
    // listed under "games/".
    const fs::path top = c.has_filename() ? c : c.parent_path();
    const fs::path root = top.filename();
    fs::recursive_directory_iterator it(top, fs::directory_options::skip_permission_denied, ec), end;
    // The limit counts the files of all chosen folders together. An error while stepping ends this
    // folder's walk and keeps what was already listed.
    for (; !ec && it != end && files.size() < kMaxListedFiles; it.increment(ec)) {
      std::error_code typeError;
      // The entry's own type: a link to a file or folder elsewhere is not taken.
      if (!it->is_regular_file(typeError) || it->is_symlink(typeError)) continue;
      addFile(it->path(), (root / it->path().lexically_relative(top)).generic_string(), files, list);
    }
  }
  return list;
}

}  // namespace

void setChooser(Chooser chooser) {
  std::lock_guard lock(gMutex);
  gChooser = std::move(chooser);
}

Json pick(const PickRequest& request) {
  Chooser chooser;
  {
    // The callback is copied out because it may wait long for the user, and readPicked and
    // setChooser need the lock meanwhile.
    std::lock_guard lock(gMutex);
    chooser = gChooser;
  }
  std::optional<std::vector<fs::path>> chosen;
  if (chooser) chosen = chooser(request);
  std::vector<fs::path> files;
  Json list = chosen ? listPicked(*chosen, request.directory, files) : Json(nullptr);
  std::lock_guard lock(gMutex);
  // A cancel leaves nothing readable either: only the last choice counts.
  gPicked = std::move(files);
  return list;
}

Result<Bytes> readPicked(std::uint64_t index) {
  fs::path file;
  {
    std::lock_guard lock(gMutex);
    if (index >= gPicked.size()) return Error{"no picked file " + std::to_string(index)};
    file = gPicked[index];
  }
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec) return Error{"the picked file could not be read: " + ec.message()};
  if (size > kMaxReadBytes) return Error{"the picked file is too large"};
  std::ifstream in(file, std::ios::binary);
  if (!in) return Error{"the picked file could not be read"};
  Bytes bytes(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A file that shrank after it was measured gives a shorter answer, not trailing zero bytes; one
  // that grew is cut at the measured size.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

}  // namespace dialog

void registerDialogCommands(CommandTable& table) {
  // Waits for the user, so it must not hold the main thread or the blocking pool.
  table.add("dialog_pick_import_files", Runs::Task, [](Args& args, const Context&) {
    auto mode = args.optionalText("mode");
    auto title = args.optionalText("title");
    if (args.failed()) return args.failure();
    if (mode && *mode != "files" && *mode != "folder") return Reply::failure("mode must be \"files\" or \"folder\"");
    return Reply::ok(dialog::pick({mode.value_or("files") == "folder", title.value_or("")}));
  });

  table.add("dialog_read_picked_file", Runs::Blocking, [](Args& args, const Context&) {
    auto index = args.u64("index");
    if (args.failed()) return args.failure();
    auto bytes = dialog::readPicked(index);
    if (!bytes.ok()) return Reply::failure(bytes.error());
    return Reply::binary(std::move(*bytes));
  });
}

}  // namespace corvessa

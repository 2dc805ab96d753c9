#pragma once
// Files the user picks for an import, through the host's own file dialog.
// The dialog answers "cancelled" as plainly as a choice, so the page never has
// to guess from the window's focus. The page then reads the picked files by
// their number in the last pick: it never names a path, so it can read only
// what the user chose.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/command_table.hpp"

namespace corvessa {

namespace fs = std::filesystem;

namespace dialog {

// What the page asks of the dialog: several files or one folder, and the
// dialog's title in the page's language.
struct PickRequest {
  bool directory = false;
  std::string title;
};

// Shows the system's dialog and waits for its answer: the chosen files (or the
// one chosen folder), or nothing when it was closed without a choice. Runs on
// a worker thread; the window's side hands it to the main one.
using Chooser = std::function<std::optional<std::vector<fs::path>>(const PickRequest&)>;

// The window installs its dialog at start; without one every pick is cancelled.
void setChooser(Chooser chooser);

// Most files one folder pick lists; a folder holding more (a whole disk) is
// cut off there, the walk being the slow part.
inline constexpr std::size_t kMaxListedFiles = 100'000;
// Largest file the page may read in one answer.
inline constexpr std::uintmax_t kMaxReadBytes = 256ull * 1024 * 1024;

// A pick as the page sees it: null when cancelled, else
// [{name, relativePath, size}, ...] in the order they can be read. A folder's
// files carry the folder's own name first in relativePath, as the web view's
// folder chooser does, and symbolic links are not followed.
Json pick(const PickRequest& request);

// The bytes of the file numbered `index` in the last pick.
Result<Bytes> readPicked(std::uint64_t index);

}  // namespace dialog

void registerDialogCommands(CommandTable& table);

}  // namespace corvessa

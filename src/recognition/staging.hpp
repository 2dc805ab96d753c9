#pragma once
// The private folder where the photo flow keeps its images: a picked file's
// copy, the clipboard's picture and the page's cropped result. The folder is
// made fresh for each run of the program (0700, a random name with the
// process's id under the system's temporary folder, so no other user can
// prepare it in advance) and removed at exit, or at the next start after a
// kill; the page can read and recognise files only from inside it.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "core/context.hpp"
#include "core/reply.hpp"
#include "core/result.hpp"

namespace corvessa::recognition {

namespace fs = std::filesystem;

// Picked files and readable images are at most this large.
inline constexpr std::uint64_t kMaxStagedBytes = 64ull << 20;
// The page's cropped image, sent as a JSON array of numbers.
inline constexpr std::uint64_t kMaxCroppedBytes = 32ull << 20;

// The staging folder, created on first use inside `tempRoot` and again if it
// has gone; the error is the system's text.
Result<fs::path> recognitionTempDir(const fs::path& tempRoot);

// Deletes the staging folder and everything in it (at exit).
void removeRecognitionTempDir();

inline constexpr const char* kStagingPrefix = "xiangqi-recognition-";

// Removes the staging folders ("xiangqi-recognition-<pid>-...") in
// `tempRoot` that belong to this user and to a process that no longer runs:
// a run that was killed left the user's pictures there.
void removeStaleStagingFolders(const fs::path& tempRoot);

// "source.<ext>" for a picked file: its own extension in lower case when it
// is jpg, jpeg, png or webp, else png.
std::string stagedSourceName(const fs::path& source);

Result<std::string> stageImage(const fs::path& tempRoot, const std::string& sourcePath);
Result<Bytes> readStagedImage(const fs::path& tempRoot, const std::string& path);
Result<std::string> saveCroppedImage(const fs::path& tempRoot, std::span<const std::uint8_t> bytes);

// The clipboard's picture saved as "clipboard.png" in the staging folder.
Result<std::string> pasteClipboardImage(const fs::path& tempRoot, ClipboardImages* clipboard);

// `path` names an existing file inside the staging folder (after resolving
// links); answers its canonical path.
Result<fs::path> insideStagingFolder(const fs::path& tempRoot, const std::string& path);

// Writes `bytes` to a temporary name beside `target` and renames it into
// place; the error is the system's text.
Status writeFileReplacing(const fs::path& target, std::span<const std::uint8_t> bytes);

}  // namespace corvessa::recognition

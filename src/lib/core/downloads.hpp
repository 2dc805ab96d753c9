#pragma once
// Where a file the page downloads is saved: a name that cannot leave the
// downloads folder, and never the name of a file that is already there.
#include <filesystem>
#include <string>
#include <string_view>

#include "result.hpp"

namespace corvessa {

// The suggested name made safe: no path separators, control characters or
// characters file systems refuse, no leading or trailing dots and blanks, at
// most 180 bytes of whole UTF-8 characters; "download" when nothing is left.
std::string safeDownloadName(std::string_view suggested);

// Picks "name.ext", else "name (2).ext", "name (3).ext", ... in `dir` and
// creates that file empty, exclusively, so that no other download (of this
// or another process) can take the same name before the bytes arrive.
Result<std::filesystem::path> reserveDownloadPath(const std::filesystem::path& dir, std::string_view suggested);

}  // namespace corvessa

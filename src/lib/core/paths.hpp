#pragma once
// Per-user folders. Each is resolved afresh on every use; nothing is cached.
#include <filesystem>
#include <optional>
#include <string>

#include "result.hpp"

namespace corvessa {

namespace fs = std::filesystem;

inline constexpr const char* kAppIdentifier = "app.corvessa.desktop";

struct HomeEnvironment {
  std::optional<std::string> xdgDataHome;  // $XDG_DATA_HOME
  std::optional<std::string> home;         // $HOME
  std::optional<std::string> accountHome;  // the home folder of the user's account entry
};

HomeEnvironment currentHomeEnvironment();

// The data directory of the user (XDG rules) joined with the identifier;
// nullopt when no home can be found.
std::optional<fs::path> localDataDirFrom(const HomeEnvironment& env);

// The local application-data directory, or "unknown path".
Result<fs::path> localDataDir();

// The system's temporary folder ($TMPDIR, else /tmp).
fs::path tempDir();

// The folder that holds the running executable.
fs::path resourceDir();

// The system's message for an error number, as the page sees it:
// "No such file or directory (os error 2)".
std::string osErrorText(int errnum);

// Creates `dir` and its missing parents, each private to the user (0700).
// An existing folder is fine; anything else in the way is an error.
Status createPrivateDirs(const fs::path& dir);

}  // namespace corvessa

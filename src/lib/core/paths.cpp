/*
 * Resolves the per-user folders and creates private ones. localDataDir takes a snapshot of the
 * environment and passes it to localDataDirFrom, which decides from its argument alone and so can
 * be run with made-up values.
 */
#include "paths.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvessa {
namespace {

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

}  // namespace

HomeEnvironment currentHomeEnvironment() {
  HomeEnvironment e{env("XDG_DATA_HOME"), env("HOME"), std::nullopt};
  // The account entry is looked up only when HOME is unset or empty.
  if (!e.home || e.home->empty()) {
    struct passwd pw;
    struct passwd* result = nullptr;
    char buf[4096];
    // getpwuid_r also returns 0 when there is no entry, leaving `result` null. pw_dir points into
    // `buf`, so it is copied out here.
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &result) == 0 && result && result->pw_dir) {
      e.accountHome = std::string(result->pw_dir);
    }
  }
  return e;
}

std::optional<fs::path> localDataDirFrom(const HomeEnvironment& env) {
  // A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored.
  if (env.xdgDataHome && !env.xdgDataHome->empty() && fs::path(*env.xdgDataHome).is_absolute()) {
    // With "/data" this gives "/data/app.corvessa.desktop"; the fallback for home "/home/u" is
    // "/home/u/.local/share/app.corvessa.desktop".
    return fs::path(*env.xdgDataHome) / kAppIdentifier;
  }
  std::optional<std::string> home;
  if (env.home && !env.home->empty()) home = env.home;
  else if (env.accountHome && !env.accountHome->empty()) home = env.accountHome;
  if (!home) return std::nullopt;
  return fs::path(*home) / ".local" / "share" / kAppIdentifier;
}

Result<fs::path> localDataDir() {
  auto dir = localDataDirFrom(currentHomeEnvironment());
  if (!dir) return Error{"unknown path"};
  return *dir;
}

fs::path tempDir() {
  auto t = env("TMPDIR");
  if (t && !t->empty()) return fs::path(*t);
  return fs::path("/tmp");
}

fs::path resourceDir() {
  std::error_code ec;
  auto exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fs::current_path();
  return exe.parent_path();
}

std::string osErrorText(int errnum) {
  char buf[256];
  // This form of strerror_r may return a fixed string and leave `buf` unwritten, so only the
  // returned pointer is used.
  const char* msg = strerror_r(errnum, buf, sizeof buf);
  return std::string(msg) + " (os error " + std::to_string(errnum) + ")";
}

Status createPrivateDirs(const fs::path& dir) {
  if (::mkdir(dir.c_str(), 0700) == 0) return okStatus();
  // Saved at once because the calls below may overwrite errno.
  int err = errno;
  struct stat st;
  // Comparing with the parent ends the recursion at the root, which is its own parent.
  if (err == ENOENT && dir.has_parent_path() && dir.parent_path() != dir) {
    auto parent = createPrivateDirs(dir.parent_path());
    if (!parent) return parent;
    if (::mkdir(dir.c_str(), 0700) == 0) return okStatus();
    err = errno;
  }
  // Checked after mkdir fails, so a folder that another process created in between counts as
  // success. Its existing mode is left as it is.
  if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return okStatus();
  return Error{osErrorText(err)};
}

}  // namespace corvessa

#include "kv_store.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/paths.hpp"

namespace corvessa::kv {
namespace {

Error ioError(int err) { return Error{osErrorText(err)}; }

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now and reports the error a close can carry (a late write failure).
  int close() {
    int r = ::close(fd_);
    fd_ = -1;
    return r == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// Serialises writers of one key across running copies of the application:
// two of them writing the same key would otherwise share its temporary file.
// The lock file stays; removing it would reopen the race it closes.
Result<std::shared_ptr<Fd>> lockKey(const fs::path& keyFile, bool wait = true) {
  fs::path lockPath = keyFile;
  lockPath += ".lock";
  auto fd = std::make_shared<Fd>(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!fd->valid()) return ioError(errno);
  while (::flock(fd->get(), wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return ioError(errno);
  }
  return fd;
}

Status syncFolder(const fs::path& dir) {
  Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return ioError(errno);
  if (::fsync(fd.get()) != 0) return ioError(errno);
  return okStatus();
}

bool validUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    int len;
    unsigned long cp;
    if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07;
    else return false;
    if (i + len > s.size()) return false;
    for (int k = 1; k < len; ++k) {
      unsigned char cc = s[i + k];
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // No overlong forms, no surrogates, nothing past U+10FFFF.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += len;
  }
  return true;
}

}  // namespace

bool validKey(std::string_view key) {
  if (key.empty() || key.find("..") != std::string_view::npos) return false;
  for (char c : key) {
    bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
    if (!ok) return false;
  }
  return true;
}

Result<fs::path> keyFilePath(const fs::path& dataDir, std::string_view key) {
  if (!validKey(key)) return Error{"invalid kv key"};
  fs::path folder = dataDir / "kv";
  if (auto made = createPrivateDirs(folder); !made) return Error{made.error()};
  return folder / (std::string(key) + ".json");
}

fs::path temporaryPath(const fs::path& keyFile) {
  fs::path tmp = keyFile;
  tmp += ".tmp";  // "<key>.json" -> "<key>.json.tmp"
  return tmp;
}

Result<std::optional<std::string>> get(const fs::path& dataDir, std::string_view key) {
  auto path = keyFilePath(dataDir, key);
  if (!path) return Error{path.error()};
  Fd fd(::open(path->c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ENOENT) return std::optional<std::string>{};
    return ioError(errno);
  }
  std::string text;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ioError(errno);
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  if (!validUtf8(text)) return Error{"stream did not contain valid UTF-8"};
  return std::optional<std::string>(std::move(text));
}

Status writeTemporary(const fs::path& keyFile, std::string_view value) {
  const fs::path tmp = temporaryPath(keyFile);
  Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!fd.valid()) return ioError(errno);
  // A leftover temporary file may carry other permissions.
  if (::fchmod(fd.get(), 0600) != 0) return ioError(errno);
  const char* p = value.data();
  std::size_t left = value.size();
  while (left > 0) {
    ssize_t n = ::write(fd.get(), p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ioError(errno);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd.get()) != 0) return ioError(errno);
  if (int err = fd.close()) return ioError(err);
  return okStatus();
}

Status set(const fs::path& dataDir, std::string_view key, std::string_view value) {
  auto path = keyFilePath(dataDir, key);
  if (!path) return Error{path.error()};
  auto lock = lockKey(*path);
  if (!lock) return Error{lock.error()};
  if (auto written = writeTemporary(*path, value); !written) return written;
  // rename() replaces the old file in one step: a reader sees the old value or
  // the new one, and a crash at any point leaves one of them readable.
  if (::rename(temporaryPath(*path).c_str(), path->c_str()) != 0) return ioError(errno);
  return syncFolder(path->parent_path());
}

Status remove(const fs::path& dataDir, std::string_view key) {
  auto path = keyFilePath(dataDir, key);
  if (!path) return Error{path.error()};
  auto lock = lockKey(*path);
  if (!lock) return Error{lock.error()};
  if (::unlink(path->c_str()) != 0 && errno != ENOENT) return ioError(errno);
  return okStatus();
}

std::size_t removeStaleTemporaries(const fs::path& dataDir) {
  std::error_code ec;
  std::size_t removed = 0;
  const std::string suffix = ".json.tmp";
  for (const auto& entry : fs::directory_iterator(dataDir / "kv", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
    // The key's own lock: a writer holding it may be about to rename this file.
    const fs::path keyFile = entry.path().parent_path() / name.substr(0, name.size() - 4);
    auto lock = lockKey(keyFile, false);
    if (!lock) continue;
    if (::unlink(entry.path().c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace corvessa::kv

namespace corvessa {

void registerKvCommands(CommandTable& table) {
  // All three are file work from start to end, so they run on the blocking pool.
  table.add("kv_get", Runs::Blocking, [](Args& args, const Context& ctx) {
    auto key = args.text("key");
    if (args.failed()) return args.failure();
    if (!kv::validKey(key)) return Reply::failure("invalid kv key");
    auto dir = ctx.app.localDataDir();
    if (!dir) return Reply::failure(dir.error());
    auto value = kv::get(*dir, key);
    if (!value) return Reply::failure(value.error());
    return value->has_value() ? Reply::ok(**value) : Reply::ok(nullptr);
  });
  table.add("kv_set", Runs::Blocking, [](Args& args, const Context& ctx) {
    auto key = args.text("key");
    auto value = args.text("value");
    if (args.failed()) return args.failure();
    if (!kv::validKey(key)) return Reply::failure("invalid kv key");
    auto dir = ctx.app.localDataDir();
    if (!dir) return Reply::failure(dir.error());
    return Reply::from(kv::set(*dir, key, value));
  });
  table.add("kv_remove", Runs::Blocking, [](Args& args, const Context& ctx) {
    auto key = args.text("key");
    if (args.failed()) return args.failure();
    if (!kv::validKey(key)) return Reply::failure("invalid kv key");
    auto dir = ctx.app.localDataDir();
    if (!dir) return Reply::failure(dir.error());
    return Reply::from(kv::remove(*dir, key));
  });
}

}  // namespace corvessa

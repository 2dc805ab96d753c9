#include "kv_store.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/args.hpp"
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
// The holder removes the lock file when it lets go, so the folder does not
// keep one per key ever written. A waiter that was queued on the removed file
// then holds a lock nobody else can find, so it checks that the file it
// locked is still the one under the name, and starts over when it is not.
class KeyLock {
 public:
  KeyLock(Fd* fd, fs::path path) : fd_(fd), path_(std::move(path)) {}
  ~KeyLock() {
    ::unlink(path_.c_str());
    delete fd_;  // closing releases the lock, after the name is gone
  }
  KeyLock(const KeyLock&) = delete;
  KeyLock& operator=(const KeyLock&) = delete;

 private:
  Fd* fd_;
  fs::path path_;
};

fs::path lockPathOf(const fs::path& keyFile) {
  fs::path lockPath = keyFile;
  lockPath += ".lock";
  return lockPath;
}

Result<std::shared_ptr<KeyLock>> lockKey(const fs::path& keyFile, bool wait = true) {
  const fs::path lockPath = lockPathOf(keyFile);
  for (;;) {
    auto fd = std::make_unique<Fd>(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!fd->valid()) return ioError(errno);
    while (::flock(fd->get(), wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
      if (errno != EINTR) return ioError(errno);
    }
    struct stat held, named;
    if (::fstat(fd->get(), &held) != 0) return ioError(errno);
    if (::stat(lockPath.c_str(), &named) == 0 && named.st_ino == held.st_ino && named.st_dev == held.st_dev) {
      return std::make_shared<KeyLock>(fd.release(), lockPath);
    }
  }
}

Status syncFolder(const fs::path& dir) {
  Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return ioError(errno);
  if (::fsync(fd.get()) != 0) return ioError(errno);
  return okStatus();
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

namespace {

// The whole content of the key's file; nothing when it has none.
Result<std::optional<std::string>> readKeyFile(const fs::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ENOENT) return std::optional<std::string>{};
    return ioError(errno);
  }
  // Straight into a buffer of the file's size: a large value is read once,
  // with no growing copies on the way.
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return ioError(errno);
  std::string text(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0, '\0');
  std::size_t got = 0;
  char tail[65536];
  for (;;) {
    // Past the size read at first (the file grew meanwhile), the rest is appended.
    const bool inside = got < text.size();
    ssize_t n = inside ? ::read(fd.get(), text.data() + got, text.size() - got) : ::read(fd.get(), tail, sizeof tail);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ioError(errno);
    }
    if (n == 0) break;
    if (!inside) text.append(tail, static_cast<std::size_t>(n));
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  return std::optional<std::string>(std::move(text));
}

}  // namespace

std::string unreadableCopyKey(std::string_view key, int n) {
  std::string copy = std::string(key) + ".unreadable";
  if (n > 1) copy += "-" + std::to_string(n);
  return copy;
}

Result<std::string> setAside(const fs::path& keyFile, std::string_view key) {
  const fs::path folder = keyFile.parent_path();
  for (int n = 1;; ++n) {
    const std::string copy = unreadableCopyKey(key, n);
    if (!validKey(copy)) return Error{"invalid kv key"};
    const fs::path copyFile = folder / (copy + ".json");
    // link() never replaces an existing name: an earlier copy stays as it is.
    if (::link(keyFile.c_str(), copyFile.c_str()) == 0) {
      if (::unlink(keyFile.c_str()) != 0) return ioError(errno);
      if (auto synced = syncFolder(folder); !synced) return Error{synced.error()};
      return copy;
    }
    if (errno != EEXIST) return ioError(errno);
  }
}

Result<std::optional<std::string>> get(const fs::path& dataDir, std::string_view key) {
  auto path = keyFilePath(dataDir, key);
  if (!path) return Error{path.error()};
  auto text = readKeyFile(*path);
  if (!text || !text->has_value() || validUtf8(**text)) return text;
  // A copy set aside earlier stays where it is: it is already out of harm's way.
  if (key.find(".unreadable") != std::string_view::npos) return Error{"stream did not contain valid UTF-8"};
  // A damaged file: it goes aside under a copy's key before anything can
  // write over it, so the page may start this key afresh without losing it.
  // Read again under the key's lock: a writer may have replaced it meanwhile.
  auto lock = lockKey(*path);
  if (!lock) return Error{lock.error()};
  text = readKeyFile(*path);
  if (!text || !text->has_value() || validUtf8(**text)) return text;
  if (auto copied = setAside(*path, key); !copied) return Error{copied.error()};
  return Error{"stream did not contain valid UTF-8"};
}

Result<std::vector<std::string>> list(const fs::path& dataDir, std::string_view prefix) {
  if (!validKey(prefix)) return Error{"invalid kv key"};
  auto probe = keyFilePath(dataDir, prefix);
  if (!probe) return Error{probe.error()};
  std::vector<std::string> keys;
  std::error_code ec;
  const std::string suffix = ".json";
  for (const auto& entry : fs::directory_iterator(probe->parent_path(), ec)) {
    std::error_code typeEc;
    if (!entry.is_regular_file(typeEc)) continue;
    const std::string name = entry.path().filename().string();
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
    std::string key = name.substr(0, name.size() - suffix.size());
    if (key.compare(0, prefix.size(), prefix) == 0 && validKey(key)) keys.push_back(std::move(key));
  }
  if (ec) return ioError(ec.value());
  std::sort(keys.begin(), keys.end());
  return keys;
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
  const std::string lockSuffix = ".json.lock";
  auto endsWith = [](const std::string& name, const std::string& end) {
    return name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
  };
  for (const auto& entry : fs::directory_iterator(dataDir / "kv", ec)) {
    const std::string name = entry.path().filename().string();
    if (endsWith(name, lockSuffix)) {
      // A lock file a killed writer left: taking the lock and letting go
      // removes it; one another copy holds right now stays.
      (void)lockKey(entry.path().parent_path() / name.substr(0, name.size() - 5), false);
      continue;
    }
    if (!endsWith(name, suffix)) continue;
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
    return value->has_value() ? Reply::ok(Json(std::move(**value))) : Reply::ok(nullptr);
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
  table.add("kv_list", Runs::Blocking, [](Args& args, const Context& ctx) {
    auto prefix = args.text("prefix");
    if (args.failed()) return args.failure();
    if (!kv::validKey(prefix)) return Reply::failure("invalid kv key");
    auto dir = ctx.app.localDataDir();
    if (!dir) return Reply::failure(dir.error());
    auto keys = kv::list(*dir, prefix);
    if (!keys) return Reply::failure(keys.error());
    return Reply::ok(Json(*keys));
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

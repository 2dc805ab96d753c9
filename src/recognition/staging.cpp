/*
 * Gives the process one private folder and moves picture files into and out of it. The folder's
 * path is state shared by the whole process; a mutex covers finding, making and deleting the
 * folder, but not the file work that follows. The functions that store or read a picture ask for
 * the folder first, so it comes into being on first use and again after a removal. Incoming bytes
 * are checked, then written under a fixed name by way of a temporary file and a rename. A path
 * handed back later is resolved and matched against the folder before it is opened.
 */
#include "staging.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "core/paths.hpp"
#include "decode.hpp"

namespace corvessa::recognition {

namespace {

std::mutex dirMutex;
fs::path currentDir;  // guarded by dirMutex

// Our own folder still: a real folder (not a link), ours, private.
bool stillOurs(const fs::path& dir) {
  // lstat looks at the name itself; stat would follow a link and describe the folder behind it.
  struct stat st;
  if (::lstat(dir.c_str(), &st) != 0) return false;
  // The mask 077 covers the group's and others' rights: 0700 leaves 0 and passes, 0750 leaves 050
  // and fails.
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

std::string unreadable(int err) { return "image_unreadable: " + osErrorText(err); }

// Reads to the end of the file, not to a size learned earlier, so a file that grows meanwhile is
// still held to `cap`. The cap is tested before a chunk is added; exactly `cap` bytes pass.
Result<Bytes> readWhole(int fd, std::uint64_t cap) {
  Bytes out;
  std::uint8_t buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error{unreadable(errno)};
    }
    if (n == 0) return out;
    if (out.size() + static_cast<std::size_t>(n) > cap) {
      return Error{"image_unreadable: the file is larger than " + std::to_string(cap >> 20) + " MiB"};
    }
    out.insert(out.end(), buf, buf + n);
  }
}

// Closes the descriptor on every return path; -1 means there is nothing to close.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

Result<fs::path> recognitionTempDir(const fs::path& tempRoot) {
  std::lock_guard lock(dirMutex);
  // The remembered folder is checked again on every call, since a cleaner or the user may have
  // deleted it or changed its rights. If any test fails, a new one is made below.
  if (!currentDir.empty() && currentDir.parent_path() == tempRoot && stillOurs(currentDir)) return currentDir;
  if (auto made = createPrivateDirs(tempRoot); !made.ok()) return Error{made.error()};
  // The process's id in the name says whose folder it is, so that a later
  // run can remove the folders of runs that were killed.
  std::string pattern = (tempRoot / (kStagingPrefix + std::to_string(::getpid()) + "-XXXXXX")).string();
  // mkdtemp overwrites the six X in place and makes the folder with mode 0700, so `pattern` must
  // be writable and holds the real path afterwards.
  if (!::mkdtemp(pattern.data())) return Error{osErrorText(errno)};
  currentDir = pattern;
  return currentDir;
}

void removeStaleStagingFolders(const fs::path& tempRoot) {
  std::error_code ec;
  for (fs::directory_iterator it(tempRoot, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(kStagingPrefix, 0) != 0) continue;
    // "<pid>-<random>": a folder without an id is not one this program made.
    const std::string rest = name.substr(std::string_view(kStagingPrefix).size());
    const auto dash = rest.find('-');
    // The first character that is no digit must be the dash: "4242-abc" passes with both at 4,
    // "12x-abc" fails with 2 against 3.
    if (dash == std::string::npos || dash == 0 || rest.find_first_not_of("0123456789") != dash) continue;
    const long pid = std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
    // Zero and negative numbers would make kill address process groups instead of one process.
    if (pid <= 0 || pid == ::getpid()) continue;
    if (!stillOurs(it->path())) continue;                                     // another user's, or a link
    // Signal 0 sends nothing and only tests for the process. A failure such as EPERM still means
    // that it exists, so ESRCH alone counts as gone.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // its run goes on
    // Kept apart from `ec`, which ends the loop: a folder that can't be deleted must not stop the
    // others from being looked at.
    std::error_code removed;
    fs::remove_all(it->path(), removed);
  }
}

void removeRecognitionTempDir() {
  std::lock_guard lock(dirMutex);
  if (currentDir.empty()) return;
  std::error_code ec;
  fs::remove_all(currentDir, ec);
  // Forgotten even if the deletion failed, so the next request makes a new folder.
  currentDir.clear();
}

std::string stagedSourceName(const fs::path& source) {
  std::string ext = source.extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  for (auto& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // Changes the name only, never the bytes: "scan.bmp" is stored unconverted as "source.png", so
  // readers must go by the content.
  if (ext != "jpg" && ext != "jpeg" && ext != "png" && ext != "webp") ext = "png";
  return "source." + ext;
}

Status writeFileReplacing(const fs::path& target, std::span<const std::uint8_t> bytes) {
  fs::path temporary = target;
  temporary += ".tmp";
  Fd out;
  // O_TRUNC empties a leftover of an earlier attempt, and O_NOFOLLOW fails on a link at the
  // temporary name instead of writing through it.
  out.fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (out.fd < 0) return Error{osErrorText(errno)};
  for (std::size_t done = 0; done < bytes.size();) {
    // write may take fewer bytes than offered, so `done` moves by what it took.
    ssize_t n = ::write(out.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first, because unlink may change errno.
      int err = errno;
      ::unlink(temporary.c_str());
      return Error{osErrorText(err)};
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(out.fd);
  // Stops the destructor from closing the same number twice; by then it could belong to a file
  // another thread has opened.
  out.fd = -1;
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(temporary.c_str());
    return Error{osErrorText(err)};
  }
  return okStatus();
}

Result<std::string> stageImage(const fs::path& tempRoot, const std::string& sourcePath) {
  // Opened without following a final link, and checked on the open file, so
  // the file read is the file checked.
  Fd in;
  // O_NONBLOCK keeps a pipe from holding up the open; the regular-file test below then refuses it.
  in.fd = ::open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  struct stat st;
  if (in.fd < 0 || ::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) return Error{"image_unreadable"};
  if (static_cast<std::uint64_t>(st.st_size) > kMaxStagedBytes) return Error{"image_unreadable"};
  // Only the header decides whether it is read at all.
  std::uint8_t head[64];
  // pread leaves the file offset at 0, so readWhole later still starts at the first byte.
  ssize_t got = ::pread(in.fd, head, sizeof head, 0);
  if (got <= 0 || !sniffImageFormat(std::span<const std::uint8_t>(head, static_cast<std::size_t>(got)))) {
    return Error{"image_unreadable"};
  }

  auto dir = recognitionTempDir(tempRoot);
  if (!dir.ok()) return Error{dir.error()};
  fs::path target = *dir / stagedSourceName(sourcePath);

  // Staging the staged file again copies nothing.
  std::error_code ec;
  // Compares the files' identity, not the spelling of the paths. With no target yet, the answer is
  // false or an error, and the copy goes ahead.
  if (fs::equivalent(sourcePath, target, ec) && !ec) return target.string();

  auto bytes = readWhole(in.fd, kMaxStagedBytes);
  if (!bytes.ok()) return Error{bytes.error()};
  // Checked again on the bytes that will be stored, as the file may have changed since its header
  // was read.
  if (!sniffImageFormat(*bytes)) return Error{"image_unreadable"};
  if (auto written = writeFileReplacing(target, *bytes); !written.ok()) {
    return Error{"image_unreadable: " + written.error()};
  }
  return target.string();
}

Result<fs::path> insideStagingFolder(const fs::path& tempRoot, const std::string& path) {
  auto dir = recognitionTempDir(tempRoot);
  if (!dir.ok()) return Error{dir.error()};
  std::error_code ec;
  fs::path real = fs::canonical(path, ec);
  if (ec) return Error{unreadable(ec.value())};
  // The temporary root may itself lie behind a link, so both sides are resolved before they are
  // compared.
  fs::path folder = fs::canonical(*dir, ec);
  if (ec) return Error{unreadable(ec.value())};
  // The parent must be the folder itself, so a file in a subfolder is refused too.
  if (real.parent_path() != folder) return Error{"image_unreadable: the file is not a staged image"};
  return real;
}

Result<Bytes> readStagedImage(const fs::path& tempRoot, const std::string& path) {
  auto real = insideStagingFolder(tempRoot, path);
  if (!real.ok()) return Error{real.error()};
  // Without blocking: a pipe placed in the folder would otherwise hold the
  // open until someone writes to it. Only a regular file is read.
  Fd in;
  in.fd = ::open(real->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (in.fd < 0) return Error{unreadable(errno)};
  struct stat st;
  if (::fstat(in.fd, &st) != 0) return Error{unreadable(errno)};
  if (!S_ISREG(st.st_mode)) return Error{"image_unreadable: not a regular file"};
  if (static_cast<std::uint64_t>(st.st_size) > kMaxStagedBytes) {
    return Error{"image_unreadable: the file is larger than " + std::to_string(kMaxStagedBytes >> 20) + " MiB"};
  }
  return readWhole(in.fd, kMaxStagedBytes);
}

Result<std::string> saveCroppedImage(const fs::path& tempRoot, std::span<const std::uint8_t> bytes) {
  // Both size checks come before any file is touched, so a refused image leaves the previous
  // cropped.jpg in place.
  if (bytes.empty()) return Error{"image_unreadable"};
  if (bytes.size() > kMaxCroppedBytes) {
    return Error{"image_unreadable: the image is larger than " + std::to_string(kMaxCroppedBytes >> 20) + " MiB"};
  }
  auto dir = recognitionTempDir(tempRoot);
  if (!dir.ok()) return Error{dir.error()};
  fs::path target = *dir / "cropped.jpg";
  if (auto written = writeFileReplacing(target, bytes); !written.ok()) return Error{written.error()};
  return target.string();
}

Result<std::string> pasteClipboardImage(const fs::path& tempRoot, ClipboardImages* clipboard) {
  auto dir = recognitionTempDir(tempRoot);
  if (!dir.ok()) return Error{dir.error()};
  // No clipboard at all is answered with an error code, but only after the folder exists: a folder
  // error is reported first.
  if (!clipboard) return Error{"clipboard_empty"};
  auto png = clipboard->imageAsPng();
  if (!png.ok()) return Error{png.error()};
  fs::path target = *dir / "clipboard.png";
  if (auto written = writeFileReplacing(target, *png); !written.ok()) return Error{written.error()};
  return target.string();
}

}  // namespace corvessa::recognition

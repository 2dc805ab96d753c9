/*
 * Runs one child process and carries its three standard streams. spawn() starts a thread on
 * ioLoop(), which forks, tells spawn() through a promise whether exec worked, and then polls until
 * the child is reaped. Output goes through a LineSplitter to the callbacks on that thread; input
 * goes from write() into pending_, which either the caller or the loop empties. mutex_ guards the
 * queue, the pid, the stdin descriptor and the state flags, and is not held while callbacks run.
 * Once the child is reaped the order is fixed: exited_, remaining output, the exited callback,
 * finished_.
 */
#include "engine_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/paths.hpp"

namespace corvessa::pikafish {

namespace {

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// A write to an engine that has gone must come back as an error, not end
// the host with SIGPIPE.
void ignoreSigpipeOnce() {
  static std::once_flag once;
  std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

// Returns -1 when the headers or the running kernel lack the call; ioLoop() then looks for the
// exit every 50 ms instead.
int openPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

std::string describeStatus(int status) {
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    int sig = WTERMSIG(status);
    const char* name = sigabbrev_np(sig);
    return "was killed by signal " + std::to_string(sig) + (name ? std::string(" (SIG") + name + ")" : "");
  }
  return "ended with status " + std::to_string(status);
}

// Splits a stream into lines without their line break, each cut at
// kMaxLineBytes; an over-long line's excess is dropped up to its end.
class LineSplitter {
 public:
  explicit LineSplitter(std::function<void(std::string)>& emit) : emit_(emit) {}

  void feed(const char* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      char c = data[i];
      if (c == '\n') {
        flush();
        dropping_ = false;
      } else if (!dropping_) {
        buf_.push_back(c);
        // The byte that reaches the limit is still kept. A cut inside a character leaves a broken
        // tail, which toValidUtf8() replaces.
        if (buf_.size() >= kMaxLineBytes) dropping_ = true;
      }
    }
  }

  void finish() {
    if (!buf_.empty()) flush();
  }

 private:
  void flush() {
    if (!buf_.empty() && buf_.back() == '\r') buf_.pop_back();
    if (emit_) emit_(toValidUtf8(buf_));
    buf_.clear();
  }

  std::function<void(std::string)>& emit_;
  std::string buf_;
  bool dropping_ = false;
};

}  // namespace

std::string toValidUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = s[i];
    std::size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    bool valid = len > 0 && i + len <= s.size();
    if (valid && len > 1) {
      // The mask keeps the payload bits of the lead byte. For E2 89 A0 the length is 3 and cp goes
      // 0x2, 0x89, 0x2260.
      unsigned long cp = c & (0x7F >> len);
      for (std::size_t k = 1; k < len && valid; ++k) {
        unsigned char cc = s[i + k];
        if ((cc & 0xC0) != 0x80) valid = false;
        cp = (cp << 6) | (cc & 0x3F);
      }
      // Overlong forms, surrogates and values past U+10FFFF are invalid too.
      static const unsigned long minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
      if (valid && (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) valid = false;
    }
    if (valid) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      out.append("\xEF\xBF\xBD");
      // Step over one byte only, so that a good character behind a broken lead survives: C3 41
      // becomes U+FFFD and then "A".
      i += 1;
    }
  }
  return out;
}

Result<std::shared_ptr<EngineProcess>> EngineProcess::spawn(const fs::path& executable, ProcessCallbacks callbacks) {
  ignoreSigpipeOnce();
  std::shared_ptr<EngineProcess> p(new EngineProcess());
  p->callbacks_ = std::move(callbacks);
  p->wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (p->wakeFd_ < 0) return Error{osErrorText(errno)};
  // The child is forked from the thread that reads it: the kernel ties
  // PR_SET_PDEATHSIG to the forking thread, and this one lives exactly as
  // long as the child.
  std::promise<int> started;
  auto startedResult = started.get_future();
  // The thread copies the path and a shared pointer that keeps the object alive while the loop
  // runs. It gets only the address of `started`, so it must not use the promise after fulfilling
  // it.
  p->thread_ = std::thread(&EngineProcess::ioLoop, p.get(), p, executable, &started);
  int err = startedResult.get();
  if (err != 0) {
    p->thread_.join();
    return Error{osErrorText(err)};
  }
  return p;
}

EngineProcess::~EngineProcess() {
  if (thread_.joinable()) {
    // The loop may drop the last reference itself, and a thread cannot join itself.
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
    } else {
      terminate(std::chrono::milliseconds(0));
      thread_.join();
    }
  }
  closeFd(wakeFd_);
}

void EngineProcess::ioLoop(std::shared_ptr<EngineProcess> self, const fs::path& executable,
                           std::promise<int>* started) {
  // `report` carries the errno of a failed exec. Its write end is close-on-exec, so a successful
  // exec closes it and the parent reads end of file.
  int in[2], out[2], err[2], report[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return started->set_value(errno);
  if (::pipe2(out, O_CLOEXEC) != 0) {
    int e = errno;
    ::close(in[0]), ::close(in[1]);
    return started->set_value(e);
  }
  if (::pipe2(err, O_CLOEXEC) != 0) {
    int e = errno;
    ::close(in[0]), ::close(in[1]), ::close(out[0]), ::close(out[1]);
    return started->set_value(e);
  }
  if (::pipe2(report, O_CLOEXEC) != 0) {
    int e = errno;
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    return started->set_value(e);
  }
  std::string path = executable.string();
  char* argv[] = {path.data(), nullptr};
  pid_t parent = ::getpid();

  pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the host ended before prctl took effect, no death signal would follow; a changed parent
    // pid reveals that.
    if (::getppid() != parent) ::_exit(127);
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // The host ignores SIGPIPE; the engine gets the usual default back.
    ::signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Descriptors the host opened without close-on-exec stay out of the engine.
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != report[1]) ::close(fd);
    }
    ::execv(argv[0], argv);
    int e = errno;
    (void)!::write(report[1], &e, sizeof e);
    ::_exit(127);
  }
  int forkError = pid < 0 ? errno : 0;
  // The parent must drop the child's ends: an open copy of report[1] here would keep the read
  // below from ever seeing end of file, and one of out[1] would do the same to the output.
  for (int fd : {in[0], out[1], err[1], report[1]}) ::close(fd);
  if (pid < 0) {
    for (int fd : {in[1], out[0], err[0], report[0]}) ::close(fd);
    return started->set_value(forkError);
  }
  int execError = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &execError, sizeof execError);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got > 0) {
    ::waitpid(pid, nullptr, 0);
    for (int fd : {in[1], out[0], err[0]}) ::close(fd);
    return started->set_value(execError ? execError : ENOEXEC);
  }

  int outFd = out[0], errFd = err[0];
  setNonBlocking(in[1]);
  setNonBlocking(outFd);
  setNonBlocking(errFd);
  int pidfd = openPidfd(pid);
  {
    std::lock_guard lock(mutex_);
    pid_ = pid;
    stdinFd_ = in[1];
  }
  started->set_value(0);
  started = nullptr;

  LineSplitter outLines(callbacks_.stdoutLine), errLines(callbacks_.stderrLine);
  char buf[65536];
  // Reads until the pipe is empty for now. End of file or a real error passes on the unfinished
  // line and closes the descriptor; the resulting -1 keeps it out of later polls.
  auto drain = [&](int& fd, LineSplitter& lines) {
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0) {
        lines.feed(buf, static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
        lines.finish();
        closeFd(fd);
      }
      return;
    }
  };

  int status = 0;
  bool reaped = false;
  while (!reaped) {
    pollfd fds[5];
    int n = 0;
    int iOut = -1, iErr = -1, iWake = -1, iPid = -1, iIn = -1;
    if (outFd >= 0) iOut = n, fds[n++] = {outFd, POLLIN, 0};
    if (errFd >= 0) iErr = n, fds[n++] = {errFd, POLLIN, 0};
    iWake = n, fds[n++] = {wakeFd_, POLLIN, 0};
    if (pidfd >= 0) iPid = n, fds[n++] = {pidfd, POLLIN, 0};
    {
      std::lock_guard lock(mutex_);
      // Ask for POLLOUT only with input queued: an idle pipe is writable, and poll would return at
      // once every time.
      if (!pending_.empty() && stdinFd_ >= 0) iIn = n, fds[n++] = {stdinFd_, POLLOUT, 0};
    }
    int r = ::poll(fds, n, pidfd >= 0 ? -1 : 50);
    if (r < 0 && errno != EINTR) break;
    if (iOut >= 0 && fds[iOut].revents) drain(outFd, outLines);
    if (iErr >= 0 && fds[iErr].revents) drain(errFd, errLines);
    if (fds[iWake].revents) {
      // One read resets the counter however often wake() ran; the next round then polls stdin as
      // well.
      std::uint64_t v;
      (void)!::read(wakeFd_, &v, sizeof v);
    }
    if (iIn >= 0 && fds[iIn].revents) {
      std::lock_guard lock(mutex_);
      flushPendingLocked();
    }
    bool maybeExited = pidfd >= 0 ? (iPid >= 0 && fds[iPid].revents != 0) : true;
    if (maybeExited) {
      // Held across waitpid so that terminate() never signals a pid that
      // has already been reaped (and perhaps reused).
      std::lock_guard lock(mutex_);
      pid_t w = ::waitpid(pid, &status, WNOHANG);
      if (w == pid) {
        reaped = true;
        exited_ = true;
        closeFd(stdinFd_);
        pending_.clear();
      }
    }
    if (reaped) finishedCv_.notify_all();
  }
  // Whatever the engine wrote before it ended still goes out.
  if (outFd >= 0) drain(outFd, outLines);
  if (errFd >= 0) drain(errFd, errLines);
  // A process that inherited the pipe can hold it open after the engine is gone; drain() then
  // stops without end of file, and the partial line is passed on here.
  outLines.finish();
  errLines.finish();
  closeFd(outFd);
  closeFd(errFd);
  closeFd(pidfd);
  bool requested;
  {
    std::lock_guard lock(mutex_);
    requested = terminating_;
    if (!reaped) {
      // poll failed for good; do not leave a zombie behind.
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      exited_ = true;
      closeFd(stdinFd_);
    }
  }
  if (callbacks_.exited) callbacks_.exited(requested, describeStatus(status));
  {
    std::lock_guard lock(mutex_);
    // Set after the exited callback, so terminate() does not return while that callback still
    // runs.
    finished_ = true;
  }
  finishedCv_.notify_all();
  // May destroy the object, so no member may be used after it.
  self.reset();
}

// The caller holds mutex_. Partial writes shorten the queue; a full pipe leaves the rest for the
// loop. Any other failure is kept in writeError_, drops the queue and makes later write() calls
// fail.
void EngineProcess::flushPendingLocked() {
  while (!pending_.empty() && stdinFd_ >= 0) {
    ssize_t n = ::write(stdinFd_, pending_.data(), pending_.size());
    if (n > 0) {
      pending_.erase(0, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    writeError_ = n < 0 ? errno : EPIPE;
    pending_.clear();
    return;
  }
}

void EngineProcess::wake() {
  std::uint64_t one = 1;
  (void)!::write(wakeFd_, &one, sizeof one);
}

Status EngineProcess::write(std::string_view bytes) {
  std::lock_guard lock(mutex_);
  if (exited_ || stdinFd_ < 0) return Error{osErrorText(EPIPE)};
  if (writeError_ != 0) return Error{osErrorText(writeError_)};
  // The request is taken whole or refused whole, so a command is never queued in part.
  if (pending_.size() + bytes.size() > kMaxPendingInput) {
    return Error{"the engine is not reading its input"};
  }
  bool wasEmpty = pending_.empty();
  pending_.append(bytes);
  flushPendingLocked();
  if (writeError_ != 0) return Error{osErrorText(writeError_)};
  // A queue that already held bytes is being watched by the loop, so only the change from empty
  // needs a wake-up.
  if (wasEmpty && !pending_.empty()) wake();
  return okStatus();
}

// Must not be called from a callback: those run on the loop's thread, which alone can set
// finished_, and the wait would not end.
void EngineProcess::terminate(std::chrono::milliseconds grace) {
  {
    std::lock_guard lock(mutex_);
    if (finished_) return;
    terminating_ = true;
  }
  (void)write("quit\n");
  std::unique_lock lock(mutex_);
  finishedCv_.wait_for(lock, grace, [&] { return exited_; });
  // exited_ is set under the same lock as waitpid, so pid_ still names our child here.
  if (!exited_ && pid_ > 0) ::kill(pid_, SIGKILL);
  finishedCv_.wait(lock, [&] { return finished_; });
}

bool EngineProcess::running() const {
  std::lock_guard lock(mutex_);
  return !exited_;
}

}  // namespace corvessa::pikafish

#pragma once
// The engine child process: started by absolute path with no shell, its
// standard streams piped, read line by line on a thread of its own.
//
// The child is bound to that thread with PR_SET_PDEATHSIG, so it dies with
// the host however the host ends (a crash included). Writes never block the
// caller: what the pipe does not take at once is queued and written by the
// reader thread as the engine reads.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "core/result.hpp"

namespace corvessa::pikafish {

namespace fs = std::filesystem;

// Longest output line passed on; the rest of a longer line is dropped.
inline constexpr std::size_t kMaxLineBytes = 64 * 1024;
// Most unwritten input kept for an engine that does not read.
inline constexpr std::size_t kMaxPendingInput = 1024 * 1024;

// `text` with every invalid UTF-8 sequence replaced by U+FFFD.
std::string toValidUtf8(std::string_view text);

struct ProcessCallbacks {
  std::function<void(std::string line)> stdoutLine;
  std::function<void(std::string line)> stderrLine;
  // The child has ended and was reaped; `requested` is true when terminate()
  // asked for it. `description` reads like "exited with status 3".
  std::function<void(bool requested, std::string description)> exited;
};

class EngineProcess : public std::enable_shared_from_this<EngineProcess> {
 public:
  // Starts `executable` with no arguments. The error is the system's message.
  static Result<std::shared_ptr<EngineProcess>> spawn(const fs::path& executable, ProcessCallbacks callbacks);

  ~EngineProcess();
  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;

  // Queues `bytes` for the engine's standard input. Fails with the pipe's
  // error once the engine has stopped reading for good (it exited).
  Status write(std::string_view bytes);

  // Writes "quit", gives the engine `grace` to leave, kills it if it has not,
  // and returns once it has been reaped and its output thread has ended.
  void terminate(std::chrono::milliseconds grace);

  bool running() const;
  pid_t pid() const { return pid_; }

 private:
  EngineProcess() = default;
  void ioLoop(std::shared_ptr<EngineProcess> self, const fs::path& executable, std::promise<int>* started);
  void flushPendingLocked();
  void wake();

  ProcessCallbacks callbacks_;
  pid_t pid_ = -1;
  int stdinFd_ = -1;
  int wakeFd_ = -1;

  mutable std::mutex mutex_;
  std::condition_variable finishedCv_;
  std::string pending_;
  int writeError_ = 0;     // errno of a failed write, 0 while writes work
  bool exited_ = false;    // reaped
  bool finished_ = false;  // the output thread has ended
  bool terminating_ = false;
  std::thread thread_;
};

}  // namespace corvessa::pikafish

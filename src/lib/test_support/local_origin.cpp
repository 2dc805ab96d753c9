/*
 * Runs a Node HTTPS server as a child process for as long as the object lives. Construction first
 * prepares certificates in a temporary folder shared by test processes, under a file lock, then
 * starts the server and polls for a ready file that tells its address. The server's log, one JSON
 * object per line, is the source for the requested paths; destruction kills the server before
 * deleting that log.
 */
#include "local_origin.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

extern char** environ;

namespace corvessa::testing {

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

pid_t spawnNode(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // posix_spawnp wants mutable pointers; they point into args, which outlives the call, and a null
  // pointer ends the list.
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, "node", nullptr, nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error("cannot start node");
  }
  return pid;
}

}  // namespace

LocalOrigin::LocalOrigin(const fs::path& tree) {
  const fs::path source = CORVESSA_SOURCE_DIR;
  const fs::path state = fs::temp_directory_path() / "corvessa-test-origin";
  fs::create_directories(state);
  // Test processes run side by side; one of them makes the authority.
  int lock = ::open((state.string() + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  // Waits while another process prepares; closing the descriptor below releases the lock. If the
  // lock file cannot be opened, preparation goes on without one.
  if (lock >= 0) ::flock(lock, LOCK_EX);
  pid_t prep =
      spawnNode({"node", (source / "tools/content-origin/origin.mjs").string(), "prepare", "--dir", state.string()});
  int status = 0;
  waitpid(prep, &status, 0);
  if (lock >= 0) ::close(lock);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("cannot prepare the origin");
  caFile_ = (state / "ca" / "ca.pem").string();

  fs::path ready = tree.parent_path() / ("origin-ready-" + std::to_string(getpid()) + ".json");
  logFile_ = tree.parent_path() / ("origin-log-" + std::to_string(getpid()) + ".jsonl");
  // A file left by an earlier process with the same id would end the wait below at once with a
  // stale address.
  fs::remove(ready);
  pid_ =
      spawnNode({"node", (source / "tools/content-origin/server.mjs").string(), "--cert",
                 (state / "server" / "server.pem").string(), "--key", (state / "server" / "server.key").string(),
                 "--root", tree.string(), "--port", "0", "--ready-file", ready.string(), "--log", logFile_.string()});
  // At most 600 waits of 25 ms, about 15 seconds.
  for (int i = 0; i < 600 && !fs::exists(ready); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  if (!fs::exists(ready)) throw std::runtime_error("the origin did not start");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the ready file is written in one go
  origin_ = nlohmann::json::parse(readFile(ready))["origin"].get<std::string>();
  fs::remove(ready);
}

LocalOrigin::~LocalOrigin() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    // Reaps the child, so no zombie stays and the log is removed only after its writer is gone.
    waitpid(pid_, nullptr, 0);
  }
  std::error_code ec;
  fs::remove(logFile_, ec);
}

std::vector<std::string> LocalOrigin::requestedPaths() const {
  std::vector<std::string> paths;
  std::ifstream in(logFile_);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty()) paths.push_back(nlohmann::json::parse(line)["path"].get<std::string>());
  }
  return paths;
}

void LocalOrigin::clearLog() const { std::ofstream(logFile_, std::ios::trunc); }

NetworkPolicy LocalOrigin::policy() const {
  NetworkPolicy p;
  p.extraCaFile = caFile_;
  p.stallTimeoutSeconds = 1;
  p.connectTimeoutSeconds = 5;
  return p;
}

void writeFilledFile(const fs::path& p, std::uint64_t size, char fill) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  std::string block(65536, fill);
  // Writes whole blocks and then the rest: 100000 bytes go out as 65536 and 34464. Size 0 leaves
  // an empty file.
  for (std::uint64_t left = size; left > 0;) {
    auto n = std::min<std::uint64_t>(left, block.size());
    out.write(block.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
}

}  // namespace corvessa::testing

#pragma once
// Starts the project's local content origin (tools/content-origin) over a
// folder of the test's own, for downloads against a real HTTPS server.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "net/http_client.hpp"

namespace corvessa::testing {

class LocalOrigin {
 public:
  // Serves `tree`; the test authority lives in the build folder.
  explicit LocalOrigin(const std::filesystem::path& tree);
  ~LocalOrigin();
  LocalOrigin(const LocalOrigin&) = delete;
  LocalOrigin& operator=(const LocalOrigin&) = delete;

  std::string url(const std::string& path) const { return origin_ + path; }
  // Trusts the origin's authority, with timeouts short enough for tests.
  NetworkPolicy policy() const;
  const std::string& caFile() const { return caFile_; }
  // Paths requested since the start (or the last clearLog()).
  std::vector<std::string> requestedPaths() const;
  void clearLog() const;

 private:
  std::string origin_;
  std::string caFile_;
  std::filesystem::path logFile_;
  pid_t pid_ = -1;
};

// A file of `size` bytes of `fill`, with its folders.
void writeFilledFile(const std::filesystem::path& p, std::uint64_t size, char fill);

}  // namespace corvessa::testing

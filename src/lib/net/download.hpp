#pragma once
// Downloads one file over HTTPS into a temporary file, with progress. Shared
// by every download the host makes (the engine network, the recognition
// models); callers add their own error prefixes and final checks.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "http_client.hpp"

namespace corvessa {

namespace fs = std::filesystem;

struct DownloadProgress {
  std::uint64_t bytesWritten = 0;
  std::optional<std::uint64_t> declaredLength;  // of the current response
};

struct DownloadFailure {
  enum class Kind {
    Request,     // no answer: bad URL, refused scheme or host, connect or TLS failure
    Http,        // an answer with status 400 or above
    Stream,      // the body broke off
    TempCreate,  // the temporary file could not be made
    TempWrite,
    TempFlush,
    TooLarge,  // more bytes arrived than expected; `bytesWritten` says how many
  };
  Kind kind;
  std::string text;
  std::uint64_t bytesWritten = 0;
};

struct DownloadRequest {
  std::string url;
  fs::path temporaryFile;      // created or truncated; removed again on any failure
  std::uint64_t maxBytes = 0;  // stop as soon as the body goes past this
  // Called once at least `progressStep` more bytes are written, and at the
  // last byte of `maxBytes`.
  std::function<void(const DownloadProgress&)> onProgress;
  std::uint64_t progressStep = 262144;
  // The caller's own check of every address, the first and each redirect's:
  // why it may not be fetched, or nothing when it may.
  std::function<std::optional<std::string>(const std::string& url)> gate;
};

// Streams `request.url` into `request.temporaryFile`; answers the number of
// bytes written (flushed to disk) or why it failed, the temporary file then
// gone (nothing resumes a broken download, and it may be tens of
// megabytes). Only https is accepted, redirects included, every address
// passes `request.gate`, and a redirect must stay on the first URL's host; a
// refused redirect's text starts with "redirect refused: ".
// Loopback hosts and addresses need the test authority of the policy.
std::variant<std::uint64_t, DownloadFailure> downloadToFile(const DownloadRequest& request,
                                                            const DownloadPolicy& policy);

// Moves `from` onto `to` in one step (the file is synced first, then the
// folder), replacing what was there. The error is the system's text.
std::optional<std::string> replaceFileAtomically(const fs::path& from, const fs::path& to);

}  // namespace corvessa

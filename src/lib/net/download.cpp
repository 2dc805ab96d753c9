/*
 * Fetches one URL over HTTPS into a temporary file, following redirects by hand so that each new
 * address is checked before it is requested. The outer function runs the download and deletes the
 * temporary file on any failure; the inner one makes one curl transfer per hop. During a transfer
 * the header and body callbacks share one Transfer record with the loop, which reads it once curl
 * returns. The move onto the final path is a separate step for the caller, after a successful
 * download.
 */
#include "download.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/paths.hpp"

namespace corvessa {

namespace {

// Why `url` may not be fetched, or nothing when it may.
std::optional<std::string> refusal(const std::string& url, const DownloadRequest& request,
                                   const DownloadPolicy& policy) {
  // The caller's gate goes first, so its text wins when both checks would refuse.
  if (request.gate) {
    if (auto why = request.gate(url)) return why;
  }
  return urlRefusal(url, policy);
}

// Runs the checks of a first address again on the redirect's target, then compares hosts. parseUrl
// lower-cases hosts, so a change of case is no change of host; port and path are not compared.
std::optional<std::string> redirectRefusal(const std::string& url, const DownloadRequest& request,
                                           const DownloadPolicy& policy, const std::optional<UrlParts>& first) {
  if (auto why = refusal(url, request, policy)) return "redirect refused: " + *why;
  auto parts = parseUrl(url);
  if (first && parts && parts->host != first->host) return "redirect refused: another host: " + parts->host;
  return std::nullopt;
}

// Fallback for answers whose status line carries no phrase, as in HTTP/2. An unlisted code gives
// an empty string, and the error text then shows the number alone.
std::string reasonPhraseFor(long status) {
  switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 410: return "Gone";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "";
  }
}

// State of the current hop, shared with the curl callbacks through their user pointer. The
// declared length is only passed on to progress reports; the size limit is enforced on the bytes
// that arrive.
struct Transfer {
  const DownloadRequest* request;
  int fd = -1;
  long status = 0;
  std::string reason;
  std::optional<std::uint64_t> declared;
  std::uint64_t written = 0;
  std::uint64_t lastReported = 0;
  std::optional<DownloadFailure> failure;  // set by the write callback
};

size_t onHeader(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new response (after a redirect or an interim 1xx) starts afresh.
    t->declared.reset();
    t->status = 0;
    t->reason.clear();
    auto sp = line.find(' ');
    // For "HTTP/1.1 404 Not Found" the space is at 8, the code is taken from 9 to 11 and the
    // phrase from 13. "HTTP/2 404" just meets the length test and leaves the phrase empty.
    if (sp != std::string_view::npos && line.size() >= sp + 4) {
      t->status = std::atol(std::string(line.substr(sp + 1, 3)).c_str());
      if (line.size() > sp + 5) t->reason = std::string(line.substr(sp + 5));
    }
    return size * n;
  }
  auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    std::string name(line.substr(0, colon));
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "content-length") {
      std::string value(line.substr(colon + 1));
      char* end = nullptr;
      unsigned long long v = std::strtoull(value.c_str(), &end, 10);
      // A value without digits leaves `end` at the start, and the length stays unknown rather than
      // becoming 0.
      if (end != value.c_str()) t->declared = v;
    }
  }
  return size * n;
}

size_t onBody(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t len = size * n;
  // Bodies of redirects and errors are not the file.
  if (t->status >= 300) return len;
  // Checked before writing, so a chunk that crosses the limit is not written at all. With a limit
  // of 1024, 1000 bytes written and 100 arriving, the failure reports 1100.
  if (t->written + len > t->request->maxBytes) {
    t->failure = DownloadFailure{DownloadFailure::Kind::TooLarge, "", t->written + len};
    return CURL_WRITEFUNC_ERROR;
  }
  size_t done = 0;
  // write() may take only part of the buffer or be interrupted by a signal, so it is repeated
  // until the whole chunk is out.
  while (done < len) {
    ssize_t w = ::write(t->fd, data + done, len - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      t->failure = DownloadFailure{DownloadFailure::Kind::TempWrite, osErrorText(errno), t->written};
      return CURL_WRITEFUNC_ERROR;
    }
    done += static_cast<size_t>(w);
  }
  t->written += len;
  const DownloadRequest& r = *t->request;
  // Measured from the last report, not in fixed multiples. With the default step of 262144 and
  // chunks of 16384 bytes, every sixteenth chunk reports.
  if (r.onProgress && (t->written - t->lastReported >= r.progressStep || t->written >= r.maxBytes)) {
    t->lastReported = t->written;
    r.onProgress(DownloadProgress{t->written, t->declared});
  }
  return len;
}

}  // namespace

namespace {
// Declared ahead so that the public wrapper below can call it.
std::variant<std::uint64_t, DownloadFailure> downloadInto(const DownloadRequest& request, const DownloadPolicy& policy);
}  // namespace

std::variant<std::uint64_t, DownloadFailure> downloadToFile(const DownloadRequest& request,
                                                            const DownloadPolicy& policy) {
  auto outcome = downloadInto(request, policy);
  if (std::holds_alternative<DownloadFailure>(outcome)) {
    std::error_code ec;
    // Also runs when the URL was refused before the file was opened, so a file already at that
    // path goes too. The error_code form does not throw for a failed removal, and the download's
    // own failure is still returned.
    fs::remove(request.temporaryFile, ec);
  }
  return outcome;
}

namespace {

std::variant<std::uint64_t, DownloadFailure> downloadInto(const DownloadRequest& request,
                                                          const DownloadPolicy& policy) {
  using Kind = DownloadFailure::Kind;
  initCurlOnce();
  // Stays the first URL's host for all hops, so a chain of redirects cannot drift to another host
  // step by step.
  auto firstHost = parseUrl(request.url);
  if (auto why = refusal(request.url, request, policy)) return DownloadFailure{Kind::Request, *why};

  CURL* curl = curl_easy_init();
  if (!curl) return DownloadFailure{Kind::Request, "could not create an HTTP client"};
  struct Cleanup {
    CURL* c;
    ~Cleanup() { curl_easy_cleanup(c); }
  } cleanup{curl};

  Transfer t;
  t.request = &request;
  ConnectGuard guard;
  std::string url = request.url;
  for (int hop = 0;; ++hop) {
    // A redirect continues the loop with its descriptor still open; it is closed here before the
    // next one replaces it.
    if (t.fd >= 0) ::close(t.fd);
    t.fd = ::open(request.temporaryFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (t.fd < 0) return DownloadFailure{Kind::TempCreate, osErrorText(errno)};
    t.status = 0;
    t.written = 0;
    t.lastReported = 0;
    t.declared.reset();

    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_easy_reset(curl);
    applyTransferPolicy(curl, policy, guard);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // curl must not follow redirects itself, or their targets would skip the gate and the host
    // check.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, policy.connectTimeoutSeconds);
    // Gives up when the speed stays below one byte per second for the stall time. There is no
    // limit on the total time, so a slow but steady download may finish.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, policy.stallTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);

    CURLcode rc = curl_easy_perform(curl);
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);

    // A callback that stops the transfer also makes curl return an error, so its more exact reason
    // is looked at first. The guard's refusal comes before the curl code for the same reason.
    if (t.failure) {
      ::close(t.fd);
      return *t.failure;
    }
    if (auto why = guardRefusal(guard, url)) {
      ::close(t.fd);
      return DownloadFailure{Kind::Request, *why};
    }
    if (rc != CURLE_OK) {
      ::close(t.fd);
      std::string text = errbuf[0] ? errbuf : curl_easy_strerror(rc);
      // The response code stays 0 until a status line arrives, which tells a failed connection
      // (Request) from a body that broke off (Stream).
      bool gotAnswer = code != 0;
      return DownloadFailure{gotAnswer ? Kind::Stream : Kind::Request, text, t.written};
    }
    if (code >= 300 && code < 400) {
      char* location = nullptr;
      curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
      if (!location) {
        ::close(t.fd);
        return DownloadFailure{Kind::Http,
                               "redirect without a location (" + std::to_string(code) + ") for url (" + url + ")"};
      }
      // curl owns the string behind `location`, so it is copied before the handle is used again.
      // It is already an absolute URL, even if the server sent a relative one.
      std::string next = location;
      // With a maximum of 5, hops 0 to 4 may redirect and the redirect answered at hop 5 fails, so
      // at most six requests are made.
      if (hop + 1 > policy.maxRedirects) {
        ::close(t.fd);
        return DownloadFailure{Kind::Request, "too many redirects: " + next};
      }
      if (auto why = redirectRefusal(next, request, policy, firstHost)) {
        ::close(t.fd);
        return DownloadFailure{Kind::Request, *why};
      }
      url = next;
      continue;
    }
    if (code >= 400) {
      ::close(t.fd);
      std::string reason = t.reason.empty() ? reasonPhraseFor(code) : t.reason;
      std::string kind = code < 500 ? "client error" : "server error";
      return DownloadFailure{Kind::Http, "HTTP status " + kind + " (" + std::to_string(code) +
                                             (reason.empty() ? "" : " " + reason) + ") for url (" + url + ")"};
    }
    if (::fsync(t.fd) != 0) {
      // Saved first because close() may overwrite errno.
      int e = errno;
      ::close(t.fd);
      return DownloadFailure{Kind::TempFlush, osErrorText(e), t.written};
    }
    ::close(t.fd);
    return t.written;
  }
}

}  // namespace

// Relies on `from` having been flushed already, as downloadToFile does, and on both paths being on
// one file system, since rename() cannot cross. Once the rename has succeeded the answer is
// success, even if the folder cannot be opened for syncing.
std::optional<std::string> replaceFileAtomically(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return osErrorText(errno);
  int dir = ::open(to.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return std::nullopt;
}

}  // namespace corvessa

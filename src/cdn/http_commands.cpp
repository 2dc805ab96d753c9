/*
 * Fetches bytes or JSON-style answers over HTTPS for the page, refusing a URL before any
 * connection is made. A command handler reads its arguments, builds a policy from the environment
 * and calls httpGetBytes or httpJson; both ask urlGateRefusal first, then hand an HttpRequest to
 * perform. There libcurl feeds onHeader and onBody, which share one Transfer holding the status,
 * headers, body and the reasons for stopping early. libcurl itself follows no redirects:
 * httpGetBytes walks them hop by hop through the gate, while httpJson returns a 3xx as its answer.
 */
#include "http_commands.hpp"

#include <curl/curl.h>
#include <idn2.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>

#include "core/command_table.hpp"
#include "text_decoding.hpp"

namespace corvessa::cdn {

namespace {

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

struct ParsedUrl {
  std::string scheme, host;
};

// The URL's scheme and host as a browser's parser gives them: lower-case,
// international names in their ASCII form. The error is the parser's text.
Result<ParsedUrl> parseGateUrl(const std::string& url) {
  initCurlOnce();
  CURLU* u = curl_url();
  if (!u) return Error{"out of memory"};
  // Releases the handle on each of the returns below, the error paths included.
  struct Free {
    CURLU* u;
    ~Free() { curl_url_cleanup(u); }
  } free{u};
  // The flag lets schemes libcurl cannot transfer still parse, so the gate can answer "only https
  // is allowed" for them instead of a parser error.
  if (CURLUcode rc = curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME); rc != CURLUE_OK) {
    return Error{curl_url_strerror(rc)};
  }
  char *scheme = nullptr, *host = nullptr;
  CURLUcode rc = curl_url_get(u, CURLUPART_SCHEME, &scheme, 0);
  if (rc == CURLUE_OK) rc = curl_url_get(u, CURLUPART_HOST, &host, 0);
  ParsedUrl parts;
  // Copied before the two frees below, because libcurl owns the memory behind both pointers until
  // then.
  if (rc == CURLUE_OK) parts = ParsedUrl{lower(scheme), lower(host)};
  curl_free(scheme);
  curl_free(host);
  if (rc != CURLUE_OK) return Error{curl_url_strerror(rc)};
  // International names in their ASCII form, by the same mapping browsers use.
  if (std::any_of(parts.host.begin(), parts.host.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    char* ascii = nullptr;
    // The allow-list is compared byte for byte with ASCII names, so a host such as
    // "bücher.example" has to become "xn--bcher-kva.example" before it is looked up.
    int idn = idn2_to_ascii_8z(parts.host.c_str(), &ascii, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL);
    if (idn != IDN2_OK) return Error{idn2_strerror(idn)};
    parts.host = lower(ascii);
    idn2_free(ascii);
  }
  return parts;
}

// The characters HTTP permits in a header name. Space, colon and line breaks are not among them,
// so a name cannot end early or start another line.
bool isTokenChar(unsigned char c) {
  return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Why a header may not be sent, or nothing. Checked before anything is sent:
// a line break in either part would smuggle in a header of its own.
std::optional<std::string> headerRefusal(const std::string& name, const std::string& value) {
  if (!std::all_of(name.begin(), name.end(), [](char c) { return isTokenChar(static_cast<unsigned char>(c)); })) {
    return "invalid HTTP header name: " + name;
  }
  for (unsigned char c : value) {
    // Tab is the one control character let through; CR, LF, NUL and DEL are refused. Bytes from
    // 0x80 up pass, so UTF-8 values are sent as they are.
    if ((c < 0x20 && c != '\t') || c == 0x7F) return "invalid HTTP header value for " + name;
  }
  return std::nullopt;
}

// The answer of one exchange, filled by the two callbacks while curl_easy_perform runs and read
// afterwards. tooLarge and stoppedAtStatus record why onBody stopped, since libcurl reports both
// as the same write error.
struct Transfer {
  bool skipErrorBodies = false;  // http_get_bytes does not read a refused answer
  std::uint64_t maxBytes = 0;
  long status = 0;
  bool headersDone = false;
  std::optional<std::string> contentType;
  std::optional<std::string> location;
  Bytes body;
  bool tooLarge = false;
  bool stoppedAtStatus = false;
};

// libcurl calls this once per header line, status line and closing blank line included. Each path
// returns the full size * n, because any other count makes libcurl abort the transfer.
size_t onHeader(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new response (after an interim 1xx) starts afresh.
    t->status = 0;
    // Cleared along with the status, so a failure between an interim answer and the real one still
    // counts as a request failure, not a body failure.
    t->headersDone = false;
    t->contentType.reset();
    t->location.reset();
    auto sp = line.find(' ');
    // Takes the three characters after the first space: "HTTP/1.1 404 Not Found" gives 404, and
    // "HTTP/2 200" gives 200. Without a space the status stays 0, which httpGetBytes reports as an
    // error.
    if (sp != std::string_view::npos) t->status = std::atol(std::string(line.substr(sp + 1, 3)).c_str());
    return size * n;
  }
  if (line.empty()) {
    // perform reads this to tell a failure while waiting for the answer from one in the middle of
    // the body.
    t->headersDone = true;
    return size * n;
  }
  auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    std::string name = lower(std::string(line.substr(0, colon)));
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    if (name == "content-type") t->contentType = std::string(value);
    if (name == "location") t->location = std::string(value);
    // The body lands in one buffer of its announced size: no growing copies
    // of a large body on the way in.
    if (name == "content-length" && t->status >= 200 && t->status <= 299) {
      unsigned long long announced = std::strtoull(std::string(value).c_str(), nullptr, 10);
      // The announced length is only a hint. One above the cap reserves nothing, so a server's
      // claim alone cannot cause a huge allocation; onBody enforces the cap on the bytes that
      // really arrive. Text that is not a number parses as 0 and reserves nothing either.
      if (announced <= t->maxBytes) t->body.reserve(t->body.size() + announced);
    }
  }
  return size * n;
}

size_t onBody(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t len = size * n;
  if (t->skipErrorBodies) {
    // Claiming the bytes without storing them lets the exchange end normally, so the redirect can
    // then be followed.
    if (t->status >= 300 && t->status < 400) return len;  // a redirect's own body
    if (t->status < 200 || t->status > 299) {
      // A 404 page, for example, is cut off at its first chunk. The flag tells perform that this
      // write error was deliberate and that the status is the result.
      t->stoppedAtStatus = true;
      return CURL_WRITEFUNC_ERROR;
    }
  }
  // Checked before the append, so the buffer never exceeds the cap. With a cap of 10 and 8 bytes
  // held, a chunk of 2 fits exactly and a chunk of 3 stops the transfer.
  if (t->body.size() + len > t->maxBytes) {
    t->tooLarge = true;
    return CURL_WRITEFUNC_ERROR;
  }
  t->body.insert(t->body.end(), reinterpret_cast<const std::uint8_t*>(data),
                 reinterpret_cast<const std::uint8_t*>(data) + len);
  return len;
}

// What perform sends. headerLines are in libcurl's own syntax, where "Name;" sends an empty value
// and "Name:" removes a header libcurl would add by itself.
struct HttpRequest {
  std::string url;
  std::string method = "GET";
  std::optional<std::string> body;
  std::vector<std::string> headerLines;
  bool skipErrorBodies = false;
};

// How far an exchange got before it failed: no client handle, no complete headers, or headers
// complete but the body not. The callers choose their error prefix by it.
enum class Stage { Client, Request, Body };
struct TransferFailure {
  Stage stage;
  std::string text;
};

// One HTTPS exchange without following redirects; `t` holds the answer.
std::optional<TransferFailure> perform(const HttpRequest& request, const HttpPolicy& policy, long timeoutMs,
                                       Transfer& t) {
  initCurlOnce();
  CURL* curl = curl_easy_init();
  if (!curl) return TransferFailure{Stage::Client, "could not create an HTTP client"};
  // Frees the header list and the handle on each return. The list has to outlive
  // curl_easy_perform, since libcurl keeps the pointer and does not copy the list.
  struct Cleanup {
    CURL* c;
    curl_slist* headers = nullptr;
    ~Cleanup() {
      curl_slist_free_all(headers);
      curl_easy_cleanup(c);
    }
  } cleanup{curl};
  for (auto& line : request.headerLines) cleanup.headers = curl_slist_append(cleanup.headers, line.c_str());

  char errbuf[CURL_ERROR_SIZE] = {0};
  ConnectGuard guard;
  // Applied first, so that where it sets the same option as a line below, the later value wins.
  applyTransferPolicy(curl, policy.network, guard);
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  // A 3xx is handed back to the caller, because a redirect followed inside libcurl would skip
  // urlGateRefusal.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // Late in a redirect chain the time left may be shorter than the connect limit: with 10000
  // allowed and 3000 left, connecting gets 3000.
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::min(policy.connectTimeoutMs, timeoutMs));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  if (cleanup.headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, cleanup.headers);
  // Setting POSTFIELDS below turns the request into a POST. The custom verb replaces that name, so
  // a PUT, or a GET with a body, goes out under its own method.
  if (request.method != "GET" || request.body) curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  if (request.body) {
    // With the size given, libcurl does not look for a terminating zero, so a body may contain
    // zero bytes. POSTFIELDS is not copied: request.body must stay unchanged until the transfer
    // ends.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body->data());
  }

  CURLcode rc = curl_easy_perform(curl);
  // The specific reasons come before the general code. A refusal by the guard or a stop in onBody
  // may also leave rc as an error, and its text would hide the real cause.
  if (auto refused = guardRefusal(guard, request.url)) return TransferFailure{Stage::Request, *refused};
  if (t.tooLarge) return TransferFailure{Stage::Body, "body too large"};
  if (t.stoppedAtStatus) return std::nullopt;  // the status is the answer
  if (rc != CURLE_OK) {
    // The buffer usually holds more detail than the fixed text for the code, but it stays empty
    // when libcurl has nothing to add.
    std::string text = errbuf[0] ? errbuf : curl_easy_strerror(rc);
    return TransferFailure{t.headersDone ? Stage::Body : Stage::Request, text};
  }
  return std::nullopt;
}

long remainingMs(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  // Never below 1, because libcurl takes a timeout of 0 as no limit. With 13500 ms left the result
  // is 13500; 40 ms past the deadline it is 1, and the next hop times out almost at once.
  return std::max<long>(1, static_cast<long>(left.count()));
}

// A redirect target resolved against the URL it came from.
std::optional<std::string> resolveLocation(const std::string& base, const std::string& location) {
  CURLU* u = curl_url();
  if (!u) return std::nullopt;
  std::optional<std::string> out;
  char* full = nullptr;
  if (curl_url_set(u, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
      curl_url_set(u, CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_URL, &full, 0) == CURLUE_OK) {
    out = full;
  }
  curl_free(full);
  curl_url_cleanup(u);
  return out;
}

}  // namespace

// The phrase comes from this table and not from the server, since onHeader keeps just the number
// and HTTP/2 answers carry no phrase.
std::string standardReasonPhrase(long status) {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 102: return "Processing";
    case 103: return "Early Hints";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 207: return "Multi-Status";
    case 208: return "Already Reported";
    case 226: return "IM Used";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return "<unknown status code>";
  }
}

HttpPolicy httpPolicyFromEnvironment() {
  HttpPolicy p;
  p.network = networkPolicyFromEnvironment();
  // Built from p.network, so that has to be filled in first.
  p.allow = allowListOfThisRun(p.network);
  if (const char* cap = std::getenv("CORVESSA_HTTP_MAX_BODY_BYTES"); cap && *cap) {
    char* end = nullptr;
    unsigned long long v = std::strtoull(cap, &end, 10);
    // The whole value must parse and be above zero, or the default stays: "1048576" sets 1 MiB,
    // while "64M" stops at the M and is ignored, as is "0".
    if (end && *end == '\0' && v > 0) p.maxBodyBytes = v;
  }
  return p;
}

std::optional<std::string> urlGateRefusal(const std::string& url, const AllowList& allow) {
  auto parsed = parseGateUrl(url);
  if (!parsed.ok()) return "bad url: " + parsed.error();
  if (parsed->scheme != "https") return "only https is allowed";
  if (!isAllowedHost(parsed->host, allow)) return "host not allowed: " + parsed->host;
  return std::nullopt;
}

// Gives the body of a 2xx answer, after redirects; other final statuses become errors such as
// "HTTP 404 Not Found". Headers are checked before the first connection, so a bad one means
// nothing is sent.
Result<Bytes> httpGetBytes(const std::string& url, const std::optional<std::map<std::string, std::string>>& headers,
                           const HttpPolicy& policy) {
  if (auto why = urlGateRefusal(url, policy.allow)) return Error{*why};
  HttpRequest request;
  request.url = url;
  request.skipErrorBodies = true;
  if (headers) {
    for (auto& [name, value] : *headers) {
      // headerRefusal would accept an empty name, as it has no wrong character, so such entries
      // are dropped here.
      if (name.empty()) continue;
      if (auto why = headerRefusal(name, value)) return Error{"CDN request failed: " + *why};
      // "Name;" is how the client sends a header whose value is empty.
      request.headerLines.push_back(value.empty() ? name + ";" : name + ": " + value);
    }
  }
  // One deadline for the whole chain: each hop gets what the earlier ones left, so redirects
  // cannot stretch the total time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(policy.totalTimeoutMs);
  for (int hop = 0;; ++hop) {
    // Fresh for each hop, so the location and status of one answer cannot leak into the next.
    Transfer t;
    t.skipErrorBodies = true;
    t.maxBytes = policy.maxBodyBytes;
    if (auto failed = perform(request, policy, remainingMs(deadline), t)) {
      switch (failed->stage) {
        case Stage::Client: return Error{"CDN client: " + failed->text};
        case Stage::Request: return Error{"CDN request failed: " + failed->text};
        case Stage::Body: return Error{"CDN body failed: " + failed->text};
      }
    }
    // A 3xx without a Location, such as 304, is not followed and ends below as an HTTP error.
    if (t.status >= 300 && t.status < 400 && t.location) {
      // Every hop passes the same gate as the first URL, or is not taken.
      auto next = resolveLocation(request.url, *t.location);
      if (!next) return Error{"CDN request failed: redirect to a bad url"};
      if (auto why = urlGateRefusal(*next, policy.allow)) return Error{"CDN request failed: redirect refused: " + *why};
      // With maxRedirects at 5, hops 0 to 4 may lead on and the redirect answered at hop 5 is
      // refused, so at most six requests are made.
      if (hop + 1 > policy.maxRedirects) return Error{"CDN request failed: too many redirects"};
      request.url = *next;
      continue;
    }
    if (t.status < 200 || t.status > 299) {
      return Error{"HTTP " + std::to_string(t.status) + " " + standardReasonPhrase(t.status)};
    }
    return std::move(t.body);
  }
}

// A single exchange in which any HTTP status is a successful result: a 404 or a 302 comes back
// with its status and body text. Errors are left for refusals and failed transfers.
Result<Json> httpJson(const std::string& url, const std::string& method, const std::optional<std::string>& body,
                      const HttpPolicy& policy) {
  if (auto why = urlGateRefusal(url, policy.allow)) return Error{*why};
  std::string verb = method;
  // Methods are accepted in any case, so "post" is sent as POST; "delete" is refused before a
  // connection is made.
  for (auto& c : verb) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (verb != "GET" && verb != "POST" && verb != "PUT") return Error{"method not allowed"};
  HttpRequest request;
  request.url = url;
  request.method = verb;
  request.body = body;
  if (body) request.headerLines.push_back("content-type: application/json");
  // No "Expect: 100-continue" pause before a body: one request, as sent.
  request.headerLines.push_back("Expect:");
  Transfer t;
  // skipErrorBodies keeps its default of false, so the text of an error answer reaches the page,
  // under the same cap.
  t.maxBytes = policy.maxBodyBytes;
  if (auto failed = perform(request, policy, policy.totalTimeoutMs, t)) {
    switch (failed->stage) {
      case Stage::Client: return Error{"HTTP client: " + failed->text};
      case Stage::Request: return Error{"HTTP request failed: " + failed->text};
      case Stage::Body: return Error{"HTTP body failed: " + failed->text};
    }
  }
  Json answer = Json::object();
  answer["status"] = t.status;
  answer["body"] =
      decodeBodyText(std::string_view(reinterpret_cast<const char*>(t.body.data()), t.body.size()), t.contentType);
  return answer;
}

}  // namespace corvessa::cdn

namespace corvessa {

void registerCdnCommands(CommandTable& table) {
  // Each call runs as its own task and builds and drops its own client.
  table.add("http_get_bytes", Runs::Task, [](Args& args, const Context&) -> Reply {
    auto url = args.text("url");
    auto headers = args.optionalMap("headers");
    if (args.failed()) return args.failure();
    // The policy is built anew for each call, so nothing is shared between tasks that run at the
    // same time.
    auto bytes = cdn::httpGetBytes(url, headers, cdn::httpPolicyFromEnvironment());
    if (!bytes.ok()) return Reply::failure(bytes.error());
    // Raw bytes, not a JSON array of numbers: a narration clip of a few MiB
    // would otherwise cost seconds to write and parse.
    return Reply::binary(std::move(*bytes));
  });
  table.add("http_json", Runs::Task, [](Args& args, const Context&) -> Reply {
    auto url = args.text("url");
    auto method = args.text("method");
    auto body = args.optionalText("body");
    // Checked once after all the reads and before any use, so no request starts from incomplete
    // arguments.
    if (args.failed()) return args.failure();
    return Reply::from(cdn::httpJson(url, method, body, cdn::httpPolicyFromEnvironment()));
  });
}

}  // namespace corvessa

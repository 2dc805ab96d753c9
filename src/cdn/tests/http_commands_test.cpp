// http_get_bytes and http_json against the project's local HTTPS origin.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "cdn/http_commands.hpp"
#include "core/bulk.hpp"
#include "test_support/command_harness.hpp"
#include "test_support/local_origin.hpp"

namespace corvessa::cdn {
namespace {

using testing::LocalOrigin;
using testing::TempDir;

// Creates the parent directories first, since opening a file stream does not. The stream is a
// temporary, so it is flushed and closed at the end of its statement and the file is complete when
// the function returns.
void writeFile(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// Repeatable test bytes: index 0 gives 7, index 1 gives 138, index 2 gives 269 & 0xFF = 13.
// Because 131 is odd, 256 consecutive indexes produce every byte value once, so a body of 1000
// bytes includes zeros and bytes above 0x7F that a text conversion on the way would damage.
std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + 7) & 0xFF);
  return s;
}

// Runs the tests against one local HTTPS server and one directory, both shared by the whole suite.
// Only the request log is reset between tests, so a test must not change the served files.
class HttpCommandsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The files are written before the server is started on their directory, so the first request
    // already finds them.
    site = new TempDir();
    writeFile(site->path() / "tree/data/item.enc", pattern(1000));
    writeFile(site->path() / "tree/data/empty.enc", "");
    writeFile(site->path() / "tree/data/big.enc", pattern(300 * 1024));
    origin = new LocalOrigin(site->path() / "tree");
  }
  static void TearDownTestSuite() {
    // The server goes before the directory it serves.
    delete origin;
    delete site;
  }
  // Tests count requests in the log, so those of an earlier test must not be left in it.
  void SetUp() override { origin->clearLog(); }

  // Builds a new policy for each call, so a test can tighten its copy without touching the others.
  // It names the local origin in the allow-list and supplies the origin's certificate authority;
  // both are needed to reach it. The 1 MiB cap leaves room for the 300 KiB file.
  HttpPolicy policy() const {
    HttpPolicy p;
    p.allow = allowListFor(origin->url(""), true);
    p.network.extraCaFile = origin->caFile();
    p.totalTimeoutMs = 5000;
    p.maxBodyBytes = 1024 * 1024;
    return p;
  }
  // With headers left out the optional is empty, which is different from passing an empty map.
  Result<Bytes> get(const std::string& path, std::optional<std::map<std::string, std::string>> headers = {}) {
    return httpGetBytes(origin->url(path), headers, policy());
  }

  static TempDir* site;
  static LocalOrigin* origin;
};

TempDir* HttpCommandsTest::site = nullptr;
LocalOrigin* HttpCommandsTest::origin = nullptr;

// Built from the byte range, not from a C string, so zero bytes in the pattern do not cut it
// short.
std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

TEST_F(HttpCommandsTest, GetBytesAnswersTheBodyOrTheStatus) {
  struct Case {
    const char* path;
    const char* error;  // nullptr: success
    size_t size;
  };
  // A status other than success becomes the error text, with a fallback phrase for 599. Redirects
  // are followed, but the target goes through the same gate: a foreign host and a plain http
  // target are each refused with the gate's own text behind "redirect refused: ". An empty file is
  // a success with size 0.
  const Case cases[] = {
      {"/data/item.enc?v=3", nullptr, 1000},
      {"/data/empty.enc", nullptr, 0},
      {"/data/missing.enc", "HTTP 404 Not Found", 0},
      {"/__fault/599/data/item.enc", "HTTP 599 <unknown status code>", 0},
      {"/__fault/503/data/item.enc", "HTTP 503 Service Unavailable", 0},
      {"/__fault/429/data/item.enc", "HTTP 429 Too Many Requests", 0},
      {"/__fault/slow/data/big.enc", nullptr, 300 * 1024},
      {"/__fault/redirect/data/item.enc", nullptr, 1000},
      {"/__fault/redirect-foreign/data/item.enc",
       "CDN request failed: redirect refused: host not allowed: content.invalid", 0},
      {"/__fault/redirect-http/data/item.enc", "CDN request failed: redirect refused: only https is allowed", 0},
  };
  for (const auto& c : cases) {
    auto r = get(c.path);
    if (c.error) {
      // A success is mapped to "(bytes)", which no expected error equals, so an unexpected success
      // fails the comparison without reading an error that is not there.
      EXPECT_EQ(r.ok() ? "(bytes)" : r.error(), c.error) << c.path;
    } else {
      ASSERT_TRUE(r.ok()) << c.path << ": " << r.error();
      EXPECT_EQ(r->size(), c.size) << c.path;
    }
  }
  // The table compares sizes only; this compares the content.
  auto item = get("/data/item.enc");
  ASSERT_TRUE(item.ok());
  EXPECT_EQ(text(*item), pattern(1000));
}

// The command answers the body as raw bytes (the bridge hands the page an
// ArrayBuffer), byte for byte, and a failure as its text.
TEST_F(HttpCommandsTest, CommandAnswersRawBytes) {
  const char* saved = std::getenv("CORVESSA_CA_FILE");
  // The value is copied because the pointer from getenv may stop being valid once setenv changes
  // the variable. The pointer itself is later used only to tell set from unset.
  const std::string savedValue = saved ? saved : "";
  ::setenv("CORVESSA_CA_FILE", origin->caFile().c_str(), 1);
  // The command is called by name and takes no policy, so the certificate authority reaches it
  // through the environment. The variable is set before the commands are registered and stays set
  // until the last call is done.
  testing::CommandHarness harness(registerCdnCommands);
  auto item = harness.call("http_get_bytes", Json{{"url", origin->url("/data/item.enc?v=3")}, {"headers", nullptr}});
  auto empty = harness.call("http_get_bytes", Json{{"url", origin->url("/data/empty.enc")}});
  auto missing = harness.call("http_get_bytes", Json{{"url", origin->url("/data/missing.enc")}});
  // The environment is restored before the assertions, since a failing ASSERT leaves the function
  // at once and would carry the setting into later tests.
  if (saved) ::setenv("CORVESSA_CA_FILE", savedValue.c_str(), 1);
  else ::unsetenv("CORVESSA_CA_FILE");

  ASSERT_EQ(item.kind, Reply::Kind::Binary) << item.error;
  EXPECT_EQ(text(item.bytes), pattern(1000));
  ASSERT_EQ(empty.kind, Reply::Kind::Binary) << empty.error;
  // An empty body is still a binary reply, not an error or a missing value.
  EXPECT_TRUE(empty.bytes.empty());
  EXPECT_EQ(missing.failed() ? missing.error : "(bytes)", "HTTP 404 Not Found");
}

// A large body reaches the page under a one-time name; a body that breaks
// half way is answered once, with its error, and nothing is kept for it.
TEST_F(HttpCommandsTest, LargeBodiesGoUnderANameAndABrokenOneLeavesNothing) {
  const char* saved = std::getenv("CORVESSA_CA_FILE");
  const std::string savedValue = saved ? saved : "";
  ::setenv("CORVESSA_CA_FILE", origin->caFile().c_str(), 1);
  testing::CommandHarness harness(registerCdnCommands);
  BulkStore store;
  // Passes each reply through the same encoding step into one shared store, so the store's final
  // size speaks for both calls.
  auto answer = [&](const std::string& path) {
    return encodeAnswer(harness.call("http_get_bytes", Json{{"url", origin->url(path)}}), store);
  };
  auto whole = answer("/data/big.enc");
  // The same file as above, but the server breaks it off part way.
  auto cut = answer("/__fault/cut/data/big.enc");
  if (saved) ::setenv("CORVESSA_CA_FILE", savedValue.c_str(), 1);
  else ::unsetenv("CORVESSA_CA_FILE");

  ASSERT_EQ(whole.kind, AnswerKind::Bulk) << whole.text;
  // The answer's text is a small JSON object carrying the name, while the bytes wait in the store.
  // Taking them by that name also removes them, which the size check at the end relies on.
  auto body = store.take(Json::parse(whole.text)["name"].get<std::string>());
  ASSERT_TRUE(body);
  EXPECT_EQ(std::string(body->view()), pattern(300 * 1024));

  EXPECT_EQ(cut.kind, AnswerKind::Error);
  EXPECT_EQ(cut.text.rfind("CDN body failed: ", 0), 0u) << cut.text;
  // Zero covers both cases: the whole body was removed by take, and the broken one left no entry.
  EXPECT_EQ(store.size(), 0u);
}

TEST_F(HttpCommandsTest, NothingIsRetried) {
  // The origin answers 503 twice, then the file: each call sees one answer.
  const std::string path = "/__fault/503x2/data/item.enc";
  // Results are collected in order and compared as one list, so a failure shows the full sequence
  // of answers.
  std::vector<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    auto r = get(path);
    seen.push_back(r.ok() ? "bytes " + std::to_string(r->size()) : r.error());
  }
  EXPECT_EQ(seen,
            (std::vector<std::string>{"HTTP 503 Service Unavailable", "HTTP 503 Service Unavailable", "bytes 1000"}));
  // Three calls, three requests. A hidden retry would raise this count and would also bring the
  // file's bytes forward to an earlier call.
  EXPECT_EQ(origin->requestedPaths().size(), 3u);
}

TEST_F(HttpCommandsTest, GetBytesSendsOnlyNamedHeaders) {
  // The entry with an empty name is left out, while the one with an empty value is still sent.
  auto r = get("/__echo/headers",
               std::map<std::string, std::string>{{"", "dropped"}, {"accept", "application/x-test"}, {"x-empty", ""}});
  ASSERT_TRUE(r.ok()) << r.error();
  auto headers = Json::parse(text(*r));
  EXPECT_EQ(headers.value("accept", ""), "application/x-test");
  // The default "(absent)" separates a header that arrived empty from one that did not arrive.
  EXPECT_EQ(headers.value("x-empty", "(absent)"), "");
  // Looks at all header values, because the dropped entry has no name to search for.
  for (auto& [name, value] : headers.items()) EXPECT_NE(value, "dropped") << name;

  // A line break would smuggle in a second header: refused before sending.
  origin->clearLog();
  auto smuggled = get("/__echo/headers", std::map<std::string, std::string>{{"accept", "a\r\nx-evil: 1"}});
  EXPECT_EQ(smuggled.ok() ? "" : smuggled.error(), "CDN request failed: invalid HTTP header value for accept");
  auto badName = get("/__echo/headers", std::map<std::string, std::string>{{"bad name", "1"}});
  EXPECT_EQ(badName.ok() ? "" : badName.error(), "CDN request failed: invalid HTTP header name: bad name");
  // Neither the bad value nor the bad name produced a request. The log was cleared after the
  // first, valid call so that this holds.
  EXPECT_TRUE(origin->requestedPaths().empty());
}

TEST_F(HttpCommandsTest, BodyOverTheCapIsRefused) {
  auto p = policy();
  // The file is 300 KiB, three times this cap. The "CDN body failed" prefix places the refusal in
  // the reading of the body, not in the request.
  p.maxBodyBytes = 100 * 1024;
  auto r = httpGetBytes(origin->url("/data/big.enc"), std::nullopt, p);
  EXPECT_EQ(r.ok() ? "" : r.error(), "CDN body failed: body too large");
}

TEST_F(HttpCommandsTest, TimeLimitCoversTheBody) {
  auto p = policy();
  // Far below the fixture's 5000 ms, so finishing in under five seconds shows that this limit was
  // the one applied.
  p.totalTimeoutMs = 700;
  auto started = std::chrono::steady_clock::now();
  auto r = httpGetBytes(origin->url("/__fault/stall/data/big.enc"), std::nullopt, p);
  ASSERT_FALSE(r.ok());
  // The prefix shows that the answer had begun and the limit struck while the body was being read.
  // The rest of the text is left open.
  EXPECT_EQ(r.error().rfind("CDN body failed: ", 0), 0u) << r.error();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST_F(HttpCommandsTest, WithoutTheTestAuthorityTheLocalOriginIsRefused) {
  auto p = policy();
  // The allow-list still names localhost, so the gate lets the URL pass and the failure comes from
  // the connection. A gate refusal would lack the "CDN request failed: " prefix.
  p.network.extraCaFile.reset();
  auto r = httpGetBytes(origin->url("/data/item.enc"), std::nullopt, p);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().rfind("CDN request failed: ", 0), 0u) << r.error();
}

TEST_F(HttpCommandsTest, AnAllowedNameThatLeadsToLoopbackIsRefusedWithoutTheTestAuthority) {
  // As if a hosts file pointed the content host at this machine.
  std::string port = origin->url("").substr(origin->url("").rfind(':') + 1);
  HttpPolicy p;
  p.allow = AllowList{{"content.example"}, {}};
  // The entry reads host:port:address and sends the allowed name to 127.0.0.1. The name passes the
  // gate, so only a check of the address actually reached can refuse it.
  p.network.pinnedAddresses = {"content.example:" + port + ":127.0.0.1"};
  auto r = httpGetBytes("https://content.example:" + port + "/data/item.enc", std::nullopt, p);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().rfind("CDN request failed: loopback and local addresses are not allowed: ", 0), 0u) << r.error();
  auto j = httpJson("https://content.example:" + port + "/data/item.enc", "GET", std::nullopt, p);
  ASSERT_FALSE(j.ok());
  EXPECT_EQ(j.error().rfind("HTTP request failed: loopback and local addresses are not allowed: ", 0), 0u) << j.error();
  // Neither command got as far as sending a request to the server.
  EXPECT_TRUE(origin->requestedPaths().empty());
}

TEST_F(HttpCommandsTest, JsonKeepsEveryStatusAndDecodesText) {
  struct Case {
    const char* path;
    const char* method;
    std::optional<std::string> body;
    int status;
    std::string text;
  };
  // Unlike http_get_bytes, an error status is a successful result here, with its number and its
  // body. The latin1 row expects a euro sign, which the windows-1252 reading of that label has at
  // byte 0x80. The last row also shows that a lower-case method name is accepted.
  const Case cases[] = {
      {"/__text/utf16le-bom", "GET", std::nullopt, 200, "h\xC3\xA9llo"},
      {"/__text/latin1", "GET", std::nullopt, 200, "caf\xC3\xA9 \xE2\x82\xAC"},
      {"/data/missing.enc", "GET", std::nullopt, 404, "not found"},
      {"/__fault/599/x", "get", std::nullopt, 599, "status 599"},
  };
  for (const auto& c : cases) {
    auto r = httpJson(origin->url(c.path), c.method, c.body, policy());
    ASSERT_TRUE(r.ok()) << c.path << ": " << r.error();
    EXPECT_EQ((*r)["status"], c.status) << c.path;
    EXPECT_EQ((*r)["body"], c.text) << c.path;
  }
}

TEST_F(HttpCommandsTest, JsonMethodsAndBody) {
  // The empty string is refused as well; it does not fall back to GET.
  for (const char* m : {"DELETE", "PATCH", "", "options"}) {
    auto r = httpJson(origin->url("/__echo/request"), m, std::nullopt, policy());
    EXPECT_EQ(r.ok() ? "" : r.error(), "method not allowed") << m;
  }
  // The method reaches the server in upper case, and a body brings the JSON content type with it
  // although the caller named none.
  auto r = httpJson(origin->url("/__echo/request"), "post", std::string("{\"a\":1}"), policy());
  ASSERT_TRUE(r.ok()) << r.error();
  auto echoed = Json::parse((*r)["body"].get<std::string>());
  EXPECT_EQ(echoed["method"], "POST");
  EXPECT_EQ(echoed["body"], "{\"a\":1}");
  EXPECT_EQ(echoed["headers"]["content-type"], "application/json");

  auto get = httpJson(origin->url("/__echo/request"), "GET", std::nullopt, policy());
  ASSERT_TRUE(get.ok()) << get.error();
  auto plain = Json::parse((*get)["body"].get<std::string>());
  EXPECT_EQ(plain["method"], "GET");
  // Without a body no content type is sent.
  EXPECT_FALSE(plain["headers"].contains("content-type"));
}

}  // namespace
}  // namespace corvessa::cdn

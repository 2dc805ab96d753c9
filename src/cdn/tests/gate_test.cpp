// The gate both HTTPS commands pass first, and the allow-list behind it.
#include <gtest/gtest.h>

#include "cdn/http_commands.hpp"
#include "core/command_table.hpp"
#include "test_support/command_harness.hpp"

namespace corvessa::cdn {
namespace {

// One URL and the refusal text expected for it. A null refusal marks a URL the gate must let
// through, which lets both outcomes share one table.
struct GateCase {
  const char* url;
  const char* refusal;  // nullptr: passes
};

// The scheme is judged before the host: plain http to the listed content.example is answered with
// the scheme text. The texts are compared whole, so a change of wording in the gate breaks this
// test.
TEST(UrlGate, RefusesInOrderWithTheExactTexts) {
  // One suffix here (none ship) to show how suffixes match.
  AllowList list{{"content.example"}, {".pages.example"}};
  // Hosts are compared after parsing, so b\xC3\xBCcher.example is reported in its ASCII form
  // xn--bcher-kva.example. That literal is split in two because a hex escape takes every hex digit
  // after it and would swallow the c of "cher". A suffix keeps its leading dot:
  // books.pages.example ends in ".pages.example", evilpages.example does not.
  const GateCase cases[] = {
      {"https://content.example/data/x.enc?v=3", nullptr},
      {"HTTPS://content.example/a", nullptr},         // the parser lower-cases the scheme
      {"https://CONTENT.Example/a", nullptr},         // and the host
      {"https://content.example:8443/a", nullptr},    // the port is not looked at
      {"https://user@content.example/a#f", nullptr},  // nor user, query or fragment
      {"https://books.pages.example/a", nullptr},     // a label plus the suffix
      {"http://content.example/a", "only https is allowed"},
      {"ftp://content.example/a", "only https is allowed"},
      {"https://pages.example/a", "host not allowed: pages.example"},          // the bare suffix
      {"https://evilpages.example/a", "host not allowed: evilpages.example"},  // the suffix without its dot
      {"https://content.example.evil.test/a", "host not allowed: content.example.evil.test"},
      {"https://127.0.0.1/a", "host not allowed: 127.0.0.1"},
      {"https://[::1]:47443/a", "host not allowed: [::1]"},
      {"https://b\xC3\xBC"
       "cher.example/a",
       "host not allowed: xn--bcher-kva.example"},
      {"https://localhost/a", "host not allowed: localhost"},
  };
  for (const auto& c : cases) {
    // An empty result means the URL passed. value_or turns it into a readable word, so a mismatch
    // prints "(passed)" or the actual refusal and no empty optional is dereferenced.
    auto refusal = urlGateRefusal(c.url, list);
    if (c.refusal) {
      EXPECT_EQ(refusal.value_or("(passed)"), c.refusal) << c.url;
    } else {
      EXPECT_EQ(refusal.value_or("(passed)"), "(passed)") << c.url;
    }
  }
}

TEST(UrlGate, AnUnparsableUrlIsABadUrl) {
  AllowList list{{"content.example"}, {}};
  // These are in turn an empty string, text without a scheme, a scheme without a host, a blank
  // inside the host and an invalid byte in the host.
  for (const char* url : {"", "not a url", "https://", "https://exa mple.com/", "https://a..b\xFF/"}) {
    auto refusal = urlGateRefusal(url, list);
    ASSERT_TRUE(refusal.has_value()) << url;
    // rfind with start position 0 can match only at the very beginning, which makes it a prefix
    // test. The parser's own wording after the prefix is left open; the next check only demands
    // that there is some.
    EXPECT_EQ(refusal->rfind("bad url: ", 0), 0u) << url << " -> " << *refusal;
    EXPECT_GT(refusal->size(), std::string("bad url: ").size()) << url;
  }
}

TEST(AllowList, NamesTheContentHostAndLocalhostOnlyWithTheTestAuthority) {
  struct Case {
    const char* origin;
    bool testAuthority;
    std::vector<std::string> hosts;
  };
  const Case cases[] = {
      {"https://cdn.corvessa.app", false, {"cdn.corvessa.app"}},
      {"https://cdn.corvessa.app", true, {"cdn.corvessa.app", "localhost"}},
      {"https://localhost:47443", false, {}},
      {"https://localhost:47443", true, {"localhost"}},
      {"https://CDN.Example:444", false, {"cdn.example"}},
  };
  for (const auto& c : cases) {
    auto list = allowListFor(c.origin, c.testAuthority);
    EXPECT_EQ(list.hosts, c.hosts) << c.origin << " " << c.testAuthority;
    EXPECT_TRUE(list.suffixes.empty());
  }
}

TEST(AllowList, AddressLiteralsNeverPassEvenWhenListed) {
  AllowList list{{"127.0.0.1", "[::1]", "2130706433"}, {".0.0.1"}};
  for (const char* host : {"127.0.0.1", "[::1]", "2130706433", "10.0.0.1"}) {
    EXPECT_FALSE(isAllowedHost(host, list)) << host;
  }
}

TEST(ReasonPhrase, StandardPhraseOrUnknown) {
  EXPECT_EQ(standardReasonPhrase(404), "Not Found");
  EXPECT_EQ(standardReasonPhrase(429), "Too Many Requests");
  EXPECT_EQ(standardReasonPhrase(503), "Service Unavailable");
  // 599 has no standard phrase, so the fallback text is returned instead of an empty string.
  EXPECT_EQ(standardReasonPhrase(599), "<unknown status code>");
}

// The bridge refuses wrong argument types before the command runs.
TEST(HttpCommandArgs, AreDecodedByTheBridge) {
  testing::CommandHarness harness(registerCdnCommands);
  struct Case {
    const char* command;
    Json args;
    const char* error;
  };
  // A missing required key and a value of the wrong type give different texts, and both name the
  // argument and the command. The URLs are well formed but not needed: decoding fails before any
  // of them is used.
  const Case cases[] = {
      {"http_get_bytes", Json{{"url", "https://x.example/"}, {"headers", "accept"}},
       "invalid args `headers` for command `http_get_bytes`: invalid type: string \"accept\", expected a map"},
      {"http_get_bytes", Json::object(),
       "invalid args `url` for command `http_get_bytes`: command http_get_bytes missing required key url"},
      {"http_json", Json{{"url", "https://x.example/"}},
       "invalid args `method` for command `http_json`: command http_json missing required key method"},
      {"http_json", Json{{"url", "https://x.example/"}, {"method", "GET"}, {"body", 5}},
       "invalid args `body` for command `http_json`: invalid type: integer `5`, expected a string"},
  };
  for (const auto& c : cases) {
    auto reply = harness.call(c.command, c.args);
    ASSERT_TRUE(reply.failed()) << c.command;
    EXPECT_EQ(reply.error, c.error);
  }
  // A refused host with null headers: the gate answers, not the bridge.
  auto reply = harness.call("http_get_bytes", Json{{"url", "https://elsewhere.example/"}, {"headers", nullptr}});
  // Null headers count as absent headers, so decoding succeeds and the refusal comes from the host
  // check.
  EXPECT_EQ(reply.error, "host not allowed: elsewhere.example");
  // This call is wrong in three ways: scheme, host and a method http_json does not accept. The
  // scheme text shows that the gate runs before the method check and that the scheme comes first
  // within the gate.
  reply = harness.call("http_json", Json{{"url", "http://elsewhere.example/"}, {"method", "DELETE"}});
  EXPECT_EQ(reply.error, "only https is allowed");
}

}  // namespace
}  // namespace corvessa::cdn

// Every request the page writes gets one answer, whatever its text holds.
#include <gtest/gtest.h>

#include "core/request.hpp"
#include "test_support/command_harness.hpp"

namespace corvessa {
namespace {

// Registers two echo commands and no_args_task, which does not read its arguments and so shows
// that a bad argument text is refused even when the handler has no use for it.
void registerEcho(CommandTable& t) {
  t.add("echo_inline", Runs::Inline, [](Args& a, const Context&) {
    auto line = a.text("line");
    if (a.failed()) return a.failure();
    return Reply::ok(line);
  });
  t.add("echo_task", Runs::Task, [](Args& a, const Context&) {
    auto line = a.text("line");
    if (a.failed()) return a.failure();
    return Reply::ok(line);
  });
  t.add("no_args_task", Runs::Task, [](Args&, const Context&) { return Reply::ok("ran"); });
}

TEST(Request, EveryRequestWithAReadableIdIsAnswered) {
  testing::CommandHarness h(registerEcho);
  struct Case {
    const char* name;
    std::string text;
    std::optional<int> id;
    std::string answer;  // the value, or the start of the error text (the JSON reader words the rest)
    bool failed;
  } cases[] = {
      {"a call", R"([7,"echo_task","{\"line\":\"a\"}",false])", 7, "a", false},
      // A lone surrogate in the argument text: the page's JSON.stringify
      // writes it as an escape that no JSON reader accepts.
      {"a lone surrogate in the request text", R"([8,"echo_task","{\"line\":\"\ud800\"}",false])", 8,
       "invalid request: the request text is not valid JSON: parse error", true},
      {"a lone surrogate in the argument text", R"([9,"echo_inline","{\"line\":\"\\udc00\"}",false])", 9,
       "invalid args for command `echo_inline`: the argument text is not valid JSON: parse error", true},
      {"argument text that is not JSON", R"([10,"echo_task","{line:",false])", 10,
       "invalid args for command `echo_task`: the argument text is not valid JSON: parse error", true},
      {"argument text that is not an object", R"([11,"no_args_task","[1]",false])", 11,
       "invalid args for command `no_args_task`: the argument text is not a JSON object but a sequence", true},
      {"an unknown command keeps its own answer", R"([12,"nope","{",false])", 12, "Command nope not found", true},
      {"a request of the wrong shape", R"([13,"echo_task"])", 13,
       "invalid request: expected [id, command, argument text, raw payload]", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The id has to come out even when the rest cannot be used: request 8 fails as a whole on its
    // outer escape, and request 13 is two elements short, yet both must be answered under their
    // ids.
    auto decoded = decodeRequest(c.text);
    EXPECT_EQ(decoded.id, c.id);
    // Without a call the decoding error becomes the reply, so both stages are compared alike.
    // Request 12 has a bad argument text as well as an unknown name, and the name is what gets
    // reported.
    Reply r = decoded.call ? h.dispatch(*decoded.call) : Reply::failure(decoded.error);
    EXPECT_EQ(r.failed(), c.failed);
    const std::string got = r.failed() ? r.error : r.value.get<std::string>();
    // Compares only the front of the text; a text that is too short fails as well, since substr
    // gives back just what there is.
    EXPECT_EQ(got.substr(0, c.answer.size()), c.answer);
  }
}

TEST(Request, TextWithoutAnIdHasNoCallToAnswer) {
  // Without an id a reply could not be matched to its request, so there must be no call either.
  // "x" is not a number, and 99999999999 is too large for a 32-bit int.
  for (const std::string text : {"", "nonsense", "{}", R"(["x","echo_task","{}",false])", "[99999999999,\"a\"]"}) {
    SCOPED_TRACE(text);
    auto decoded = decodeRequest(text);
    EXPECT_FALSE(decoded.id);
    EXPECT_FALSE(decoded.call);
  }
}

}  // namespace
}  // namespace corvessa

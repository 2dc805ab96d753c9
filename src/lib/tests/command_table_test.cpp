/*
 * Checks how a call goes from its name through the command table to a handler and comes back as a
 * Reply. Many tests run the handlers of registerSamples through CommandHarness; those about
 * threads and shutdown build their own Dispatcher and count answer callbacks, since an answer need
 * not be there when dispatch returns. The request tests start one step earlier, with raw text that
 * decodeRequest turns into an id and either a call or an error.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "core/request.hpp"
#include "test_support/command_harness.hpp"

namespace corvessa {
namespace {

// The two echo commands share one body and differ only in how they run, so their answers can be
// compared; the others cover bytes, returned failures, throws and work handed to ctx.blocking.
void registerSamples(CommandTable& t) {
  t.add("echo_inline", Runs::Inline, [](Args& a, const Context&) {
    auto line = a.text("line");
    // A missing or mistyped key shows up in failed(), not in the value, so this check must come
    // before line is used.
    if (a.failed()) return a.failure();
    return Reply::ok(line);
  });
  t.add("echo_task", Runs::Task, [](Args& a, const Context&) {
    auto line = a.text("line");
    if (a.failed()) return a.failure();
    return Reply::ok(line);
  });
  t.add("bytes_task", Runs::Task, [](Args&, const Context&) { return Reply::binary({1, 2, 255}); });
  t.add("throws_task", Runs::Task, [](Args&, const Context&) -> Reply { throw std::runtime_error("boom"); });
  // An int is not a std::exception and has no message to pass on, so the expected answer is the
  // fixed "background task failed".
  t.add("throws_anything", Runs::Blocking, [](Args&, const Context&) -> Reply { throw 42; });
  t.add("fails_task", Runs::Task, [](Args&, const Context&) { return Reply::failure("no_board"); });
  t.add("blocking_inside", Runs::Task,
        [](Args&, const Context& ctx) { return ctx.blocking([] { return Reply::ok("from the blocking pool"); }); });
  // The text "disk" does not reach the caller: a throw inside the blocking work answers
  // "background task failed", while throws_task answers with its own "boom".
  t.add("blocking_throws", Runs::Task,
        [](Args&, const Context& ctx) { return ctx.blocking([]() -> Reply { throw std::runtime_error("disk"); }); });
  t.add("emits", Runs::Task, [](Args&, const Context& ctx) {
    for (int i = 0; i < 50; ++i) ctx.app.emit("area:tick", i);
    return Reply::ok();
  });
}

// Case and blanks count: "Echo_task" and "echo_task " are both unknown, and the second is quoted
// unchanged, hence the two blanks in its error. An extra argument is ignored.
TEST(CommandTable, DispatchesByExactName) {
  testing::CommandHarness h(registerSamples);
  struct {
    const char* name;
    Json args;
    Json value;
    const char* error;
  } cases[] = {
      {"echo_inline", {{"line", "a"}}, "a", nullptr},
      {"echo_task", {{"line", "b"}, {"extra", 1}}, "b", nullptr},
      {"echo_task", Json::object(), nullptr,
       "invalid args `line` for command `echo_task`: command echo_task missing required key line"},
      {"echo_inline",
       {{"line", 5}},
       nullptr,
       "invalid args `line` for command `echo_inline`: invalid type: integer `5`, expected a string"},
      {"Echo_task", {{"line", "b"}}, nullptr, "Command Echo_task not found"},
      {"echo_task ", {{"line", "b"}}, nullptr, "Command echo_task  not found"},
      {"", Json::object(), nullptr, "Command  not found"},
      {"fails_task", Json::object(), nullptr, "no_board"},
      {"throws_task", Json::object(), nullptr, "boom"},
      {"throws_anything", Json::object(), nullptr, "background task failed"},
      {"blocking_inside", Json::object(), "from the blocking pool", nullptr},
      {"blocking_throws", Json::object(), nullptr, "background task failed"},
  };
  for (auto& c : cases) {
    Reply r = h.call(c.name, c.args);
    if (c.error) {
      ASSERT_TRUE(r.failed()) << c.name;
      EXPECT_EQ(r.error, c.error) << c.name;
    } else {
      ASSERT_FALSE(r.failed()) << c.name << ": " << r.error;
      EXPECT_EQ(r.value, c.value) << c.name;
    }
  }
}

TEST(CommandTable, BinaryAnswersStayBinary) {
  testing::CommandHarness h(registerSamples);
  Reply r = h.call("bytes_task");
  ASSERT_EQ(r.kind, Reply::Kind::Binary);
  EXPECT_EQ(r.bytes, (Bytes{1, 2, 255}));
}

TEST(CommandTable, ARawBodyInsteadOfAnObjectIsAnArgumentError) {
  testing::CommandHarness h(registerSamples);
  Reply r = h.callWithBytesPayload("echo_task");
  EXPECT_EQ(r.error,
            "invalid args `line` for command `echo_task`: command echo_task expected a value for key line but the "
            "IPC call used a bytes payload");
}

TEST(CommandTable, ANameRegisteredTwiceIsAProgrammingError) {
  CommandTable t;
  t.add("a", Runs::Inline, [](Args&, const Context&) { return Reply::ok(); });
  // The second add asks for another Runs mode and is still refused, so the name alone must be
  // unique.
  EXPECT_THROW(t.add("a", Runs::Task, [](Args&, const Context&) { return Reply::ok(); }), std::logic_error);
}

TEST(CommandTable, EveryParallelCallIsAnsweredOnce) {
  testing::CommandHarness h(registerSamples);
  std::atomic<int> answers{0}, wrong{0};
  std::mutex m;
  std::condition_variable done;
  const int n = 500;
  Dispatcher d(h.table, h.context);
  for (int i = 0; i < n; ++i) {
    // Odd calls echo their own number and even ones throw, so a reply given to the wrong callback
    // shows: call 7 must bring "7", call 8 "boom". i is copied because the loop may move on before
    // the answer comes.
    d.dispatch(Call{i % 2 ? "echo_task" : "throws_task", Json{{"line", std::to_string(i)}}}, [&, i](Reply r) {
      bool ok = i % 2 ? r.value == std::to_string(i) : r.error == "boom";
      if (!ok) ++wrong;
      // Counting under the lock keeps the waiter from missing the last notify between its check
      // and its sleep. Notifying before the unlock means done still exists, as wait cannot return
      // until the lock is free.
      std::lock_guard lock(m);
      ++answers;
      done.notify_all();
    });
  }
  std::unique_lock lock(m);
  done.wait(lock, [&] { return answers == n; });
  EXPECT_EQ(wrong, 0);
}

TEST(CommandTable, InOrderCallsRunOneAtATimeAndTheLastOneDecides) {
  // A slow start and a quick stop, called in thirty cycles without waiting,
  // the way a page that does not await its calls would.
  testing::CommandHarness h([](CommandTable&) {});
  std::mutex m;
  std::vector<int> ran;
  std::atomic<bool> running{false};
  std::atomic<int> overlapping{0}, inside{0};
  // Builds the handler for one call. start and seq are copied into the returned lambda because
  // they are parameters of body and are gone when the handler runs.
  auto body = [&](bool start, int seq) {
    return [&, start, seq](Args&, const Context&) {
      // fetch_add returns the count before the increment, so a value above 0 means another handler
      // has not yet reached its fetch_sub.
      if (inside.fetch_add(1) > 0) ++overlapping;
      // The pause gives the quick stop behind this start time to overtake it if calls were not
      // held in order.
      if (start) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      running = start;
      {
        std::lock_guard lock(m);
        ran.push_back(seq);
      }
      inside.fetch_sub(1);
      return Reply::ok();
    };
  };
  const int cycles = 30;
  for (int i = 0; i < 2 * cycles; ++i) h.table.add("call" + std::to_string(i), Runs::InOrder, body(i % 2 == 0, i));
  std::atomic<int> answers{0};
  Dispatcher d(h.table, h.context);
  for (int i = 0; i < 2 * cycles; ++i)
    d.dispatch(Call{"call" + std::to_string(i), Json::object()}, [&](Reply) { ++answers; });
  // Polls for about ten seconds at most (2000 times 5 ms), so a lost answer ends in the assertion
  // below and not in an endless wait.
  for (int i = 0; i < 2000 && answers < 2 * cycles; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(answers, 2 * cycles);
  EXPECT_EQ(overlapping, 0);
  std::vector<int> order(2 * cycles);
  for (int i = 0; i < 2 * cycles; ++i) order[i] = i;
  EXPECT_EQ(ran, order);
  EXPECT_FALSE(running);  // the last call was a stop
}

TEST(CommandTable, TasksDroppedAtShutdownStillAnswer) {
  // Lives outside the block because the runtime may still run answer callbacks while it is being
  // destroyed.
  std::atomic<int> answers{0};
  {
    TaskRuntime runtime(1, 1);
    testing::RecordingEvents events;
    Context ctx;
    ctx.app.events = &events;
    ctx.runtime = &runtime;
    CommandTable t;
    std::atomic<bool> release{false};
    // Spins until release is set, so calls can pile up in the queue instead of finishing as fast
    // as they are dispatched.
    t.add("slow", Runs::Task, [&](Args&, const Context&) {
      while (!release) std::this_thread::yield();
      return Reply::ok();
    });
    Dispatcher d(t, ctx);
    for (int i = 0; i < 5; ++i) d.dispatch(Call{"slow", Json::object()}, [&](Reply) { ++answers; });
    release = true;
    // The runtime goes away with calls possibly still queued.
  }
  EXPECT_EQ(answers, 5);
}

// Every request the page writes gets one answer, whatever its text holds.
TEST(Request, EveryRequestWithAReadableIdIsAnswered) {
  testing::CommandHarness h(registerSamples);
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
      {"argument text that is not an object", R"([11,"blocking_inside","[1]",false])", 11,
       "invalid args for command `blocking_inside`: the argument text is not a JSON object but a sequence", true},
      {"an unknown command keeps its own answer", R"([12,"nope","{",false])", 12, "Command nope not found", true},
      {"a request of the wrong shape", R"([13,"echo_task"])", 13,
       "invalid request: expected [id, command, argument text, raw payload]", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Request 8 has the lone surrogate as an escape of the outer text, so the whole request is
    // rejected. In request 9 the doubled backslash gets through the outer parse as a plain
    // backslash, and only the argument text fails.
    auto decoded = decodeRequest(c.text);
    EXPECT_EQ(decoded.id, c.id);
    Reply r = decoded.call ? h.dispatch(*decoded.call) : Reply::failure(decoded.error);
    EXPECT_EQ(r.failed(), c.failed);
    const std::string got = r.failed() ? r.error : r.value.get<std::string>();
    EXPECT_EQ(got.substr(0, c.answer.size()), c.answer);
  }
}

TEST(Request, TextWithoutAnIdHasNoCallToAnswer) {
  for (const std::string text : {"", "nonsense", "{}", R"(["x","echo_task","{}",false])", "[99999999999,\"a\"]"}) {
    SCOPED_TRACE(text);
    auto decoded = decodeRequest(text);
    EXPECT_FALSE(decoded.id);
    EXPECT_FALSE(decoded.call);
  }
}

TEST(Events, OneSendersEventsArriveInOrder) {
  testing::CommandHarness h(registerSamples);
  ASSERT_FALSE(h.call("emits").failed());
  auto sent = h.events.sent();
  ASSERT_EQ(sent.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(sent[i].second, std::to_string(i));
}

}  // namespace
}  // namespace corvessa

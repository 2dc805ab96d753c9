// The engine bridge against the project's scripted fake engine.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "core/context.hpp"
#include "pikafish/pikafish.hpp"
#include "test_support/command_harness.hpp"

namespace corvessa {
namespace {

using namespace std::chrono_literals;
using testing::CommandHarness;
using testing::RecordingEvents;
using testing::TempDir;

// Drives the bridge against a child process that follows a JSON script and logs the lines it
// reads. A test builds a program folder, starts the engine from it and sends lines, then looks at
// both ends: the transcript shows what reached the engine, the recorded events what the page was
// told. Both fill up while the test runs, so most checks poll through eventually first. The last
// two tests need no engine process: they cover the command table's answers and the UTF-8 repair.
const fs::path kFakeEngine = fs::path(CORVESSA_SOURCE_DIR) / "tools/fake-engine/fake-pikafish";

// A program folder holding the fake engine as "pikafish" and its script.
struct FakeEngineFolder {
  TempDir dir;
  explicit FakeEngineFolder(const Json& script = Json::object()) {
    // start is given a folder, not a program path, so the fake has to be found there under this
    // name.
    fs::create_symlink(kFakeEngine, dir.path() / "pikafish");
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before a test can call start.
    std::ofstream(dir.path() / "fake-engine.json") << script.dump();
  }
  // Drops everything up to the first space of a log line: "x go depth 3" gives "go depth 3".
  // Without a space, npos + 1 wraps to 0 and the line is kept whole.
  std::vector<std::string> received() const {
    // Opened afresh on each call, because the engine keeps appending. While the file does not
    // exist yet the result is empty, which callers that poll take as "not yet".
    std::ifstream in(dir.path() / "transcript.log");
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line.substr(line.find(' ') + 1));
    return lines;
  }
};

// Waits (up to a generous limit, never as an assertion of speed) until `ready` holds.
bool eventually(const std::function<bool()>& ready) {
  // 1000 tries with 10 ms between them: about ten seconds before giving up.
  for (int i = 0; i < 1000; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(10ms);
  }
  // One last look, so a condition that came true during the final sleep still counts.
  return ready();
}

bool hasEvent(const RecordingEvents& events, const std::string& name, const std::string& text) {
  for (auto& [n, payload] : events.sent()) {
    // Payloads are JSON text. Parsing them first makes the comparison independent of escaping; the
    // whole text must match, not a part of it.
    if (n == name && Json::parse(payload) == Json(text)) return true;
  }
  return false;
}

struct EngineFixture : ::testing::Test {
  // The engine environment holds a pointer to this recorder. Members are destroyed in reverse
  // order, so declaring it before `state` makes it outlive the engine state.
  RecordingEvents events;
  EngineState state;
  TempDir data;

  pikafish::EngineEnv env(const FakeEngineFolder& folder) {
    return pikafish::EngineEnv{folder.dir.path(), data.path(), &events};
  }
  // Runs after a failed ASSERT too, so no test leaves its engine behind. Stopping when nothing
  // runs succeeds, so tests that never started one are fine.
  void TearDown() override { (void)pikafish::stop(state, 0ms); }
};

TEST_F(EngineFixture, WritesExactlyOneLinePerSend) {
  FakeEngineFolder engine;
  ASSERT_TRUE(pikafish::start(state, env(engine)).ok());
  struct Case {
    std::string line;
    std::string received;
  } cases[] = {{"isready", "isready"}, {"isready\n", "isready"}, {"", ""}, {"go depth 3", "go depth 3"}};
  for (auto& c : cases) ASSERT_TRUE(pikafish::send(state, c.line).ok()) << c.line;
  ASSERT_TRUE(eventually([&] { return engine.received().size() >= 4; }));
  auto got = engine.received();
  ASSERT_EQ(got.size(), 4u);
  // Order matters as well as the count: an extra blank line after "isready\n" would push "go depth
  // 3" out of fourth place.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(got[i], cases[i].received);
  EXPECT_TRUE(eventually([&] { return hasEvent(events, "pikafish:output", "bestmove h2e2"); }));
  // No wait needed: "readyok" answers an earlier line than "bestmove", which has already been
  // seen.
  EXPECT_TRUE(hasEvent(events, "pikafish:output", "readyok"));
}

TEST_F(EngineFixture, RefusesLineBreaksInsideALineOrPath) {
  FakeEngineFolder engine;
  ASSERT_TRUE(pikafish::start(state, env(engine)).ok());
  // A single trailing "\n" is accepted by send, but "\r\n" is not, nor are two newlines.
  for (std::string line : {"isready\nquit", "go\rquit", "\n\n", "position fen x\r\n"}) {
    auto r = pikafish::send(state, line);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "line contains a line break");
  }
  auto r = pikafish::setNetworkPath(state, "/tmp/a.nnue\nquit");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "path contains a line break");
  // A good line sent last acts as a marker: input arrives in order, so anything written by the
  // refused calls would stand before it.
  ASSERT_TRUE(pikafish::send(state, "isready").ok());
  ASSERT_TRUE(eventually([&] { return !engine.received().empty(); }));
  // Only the one good line arrived: the refused ones wrote nothing.
  EXPECT_EQ(engine.received(), std::vector<std::string>{"isready"});
}

TEST_F(EngineFixture, OptionsThatNameFilesNeverReachTheEngine) {
  FakeEngineFolder engine;
  // Kept in a variable because the calls below take its address.
  auto e = env(engine);
  ASSERT_TRUE(pikafish::start(state, e).ok());
  // The file is never created here, so the option is allowed on its path alone.
  const std::string own = (data.path() / "pikafish" / pikafish::kNnueFileName).string();
  struct Case {
    std::string line;
    bool forwarded;
  } cases[] = {
      {"setoption name Debug Log File value " + (data.path() / "planted").string(), false},
      {"setoption name EvalFile value " + (data.path() / "planted").string(), false},
      {"setoption name SyzygyPath value /", false},
      {"setoption name MultiPV value 2", true},
      {"setoption name EvalFile value " + own, true},
  };
  for (auto& c : cases) EXPECT_EQ(pikafish::send(state, c.line, &e).ok(), c.forwarded) << c.line;
  EXPECT_FALSE(pikafish::setNetworkPath(state, (data.path() / "planted").string(), &e).ok());
  ASSERT_TRUE(pikafish::setNetworkPath(state, own, &e).ok());
  ASSERT_TRUE(pikafish::send(state, "isready", &e).ok());
  // Four lines are due: the two forwarded cases, the one setNetworkPath writes as a setoption
  // line, and "isready". That is why the own path appears twice.
  ASSERT_TRUE(eventually([&] { return engine.received().size() >= 4; }));
  EXPECT_EQ(engine.received(),
            (std::vector<std::string>{"setoption name MultiPV value 2", "setoption name EvalFile value " + own,
                                      "setoption name EvalFile value " + own, "isready"}));
  EXPECT_FALSE(fs::exists(data.path() / "planted"));
}

TEST_F(EngineFixture, NotRunningAndAlreadyRunning) {
  struct Case {
    const char* what;
    std::function<Status()> call;
    // nullptr marks a call that must succeed: stopping an engine that is not running is no error.
    const char* error;
  } beforeStart[] = {
      {"send", [&] { return pikafish::send(state, "isready"); }, "Pikafish not running"},
      {"network path", [&] { return pikafish::setNetworkPath(state, "/x"); }, "Pikafish not running"},
      {"stop", [&] { return pikafish::stop(state); }, nullptr},
  };
  for (auto& c : beforeStart) {
    auto r = c.call();
    if (c.error) {
      ASSERT_FALSE(r.ok()) << c.what;
      EXPECT_EQ(r.error(), c.error) << c.what;
    } else {
      EXPECT_TRUE(r.ok()) << c.what;
    }
  }
  FakeEngineFolder engine;
  ASSERT_TRUE(pikafish::start(state, env(engine)).ok());
  pid_t first = state.handle->child->pid();
  auto again = pikafish::start(state, env(engine));
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "Pikafish already running");
  // The same pid shows that the refused start did not replace the running child.
  EXPECT_EQ(state.handle->child->pid(), first);
}

TEST_F(EngineFixture, SpawnFailureNamesTheCause) {
  TempDir empty;
  auto r = pikafish::start(state, pikafish::EngineEnv{empty.path(), data.path(), &events});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "sidecar spawn failed: No such file or directory (os error 2)");
  // A failed start must leave the slot empty, or the next one would be refused as already running.
  EXPECT_FALSE(state.handle);
}

TEST_F(EngineFixture, AppliesTheFirstNetworkFileFound) {
  struct Case {
    const char* name;
    std::vector<std::string> present;  // relative to the program folder; "data" is the download
    std::string expected;              // "" when none is found
  } cases[] = {
      {"none", {}, ""},
      {"only _up_", {"_up_/resources/pikafish.nnue"}, "_up_/resources/pikafish.nnue"},
      {"resources before _up_", {"_up_/resources/pikafish.nnue", "resources/pikafish.nnue"}, "resources/pikafish.nnue"},
      {"beside the program", {"resources/pikafish.nnue", "pikafish.nnue"}, "pikafish.nnue"},
      {"downloaded first", {"pikafish.nnue", "data"}, "data"},
  };
  // Each case with two files settles one step of the search order: the download, then beside the
  // program, then resources, then _up_/resources.
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEngineFolder engine;
    // A data folder for each case, so that a download from one cannot win in another.
    TempDir dataDir;
    for (auto& rel : c.present) {
      fs::path p = rel == "data" ? dataDir.path() / "pikafish/pikafish.nnue" : engine.dir.path() / rel;
      fs::create_directories(p.parent_path());
      std::ofstream(p) << "x";
    }
    RecordingEvents seen;
    EngineState s;
    ASSERT_TRUE(pikafish::start(s, {engine.dir.path(), dataDir.path(), &seen}).ok());
    if (c.expected.empty()) {
      EXPECT_TRUE(hasEvent(seen, "pikafish:error", pikafish::kNnueNotFound));
    } else {
      fs::path want = c.expected == "data" ? dataDir.path() / "pikafish/pikafish.nnue" : engine.dir.path() / c.expected;
      // Checked without waiting: start has to report the network before it returns.
      EXPECT_TRUE(hasEvent(seen, "pikafish:output", "info string EvalFile -> " + want.string()));
      ASSERT_TRUE(eventually([&] { return !engine.received().empty(); }));
      // It must be the first line, so the network is set before anything the page sends.
      EXPECT_EQ(engine.received()[0], "setoption name EvalFile value " + want.string());
    }
    (void)pikafish::stop(s, 0ms);
  }
}

TEST_F(EngineFixture, StopEndsAndReapsEvenAnEngineThatIgnoresQuit) {
  for (bool ignoreQuit : {false, true}) {
    SCOPED_TRACE(ignoreQuit ? "ignores quit" : "obeys quit");
    FakeEngineFolder engine(Json{{"ignoreQuit", ignoreQuit}});
    EngineState s;
    ASSERT_TRUE(pikafish::start(s, env(engine)).ok());
    // Taken now, because stop clears the handle.
    pid_t pid = s.handle->child->pid();
    // Only an engine that is up and reading can obey "quit"; on a loaded
    // machine the fake may still be starting when stop's grace period ends.
    ASSERT_TRUE(pikafish::send(s, "isready").ok());
    ASSERT_TRUE(eventually([&] { return !engine.received().empty(); }));
    // An engine that ignores "quit" does not end by itself, so stop has to end it by force once
    // the 200 ms are over.
    ASSERT_TRUE(pikafish::stop(s, 200ms).ok());
    EXPECT_FALSE(s.handle);
    // Reaped: not even a zombie is left.
    EXPECT_EQ(::kill(pid, 0), -1);
    // Signal 0 only asks whether the pid exists. A zombie would still answer, so ESRCH shows that
    // the child was waited for.
    EXPECT_EQ(errno, ESRCH);
    ASSERT_TRUE(eventually([&] { return engine.received().size() >= 2; }));
    // Index 0 is the "isready" from above. Even the engine that ignores "quit" has logged it, so
    // stop asks before it forces.
    EXPECT_EQ(engine.received()[1], "quit");
    // A stopped engine's end is no error for the page.
    for (auto& [name, payload] : events.sent())
      EXPECT_EQ(Json::parse(payload).get<std::string>().rfind("Pikafish ", 0), std::string::npos);
  }
}

TEST_F(EngineFixture, AnEngineThatDiesFreesTheSlotAndSaysWhy) {
  struct Case {
    const char* name;
    Json rule;
    std::string event;
  } cases[] = {
      {"crash", {{"match", "boom"}, {"crash", true}}, "Pikafish was killed by signal 11 (SIGSEGV)"},
      {"exit", {{"match", "boom"}, {"exit", 3}}, "Pikafish exited with status 3"},
      {"quit sent as a line", {{"match", "never"}}, "Pikafish exited with status 0"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEngineFolder engine(Json{{"rules", Json::array({c.rule})}});
    RecordingEvents seen;
    EngineState s;
    ASSERT_TRUE(pikafish::start(s, {engine.dir.path(), data.path(), &seen}).ok());
    // This copy lets the test write to the child after the slot has been cleared.
    auto child = s.handle->child;
    // In the third case the rule matches nothing sent. "quit" goes through send and not stop, so
    // even a clean exit with status 0 is reported to the page as an error.
    ASSERT_TRUE(pikafish::send(s, std::string(c.name) == "quit sent as a line" ? "quit" : "boom").ok());
    ASSERT_TRUE(eventually([&] { return hasEvent(seen, "pikafish:error", c.event); }));
    {
      // The slot is cleared outside the test's own calls, hence the lock. There is no polling
      // here: once the page has heard of the end, the slot must be free for a new start.
      std::lock_guard lock(s.mutex);
      EXPECT_FALSE(s.handle);
    }
    // Writing to the dead engine is an error, not a SIGPIPE.
    auto w = child->write("isready\n");
    ASSERT_FALSE(w.ok());
    EXPECT_EQ(w.error(), "Broken pipe (os error 32)");
    EXPECT_EQ(pikafish::send(s, "isready").error(), "Pikafish not running");
    // A new start works.
    ASSERT_TRUE(pikafish::start(s, {engine.dir.path(), data.path(), &seen}).ok());
    ASSERT_TRUE(pikafish::stop(s, 0ms).ok());
  }
}

TEST_F(EngineFixture, OutputBecomesEventsAsText) {
  FakeEngineFolder engine(
      Json{{"startErr", Json::array({"warning on stderr"})},
           {"rules",
            Json::array({
                // "bad \xff\xfe line\n", then a line far over the cap
                {{"match", "bytes"}, {"outHex", "62616420fffe206c696e650a"}},
                {{"match", "long"}, {"out", Json::array({std::string(pikafish::kMaxLineBytes + 500, 'a'), "after"})}},
            })}});
  ASSERT_TRUE(pikafish::start(state, env(engine)).ok());
  ASSERT_TRUE(pikafish::send(state, "bytes").ok());
  ASSERT_TRUE(pikafish::send(state, "long").ok());
  EXPECT_TRUE(eventually([&] { return hasEvent(events, "pikafish:error", "warning on stderr"); }));
  // Each of the two bad bytes becomes its own U+FFFD, and the rest of the line survives.
  EXPECT_TRUE(eventually([&] { return hasEvent(events, "pikafish:output", "bad \xEF\xBF\xBD\xEF\xBF\xBD line"); }));
  EXPECT_TRUE(eventually([&] { return hasEvent(events, "pikafish:output", "after"); }));
  // The line is 500 bytes over the cap and arrives cut to its first kMaxLineBytes. "after" was
  // printed later and has been seen, so no wait is needed.
  EXPECT_TRUE(hasEvent(events, "pikafish:output", std::string(pikafish::kMaxLineBytes, 'a')));
}

TEST_F(EngineFixture, WritesNeverWaitForAnEngineThatStoppedReading) {
  FakeEngineFolder engine(Json{{"rules", Json::array({{{"match", "hold"}, {"stopReading", true}}})}});
  ASSERT_TRUE(pikafish::start(state, env(engine)).ok());
  ASSERT_TRUE(pikafish::send(state, "hold").ok());
  // Without this wait the engine could still drain some of the lines below.
  ASSERT_TRUE(eventually([&] { return engine.received().size() == 2; }));  // "hold", "<stopped reading>"
  // Far more than a pipe holds: a blocking write would hang here.
  std::string line(1000, 'x');
  Status last = okStatus();
  int accepted = 0;
  // Up to 3000 lines of 1001 bytes with the newline, about 3 MB. The loop ends at the first
  // refusal.
  for (int i = 0; i < 3000 && last.ok(); ++i) {
    last = pikafish::send(state, line);
    if (last.ok()) ++accepted;
  }
  // More than 100 lines is over 100 KB, beyond the 64 KiB a Linux pipe holds by default, so a full
  // pipe alone must not cause a refusal.
  EXPECT_GT(accepted, 100);
  ASSERT_FALSE(last.ok());
  EXPECT_EQ(last.error(), "the engine is not reading its input");
  // And it still stops.
  EXPECT_TRUE(pikafish::stop(state, 0ms).ok());
}

TEST(EngineCommands, TableAnswersWithTheBridgeTexts) {
  CommandHarness h(registerPikafishCommands);
  struct Case {
    const char* command;
    Json args;
    // nullopt means the command succeeds, and its value must then be null.
    std::optional<std::string> error;
  } cases[] = {
      {"pikafish_send", {{"line", "isready"}}, "Pikafish not running"},
      {"pikafish_set_network_path", {{"path", "/x"}}, "Pikafish not running"},
      {"pikafish_stop", Json::object(), std::nullopt},
      {"pikafish_send", Json::object(),
       "invalid args `line` for command `pikafish_send`: command pikafish_send missing required key line"},
      {"pikafish_send",
       {{"line", 5}},
       "invalid args `line` for command `pikafish_send`: invalid type: integer `5`, expected a string"},
      {"pikafish_ensure_nnue",
       {{"url", "https://x"}, {"expectedSize", -1}},
       "invalid args `expectedSize` for command `pikafish_ensure_nnue`: invalid value: integer `-1`, expected u64"},
  };
  for (auto& c : cases) {
    Reply r = h.call(c.command, c.args);
    if (c.error) {
      ASSERT_TRUE(r.failed()) << c.command;
      EXPECT_EQ(r.error, *c.error);
    } else {
      EXPECT_FALSE(r.failed()) << c.command << ": " << r.error;
      EXPECT_EQ(r.value, nullptr);
    }
  }
}

TEST(Utf8, InvalidSequencesBecomeReplacementCharacters) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xFF", "\xEF\xBF\xBD"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"a\xE2\x82", "a\xEF\xBF\xBD\xEF\xBF\xBD"},                // cut short
  };
  // Replacement goes byte by byte, not once per broken sequence: "a\xE2\x82" has two bad bytes and
  // grows from 3 bytes to 1 + 3 + 3 = 7.
  for (auto& c : cases) EXPECT_EQ(pikafish::toValidUtf8(c.in), c.out);
}

}  // namespace
}  // namespace corvessa

// The lines the host forwards to the engine: the page's own dialogue passes,
// anything that names a file or carries a second command does not.
#include <gtest/gtest.h>

#include "pikafish/engine_lines.hpp"

namespace corvessa::pikafish {
namespace {

// Feeds single lines to engineLineRefusal together with a list of permitted network paths. The
// answer is nullopt when a line may pass and otherwise the exact refusal text. One test holds
// lines that must pass, one pairs lines with the reason they are refused, and the last takes the
// permitted paths away. No engine runs here. One of the two paths contains a space, so a value of
// more than one word is covered too.
const std::vector<std::string> kOwn = {"/home/u/.local/share/app/pikafish/pikafish.nnue", "/opt/app/my nets/p.nnue"};

TEST(EngineLines, ThePagesDialoguePasses) {
  for (const char* line : {
           "uci",
           "ucinewgame",
           "isready",
           "stop",
           "quit",
           "",
           "isready\n",
           "position startpos",
           "position fen rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1 moves h2e2 h9g7",
           "go depth 12",
           "go movetime 500",
           "go infinite",
           "setoption name MultiPV value 3",
           "setoption name Threads value 2",
           "setoption name Hash value 64",
           "setoption name Clear Hash",
           "setoption name multipv value 2",
           "setoption  name\tThreads value 4",
           "setoption name EvalFile value /home/u/.local/share/app/pikafish/pikafish.nnue",
           "setoption name EvalFile value /opt/app/my  nets/p.nnue",
       }) {
    // The match is tolerant of form: one trailing newline, any letter case in an option name, and
    // tabs or repeated spaces between words. "my  nets" with two spaces still matches the
    // permitted "my nets" with one.
    EXPECT_EQ(engineLineRefusal(line, kOwn), std::nullopt) << line;
  }
}

TEST(EngineLines, LinesThatNameFilesOrHoldTwoCommandsAreRefused) {
  struct Case {
    // A std::string, so that a case can hold a NUL. "isready\0quit" is given its length, 7 + 1 + 4
    // = 12; without it the text would end after "isready".
    std::string line;
    std::string why;
  } cases[] = {
      {"setoption name Debug Log File value /home/u/.bashrc", "engine option not forwarded: Debug Log File"},
      {"setoption name debug log file value /tmp/x", "engine option not forwarded: debug log file"},
      {"  SETOPTION name Debug Log File value /tmp/x", "engine option not forwarded: Debug Log File"},
      {"setoption name SyzygyPath value /etc", "engine option not forwarded: SyzygyPath"},
      {"setoption name UCI_Variant value xiangqi", "engine option not forwarded: UCI_Variant"},
      {"setoption name NNUE Log value /tmp/x", "engine option not forwarded: NNUE Log"},
      {"setoption name EvalFile value /tmp/evil.nnue", "engine option EvalFile takes only the host's own network file"},
      {"setoption name evalfile value /home/u/.bashrc",
       "engine option EvalFile takes only the host's own network file"},
      {"setoption name EvalFile value", "engine option EvalFile takes only the host's own network file"},
      {"setoption Debug Log File /tmp/x", "setoption without an option name is not forwarded"},
      {"setoption", "setoption without an option name is not forwarded"},
      {"setoption name value 3", "engine option not forwarded: "},
      {"isready\nsetoption name Debug Log File value /tmp/x", "line contains a line break"},
      {"go depth 3\rquit", "line contains a line break"},
      {"\n\n", "line contains a line break"},
      {std::string("isready\0quit", 12), "line contains a control character"},
      {"isready\x0bquit", "line contains a control character"},
      {"go\x1b[2J", "line contains a control character"},
  };
  // The whole message is compared, so an option name has to come back in the sender's own letter
  // case: "debug log file" stays lower case.
  for (auto& c : cases) EXPECT_EQ(engineLineRefusal(c.line, kOwn), c.why) << c.line;
}

TEST(EngineLines, WithoutOwnNetworksNoEvalFilePasses) {
  // This path passes in the first test, so permission comes from the caller's list and not from
  // how the path looks.
  EXPECT_NE(engineLineRefusal("setoption name EvalFile value " + kOwn[0], {}), std::nullopt);
  EXPECT_NE(engineLineRefusal("setoption name EvalFile value ", {""}), std::nullopt);
}

}  // namespace
}  // namespace corvessa::pikafish

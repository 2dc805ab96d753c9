/*
 * Checks which event names are accepted and that the sink records payloads as JSON text, leaving
 * refused events out.
 */
#include <gtest/gtest.h>

#include "test_support/command_harness.hpp"

namespace corvessa {
namespace {

TEST(EventNames, LettersDigitsOfAnyScriptAndFourMarks) {
  for (const char* ok : {"pikafish:output", "recognition:model-progress", "a/b_c", "事件:进度", "x1"}) {
    EXPECT_TRUE(validEventName(ok)) << ok;
  }
  // The last one is a byte that cannot occur in UTF-8.
  for (const char* bad : {"", "has space", "dot.name", "semi;colon", "emoji😀", "\xff"}) {
    EXPECT_FALSE(validEventName(bad)) << bad;
  }
}

TEST(EventSink, SerialisesPayloadsAndRefusesBadNames) {
  testing::RecordingEvents sink;
  EXPECT_TRUE(sink.emit("pikafish:output", "bestmove a0a1"));
  EXPECT_TRUE(sink.emit("pikafish:nnue-progress", Json{{"bytesWritten", 5}, {"total", 10}}));
  auto refused = sink.emit("bad name", nullptr);
  EXPECT_FALSE(refused);
  auto sent = sink.sent();
  ASSERT_EQ(sent.size(), 2u);
  // A string payload keeps its JSON quotes, so the recorded text is longer than the string passed
  // in.
  EXPECT_EQ(sent[0], (std::pair<std::string, std::string>{"pikafish:output", "\"bestmove a0a1\""}));
  EXPECT_EQ(sent[1].second, R"({"bytesWritten":5,"total":10})");
}

}  // namespace
}  // namespace corvessa

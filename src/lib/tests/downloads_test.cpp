/*
 * Checks how a suggested download name becomes a real file path: safeDownloadName reduces the text
 * to one plain file name, and reserveDownloadPath puts that name in a folder without touching
 * files already there. The second group works on real files, in a fresh folder for each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/downloads.hpp"

namespace corvessa {
namespace {

namespace fs = std::filesystem;

TEST(SafeDownloadName, KeepsTheNameInsideTheFolder) {
  // Separators, control characters and broken bytes become blanks, runs of them shrink to one, and
  // dots and blanks at the ends go; if nothing is left the name is "download". The length 5 keeps
  // the NUL inside the literal.
  struct {
    std::string in, out;
  } cases[] = {
      {"Ván cờ 12.png", "Ván cờ 12.png"},
      {"../../etc/passwd", "etc passwd"},
      {"..\\..\\win.ini", "win.ini"},
      {"/abs/path.png", "abs path.png"},
      {"a:b*c?d\"e<f>g|h.png", "a b c d e f g h.png"},
      {std::string("x\0y\n\x7f", 5) + "z.png", "x y z.png"},
      {"c1\xc2\x85here.png", "c1 here.png"},
      {"bad\xff"
       "byte.png",
       "bad byte.png"},
      {"  ..hidden.png. . ", "hidden.png"},
      {"....", "download"},
      {"", "download"},
      {"/", "download"},
  };
  for (auto& c : cases) EXPECT_EQ(safeDownloadName(c.in), c.out) << c.in;
}

TEST(SafeDownloadName, CutsLongNamesAtWholeCharacters) {
  std::string longName;
  for (int i = 0; i < 100; ++i) longName += "棋";  // three bytes each
  const auto name = safeDownloadName(longName + ".png");
  // The cut falls after 180 bytes, which is 60 characters of three bytes, so the ".png" that
  // starts at byte 300 is lost too.
  EXPECT_EQ(name.size(), 180u);
  EXPECT_EQ(name, longName.substr(0, 180));
}

class ReserveDownloadPath : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep parallel runs apart.
    dir = fs::temp_directory_path() / ("corvessa-dl-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(ReserveDownloadPath, NeverReplacesAnExistingFile) {
  std::ofstream(dir / "board.png") << "old";
  auto first = reserveDownloadPath(dir, "board.png");
  // Nothing was written to the first path in between, yet this call must move on to (3): a
  // reserved name counts as taken at once.
  auto second = reserveDownloadPath(dir, "board.png");
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(first->filename(), "board (2).png");
  EXPECT_EQ(second->filename(), "board (3).png");
  std::ifstream old(dir / "board.png");
  std::string text;
  old >> text;
  EXPECT_EQ(text, "old");
}

TEST_F(ReserveDownloadPath, CleansTheNameAndStaysInTheFolder) {
  auto p = reserveDownloadPath(dir, "../escape.png");
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(p->parent_path(), dir);
  EXPECT_EQ(p->filename(), "escape.png");
  auto bare = reserveDownloadPath(dir, "noext");
  auto again = reserveDownloadPath(dir, "noext");
  ASSERT_TRUE(bare && again);
  EXPECT_EQ(again->filename(), "noext (2)");
}

TEST_F(ReserveDownloadPath, ReportsAFolderThatCannotBeWritten) {
  // A missing folder is reported, not created.
  auto p = reserveDownloadPath(dir / "missing", "a.png");
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error().rfind("download: ", 0), 0u);
}

}  // namespace
}  // namespace corvessa

/*
 * Checks where the app's local data goes and how private folders are made: localDataDirFrom picks
 * the path from the given environment values, createPrivateDirs works on the real disk, and
 * osErrorText turns an errno value into text.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "core/paths.hpp"
#include "test_support/command_harness.hpp"

namespace corvessa {
namespace {

TEST(LocalDataDir, FollowsTheXdgRules) {
  // The three values are tried in order: a data folder, which counts only if it is absolute, then
  // the home folder, then a fallback home. An empty string counts as unset, and with none left
  // there is no path.
  struct {
    HomeEnvironment env;
    std::optional<std::string> expected;
  } cases[] = {
      {{"/x/data", "/home/u", std::nullopt}, "/x/data/app.corvessa.desktop"},
      {{std::nullopt, "/home/u", std::nullopt}, "/home/u/.local/share/app.corvessa.desktop"},
      {{"", "/home/u", std::nullopt}, "/home/u/.local/share/app.corvessa.desktop"},
      {{"relative/data", "/home/u", std::nullopt}, "/home/u/.local/share/app.corvessa.desktop"},
      {{std::nullopt, std::nullopt, "/var/lib/u"}, "/var/lib/u/.local/share/app.corvessa.desktop"},
      {{std::nullopt, "", "/var/lib/u"}, "/var/lib/u/.local/share/app.corvessa.desktop"},
      {{std::nullopt, std::nullopt, std::nullopt}, std::nullopt},
      {{"relative", "", std::nullopt}, std::nullopt},
  };
  for (auto& c : cases) {
    auto dir = localDataDirFrom(c.env);
    if (c.expected) {
      ASSERT_TRUE(dir);
      EXPECT_EQ(dir->string(), *c.expected);
    } else {
      EXPECT_FALSE(dir);
    }
  }
}

TEST(PrivateDirs, AreCreatedWithMissingParentsForTheUserOnly) {
  testing::TempDir tmp;
  auto dir = tmp.path() / "a" / "b" / "c";
  ASSERT_TRUE(createPrivateDirs(dir));
  for (auto p : {tmp.path() / "a", tmp.path() / "a" / "b", dir}) {
    struct stat st;
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << p;
  }
  EXPECT_TRUE(createPrivateDirs(dir));  // an existing folder is fine
}

TEST(PrivateDirs, AFileInTheWayIsAnError) {
  testing::TempDir tmp;
  { std::ofstream(tmp.path() / "file") << "x"; }
  auto made = createPrivateDirs(tmp.path() / "file");
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error(), "File exists (os error 17)");
  // Here the file stands where a parent folder should be, so the system reports a different error
  // than for the last part of the path.
  auto below = createPrivateDirs(tmp.path() / "file" / "sub");
  ASSERT_FALSE(below);
  EXPECT_EQ(below.error(), "Not a directory (os error 20)");
}

TEST(OsErrorText, NamesTheSystemMessageAndCode) {
  EXPECT_EQ(osErrorText(ENOENT), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace corvessa

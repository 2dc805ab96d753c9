/*
 * The two dialog commands are run through a command harness, with a fake dialog instead of the
 * system's and real files in a temporary directory. A typical test writes files, fixes the
 * dialog's answer with answer(), picks, and then checks the listing, the bytes read by number, or
 * the error text. The fake also records the request it was given, which shows what the command
 * made of its mode and title.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "dialog/picked_files.hpp"
#include "test_support/command_harness.hpp"

namespace corvessa {
namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& p, const std::string& s) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << s;
}

std::string text(const Reply& r) { return std::string(r.bytes.begin(), r.bytes.end()); }

class PickedFiles : public ::testing::Test {
 protected:
  // The installed callback is global and holds this fixture's address, so leaving it in place
  // would let a later pick write into a destroyed object.
  void TearDown() override { dialog::setChooser(nullptr); }
  // The dialog answers `chosen` (nothing = closed without a choice) and
  // remembers which mode it was asked for.
  void answer(std::optional<std::vector<fs::path>> chosen) {
    // The answer is captured by value because the callback runs after answer() has returned, once
    // for each pick.
    dialog::setChooser([this, chosen](const dialog::PickRequest& request) {
      askedForFolder = request.directory;
      askedTitle = request.title;
      return chosen;
    });
  }
  // No title is sent, so the dialog's request carries an empty one.
  Reply pick(const std::string& mode) { return h.call("dialog_pick_import_files", {{"mode", mode}}); }
  Reply read(std::uint64_t index) { return h.call("dialog_read_picked_file", {{"index", index}}); }

  testing::CommandHarness h{registerDialogCommands};
  testing::TempDir dir;
  bool askedForFolder = false;
  std::string askedTitle;
};

TEST_F(PickedFiles, AClosedDialogAnswersNullAndLeavesNothingReadable) {
  writeFile(dir.path() / "a.pgn", "one");
  answer(std::vector<fs::path>{dir.path() / "a.pgn"});
  ASSERT_FALSE(pick("files").failed());
  EXPECT_EQ(text(read(0)), "one");

  answer(std::nullopt);
  Reply cancelled = pick("files");
  // A cancel is a successful reply whose value is null, which keeps it apart from both a failure
  // and an empty list.
  ASSERT_FALSE(cancelled.failed()) << cancelled.error;
  EXPECT_TRUE(cancelled.value.is_null());
  // The earlier choice is gone with the new dialog.
  EXPECT_TRUE(read(0).failed());
}

TEST_F(PickedFiles, ChosenFilesAreListedAndReadByTheirNumberOnly) {
  writeFile(dir.path() / "a.pgn", "first");
  writeFile(dir.path() / "b.xqf", "second");
  // The file gone.pgn is never written, so only indexes 0 and 1 exist and 2 is the first one out
  // of range.
  answer(std::vector<fs::path>{dir.path() / "a.pgn", dir.path() / "b.xqf", dir.path() / "gone.pgn"});
  Reply r = pick("files");
  ASSERT_FALSE(r.failed()) << r.error;
  EXPECT_FALSE(askedForFolder);
  ASSERT_EQ(r.value.size(), 2u);  // a file that went meanwhile is not listed
  EXPECT_EQ(r.value[0]["name"], "a.pgn");
  EXPECT_EQ(r.value[0]["relativePath"], "a.pgn");
  EXPECT_EQ(r.value[1]["size"], 6);
  EXPECT_EQ(text(read(1)), "second");
  Reply beyond = read(2);
  ASSERT_TRUE(beyond.failed());
  EXPECT_EQ(beyond.error, "no picked file 2");
}

TEST_F(PickedFiles, AFolderListsItsFilesUnderItsOwnNameWithoutFollowingLinks) {
  const fs::path top = dir.path() / "games";
  writeFile(top / "opening" / "1.pgn", "x");
  writeFile(top / "2.pgn", "yy");
  writeFile(dir.path() / "outside" / "secret.txt", "no");
  // If the walk went through this link, "games/link/secret.txt" would show up as a third path.
  fs::create_directory_symlink(dir.path() / "outside", top / "link");
  answer(std::vector<fs::path>{top});
  Reply r = h.call("dialog_pick_import_files", {{"mode", "folder"}, {"title", "Choose folder"}});
  ASSERT_FALSE(r.failed()) << r.error;
  EXPECT_TRUE(askedForFolder);
  EXPECT_EQ(askedTitle, "Choose folder");
  std::vector<std::string> paths;
  for (const Json& f : r.value) paths.push_back(f["relativePath"]);
  // Directory iteration has no fixed order, so the paths are sorted before they are compared.
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"games/2.pgn", "games/opening/1.pgn"}));
}

TEST_F(PickedFiles, WithoutADialogEveryPickIsCancelled) {
  dialog::setChooser(nullptr);
  EXPECT_TRUE(pick("files").value.is_null());
}

TEST_F(PickedFiles, ArgumentsOfTheWrongShapeAreRefused) {
  // An unknown mode is refused before the dialog is asked; only a missing mode falls back to
  // files.
  EXPECT_EQ(pick("everything").error, "mode must be \"files\" or \"folder\"");
  EXPECT_TRUE(h.call("dialog_read_picked_file", {{"index", "0"}}).failed());
}

}  // namespace
}  // namespace corvessa

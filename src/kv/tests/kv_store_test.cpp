/*
 * The key-value store is driven mostly through its registered commands, while the tests look at
 * the files underneath for what a reply cannot show: names, permission bits, leftovers and copies.
 * Some tests call the store's functions directly, to stop a write halfway or to work from a forked
 * child. Damaged values and leftovers are planted by writing into the store folder past the store,
 * so that folder must exist first, usually through an earlier successful set. Two tests fork real
 * processes, since the store's file locks have to hold between running copies of the application.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kv/kv_store.hpp"
#include "test_support/command_harness.hpp"

namespace corvessa {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates no folders: if the parent is missing, the stream fails silently and the test goes on
// without its file.
void writeFile(const fs::path& p, const std::string& s) {
  std::ofstream out(p, std::ios::binary);
  out << s;
}

class KvCommands : public ::testing::Test {
 protected:
  testing::CommandHarness h{registerKvCommands};
  // This folder does not exist until a command with a valid key, or the test itself, creates it.
  fs::path kvDir() const { return h.dataDir() / "kv"; }
  Reply get(const std::string& key) { return h.call("kv_get", {{"key", key}}); }
  Reply set(const std::string& key, const std::string& value) {
    return h.call("kv_set", {{"key", key}, {"value", value}});
  }
  Reply remove(const std::string& key) { return h.call("kv_remove", {{"key", key}}); }
};

TEST_F(KvCommands, StoresTextVerbatimOneFilePerKey) {
  EXPECT_EQ(get("play-history").value, nullptr);
  // Text follows the closing brace, so this is not valid JSON. The store never parses a value, and
  // it must come back byte for byte.
  const std::string value = R"({"state":{"games":[]},"version":2} — 象棋 ✓)";
  ASSERT_FALSE(set("play-history", value).failed());
  EXPECT_EQ(readFile(kvDir() / "play-history.json"), value);
  EXPECT_EQ(get("play-history").value, value);

  ASSERT_FALSE(set("empty", "").failed());
  Reply empty = get("empty");
  ASSERT_FALSE(empty.failed());
  EXPECT_EQ(empty.value, "");  // an empty text, not null

  ASSERT_FALSE(remove("play-history").failed());
  EXPECT_FALSE(fs::exists(kvDir() / "play-history.json"));
  EXPECT_EQ(get("play-history").value, nullptr);
  // Removing a key that has no file succeeds, because remove() accepts ENOENT from unlink().
  EXPECT_FALSE(remove("never-written").failed());
}

TEST_F(KvCommands, KeysAreCheckedBeforeAnyFileWork) {
  // These cover both rules of validKey: characters outside the allowed set, which include every
  // byte of a non-ASCII letter, and "..", whose dots are allowed one at a time.
  for (const char* bad : {"", "a..b", "../x", "a/b", "a b", "ключ", "é", "a\\b", "..", "x\n"}) {
    for (Reply r : {get(bad), set(bad, "v"), remove(bad)}) {
      ASSERT_TRUE(r.failed()) << bad;
      EXPECT_EQ(r.error, "invalid kv key") << bad;
    }
  }
  EXPECT_FALSE(fs::exists(h.dataDir())) << "a refused key must not create the store folder";

  for (const char* good : {".", "a.b", "A-Z_0.9"}) {
    ASSERT_FALSE(set(good, good).failed()) << good;
    EXPECT_EQ(get(good).value, good);
  }
  // The ".." rule applies to the key, not to the file name: the key "." plus ".json" gives
  // "..json".
  EXPECT_TRUE(fs::exists(kvDir() / "..json"));
  EXPECT_TRUE(fs::exists(kvDir() / "a.b.json"));
}

TEST_F(KvCommands, ArgumentErrorsComeBeforeEverythingElse) {
  Reply r = h.call("kv_set", {{"key", "k"}});
  EXPECT_EQ(r.error, "invalid args `value` for command `kv_set`: command kv_set missing required key value");
  // Arguments are checked before the data directory is resolved, so a refused call leaves nothing
  // on disk.
  EXPECT_FALSE(fs::exists(h.dataDir()));
  r = h.call("kv_get", {{"key", 5}});
  EXPECT_EQ(r.error, "invalid args `key` for command `kv_get`: invalid type: integer `5`, expected a string");
  // An argument the command does not know is ignored.
  r = h.call("kv_get", {{"key", "k"}, {"other", true}});
  EXPECT_FALSE(r.failed());
}

TEST_F(KvCommands, FolderAndFilesArePrivate) {
  ASSERT_FALSE(set("k", "v").failed());
  struct stat st;
  ASSERT_EQ(::stat(kvDir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((kvDir() / "k.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A value written over a leftover temporary file of looser mode is private too.
  writeFile(kvDir() / "k2.json.tmp", "old");
  ::chmod((kvDir() / "k2.json.tmp").c_str(), 0644);
  // open() applies its mode only to a file it creates, so it is the fchmod() in writeTemporary
  // that turns 0644 into 0600. The rename then carries that mode over to k2.json.
  ASSERT_FALSE(set("k2", "v").failed());
  ASSERT_EQ(::stat((kvDir() / "k2.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(KvCommands, InvalidUtf8InAStoredFileIsAnError) {
  ASSERT_FALSE(set("k", "v").failed());
  // Each sample breaks UTF-8 in its own way: bytes that never occur in it, a sequence cut short,
  // an encoded surrogate and an overlong form.
  for (const std::string& bytes :
       {std::string("\xff\xfe"), std::string("ok\xc3"), std::string("\xed\xa0\x80"), std::string("\xc0\xaf")}) {
    // The file is written anew each time because the failed get moves it away. The four rounds
    // leave k.unreadable and then k.unreadable-2 to k.unreadable-4.
    writeFile(kvDir() / "k.json", bytes);
    EXPECT_EQ(get("k").error, "stream did not contain valid UTF-8");
  }
}

TEST_F(KvCommands, ADamagedFileGoesAsideBeforeItsErrorAndNoCopyIsEverReplaced) {
  // One bad byte in a large record: its bytes must survive whatever the page writes next.
  const std::string first = std::string(5000, 'a') + "\xff" + "tail";
  ASSERT_FALSE(set("saved-positions", "v").failed());
  writeFile(kvDir() / "saved-positions.json", first);
  EXPECT_EQ(get("saved-positions").error, "stream did not contain valid UTF-8");
  EXPECT_EQ(get("saved-positions").value, nullptr) << "the key starts afresh once its file is aside";
  EXPECT_EQ(readFile(kvDir() / "saved-positions.unreadable.json"), first);

  // A second damaged file of the same key gets a copy of its own.
  const std::string second = "\xc0\xaf second";
  writeFile(kvDir() / "saved-positions.json", second);
  EXPECT_EQ(get("saved-positions").error, "stream did not contain valid UTF-8");
  EXPECT_EQ(readFile(kvDir() / "saved-positions.unreadable.json"), first);
  // For the second copy, link() finds the first name taken and fails with EEXIST, so setAside goes
  // on from n = 1 to n = 2.
  EXPECT_EQ(readFile(kvDir() / "saved-positions.unreadable-2.json"), second);
  ASSERT_FALSE(set("saved-positions", "{}").failed());
  EXPECT_EQ(readFile(kvDir() / "saved-positions.unreadable.json"), first);
  EXPECT_EQ(readFile(kvDir() / "saved-positions.unreadable-2.json"), second);
  // Reading a copy answers its error and leaves it where it is.
  EXPECT_EQ(get("saved-positions.unreadable").error, "stream did not contain valid UTF-8");
  EXPECT_EQ(readFile(kvDir() / "saved-positions.unreadable.json"), first);
  // A key containing ".unreadable" gets its error without another move; otherwise each read of a
  // copy would lengthen its name.
  EXPECT_FALSE(fs::exists(kvDir() / "saved-positions.unreadable.unreadable.json"));
}

TEST_F(KvCommands, ListsKeysByPrefixCheckedLikeAKey) {
  // The key "user-books" shares only "user-book" with the prefix "user-book-moves.", so it must
  // not be listed. The prefix is compared literally, dot included.
  for (const char* key : {"user-book-moves.b1.0", "user-book-moves.b1.1", "user-book-moves.b2.0", "user-books", "x"})
    ASSERT_FALSE(set(key, "v").failed());
  // Files that are not values: a temporary file, a lock file, a folder.
  writeFile(kvDir() / "user-book-moves.b3.0.json.tmp", "never committed");
  writeFile(kvDir() / "user-book-moves.b3.1.json.lock", "");
  // This name does end in ".json", so only the check for a regular file keeps it out of the list;
  // the two files above already fail on their endings.
  fs::create_directories(kvDir() / "user-book-moves.dir.json");
  Reply r = h.call("kv_list", {{"prefix", "user-book-moves."}});
  ASSERT_FALSE(r.failed()) << r.error;
  EXPECT_EQ(r.value, Json::parse(R"(["user-book-moves.b1.0","user-book-moves.b1.1","user-book-moves.b2.0"])"));
  EXPECT_EQ(h.call("kv_list", {{"prefix", "user-book-moves.b2"}}).value, Json::parse(R"(["user-book-moves.b2.0"])"));
  EXPECT_EQ(h.call("kv_list", {{"prefix", "none"}}).value, Json::array());
  // An empty prefix is refused like an empty key; it does not mean every key.
  for (const char* bad : {"", "..", "../", "a/b", "*"}) {
    EXPECT_EQ(h.call("kv_list", {{"prefix", bad}}).error, "invalid kv key") << bad;
  }
  EXPECT_EQ(h.call("kv_list", Json::object()).error,
            "invalid args `prefix` for command `kv_list`: command kv_list missing required key prefix");
}

TEST_F(KvCommands, NoLockFileOutlivesItsWrite) {
  for (int i = 0; i < 20; ++i) ASSERT_FALSE(set("k" + std::to_string(i), "v").failed());
  // remove() takes the key's lock as set() does, so it too must clear its lock file away.
  ASSERT_FALSE(remove("k3").failed());
  int locks = 0;
  for (const auto& entry : fs::directory_iterator(kvDir()))
    if (entry.path().extension() == ".lock") ++locks;
  EXPECT_EQ(locks, 0);
  // Lock files a killed writer left go at start.
  writeFile(kvDir() / "old.json.lock", "");
  // Nobody holds this lock, so the attempt that does not wait succeeds, and letting go of it
  // unlinks the file.
  kv::removeStaleTemporaries(h.dataDir());
  EXPECT_FALSE(fs::exists(kvDir() / "old.json.lock"));
}

TEST_F(KvCommands, FolderErrorsAreReportedAsSystemErrors) {
  // These hold for root too: no permission bits involved.
  fs::create_directories(h.dataDir());
  writeFile(h.dataDir() / "kv", "a plain file where the folder belongs");
  // All three operations create the store folder through keyFilePath before they touch a key's
  // file, so they stop there with the same error.
  for (Reply r : {get("k"), set("k", "v"), remove("k")}) EXPECT_EQ(r.error, "File exists (os error 17)");
  fs::remove(h.dataDir() / "kv");

  fs::create_directories(kvDir() / "k.json");  // a folder where the key's file belongs
  // The same error comes from three different calls. For get, a folder can be opened for reading
  // and read() then fails; for set, rename() cannot put a file over a folder; for remove, unlink()
  // refuses it.
  EXPECT_EQ(get("k").error, "Is a directory (os error 21)");
  EXPECT_EQ(set("k", "v").error, "Is a directory (os error 21)");
  EXPECT_EQ(remove("k").error, "Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(kvDir() / "k.json"));
}

TEST_F(KvCommands, UnknownHomeIsUnknownPath) {
  const char* names[] = {"XDG_DATA_HOME", "HOME"};
  std::vector<std::optional<std::string>> saved;
  for (auto n : names) {
    const char* v = getenv(n);
    // The text is copied because the pointer from getenv() may not stay valid after setenv(). An
    // unset variable is kept as nullopt, so that it is unset again later and not left empty.
    saved.push_back(v ? std::optional<std::string>(v) : std::nullopt);
  }
  ::setenv("XDG_DATA_HOME", "relative", 1);
  ::setenv("HOME", "", 1);
  // The account entry still names a home on most machines; only assert when it does not.
  bool accountHome = currentHomeEnvironment().accountHome.has_value();
  // The reply is taken while the variables are changed but checked only after they are restored,
  // since the environment is shared by the whole test process.
  Reply r = get("k");
  for (std::size_t i = 0; i < 2; ++i) {
    if (saved[i]) ::setenv(names[i], saved[i]->c_str(), 1);
    else ::unsetenv(names[i]);
  }
  if (!accountHome) {
    EXPECT_EQ(r.error, "unknown path");
  }
  EXPECT_EQ(get("bad key").error, "invalid kv key");
}

TEST_F(KvCommands, AWriteCutShortBeforeItsRenameLeavesTheOldValue) {
  ASSERT_FALSE(set("k", "old").failed());
  // The process dies after the new value reached its temporary file.
  auto file = kv::keyFilePath(h.dataDir(), "k");
  ASSERT_TRUE(file);
  ASSERT_TRUE(kv::writeTemporary(*file, "new but never committed"));
  EXPECT_TRUE(fs::exists(kvDir() / "k.json.tmp"));
  // get opens only k.json and never looks at the temporary file.
  EXPECT_EQ(get("k").value, "old");
  // The next write replaces the leftover and completes.
  ASSERT_FALSE(set("k", "newer").failed());
  EXPECT_EQ(get("k").value, "newer");
  // The rename moves the temporary file onto the key's name, so a completed write leaves none
  // behind.
  EXPECT_FALSE(fs::exists(kvDir() / "k.json.tmp"));
}

TEST_F(KvCommands, TemporaryFilesOfWritesCutShortGoAtStartAndValuesStay) {
  for (const char* key : {"a", "b", "busy"}) ASSERT_FALSE(set(key, std::string("old ") + key).failed());
  // Three writes killed after their temporary files were written, one key with
  // no value yet; another copy of the app is writing "busy" right now.
  for (const char* key : {"a", "b", "busy", "fresh"}) {
    auto file = kv::keyFilePath(h.dataDir(), key);
    ASSERT_TRUE(file);
    ASSERT_TRUE(kv::writeTemporary(*file, "never committed"));
  }
  // The child plays the other copy: it holds the lock of "busy" and sleeps until it is killed,
  // which also releases the lock.
  pid_t writer = ::fork();
  if (writer == 0) {
    int fd = ::open((kvDir() / "busy.json.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ::flock(fd, LOCK_EX);
    ::pause();
    ::_exit(0);
  }
  // Wait until the other copy holds its lock.
  for (int i = 0; i < 500; ++i) {
    // Opened without O_CREAT, so this probe cannot make the lock file itself and mistake it for
    // the child's.
    int fd = ::open((kvDir() / "busy.json.lock").c_str(), O_RDWR);
    if (fd < 0) {  // the other copy has not made its lock file yet
      ::usleep(10000);
      continue;
    }
    // A refusal shows that the child holds the lock. If the lock is granted, the file exists but
    // the child has not locked it yet, so the probe gives it back and waits again. With 500 rounds
    // of 10 ms, the sleeps add up to about 5 seconds at most.
    bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!held) ::flock(fd, LOCK_UN);
    ::close(fd);
    if (held) break;
    ::usleep(10000);
  }
  // The three are "a", "b" and "fresh". The lock on "busy" is refused at once, so its file is
  // skipped, and lock files are not part of the count.
  EXPECT_EQ(kv::removeStaleTemporaries(h.dataDir()), 3u);
  ::kill(writer, SIGKILL);
  ::waitpid(writer, nullptr, 0);
  for (const char* key : {"a", "b", "fresh"})
    EXPECT_FALSE(fs::exists(kvDir() / (std::string(key) + ".json.tmp"))) << key;
  EXPECT_TRUE(fs::exists(kvDir() / "busy.json.tmp"));
  EXPECT_EQ(get("a").value, "old a");
  EXPECT_EQ(get("b").value, "old b");
  // A leftover is deleted, never promoted to a value, so a key that had none still has none.
  EXPECT_EQ(get("fresh").value, nullptr);
  // A data folder without a store yet is fine.
  testing::TempDir empty;
  // Iterating a missing folder sets the error code and yields no entries, so the answer is 0 and
  // not an exception.
  EXPECT_EQ(kv::removeStaleTemporaries(empty.path()), 0u);
}

TEST_F(KvCommands, TwoProcessesWritingOneKeyNeverMixTheirValues) {
  ASSERT_FALSE(set("shared", "start").failed());
  const fs::path dataDir = h.dataDir();
  const int writers = 4, rounds = 40;
  std::vector<pid_t> children;
  for (int w = 0; w < writers; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Each writer's values are long runs of its own letter, so a value
      // stitched from two writers shows.
      const std::string value(200000, static_cast<char>('a' + w));
      int failures = 0;
      for (int i = 0; i < rounds; ++i) failures += kv::set(dataDir, "shared", value) ? 0 : 1;
      // _exit() skips the exit handlers and destructors inherited from the parent, so the child
      // cannot tear down the parent's fixture. Its status tells the parent whether every write
      // succeeded.
      _exit(failures == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  int badReads = 0;
  for (int i = 0; i < 200; ++i) {
    auto v = kv::get(dataDir, "shared");
    // The key had a value before the first fork and rename() leaves no gap between old and new, so
    // even one missing value counts as bad.
    if (!v || !v->has_value()) {
      ++badReads;
      continue;
    }
    const std::string& s = **v;
    // The value "start" is still right until the first writer finishes. After that a value must
    // have the full length and a single letter: a truncated one fails the size test, a mixed one
    // the letter test.
    if (s != "start" && (s.size() != 200000 || s.find_first_not_of(s[0]) != std::string::npos)) ++badReads;
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(badReads, 0) << "a reader saw a missing or mixed value";
  // Any of the four writers may have been the last, so only the length and the single letter are
  // checked, not which letter it is.
  auto last = kv::get(dataDir, "shared");
  ASSERT_TRUE(last && last->has_value());
  EXPECT_EQ((*last)->size(), 200000u);
  EXPECT_EQ((*last)->find_first_not_of((**last)[0]), std::string::npos);
}

}  // namespace
}  // namespace corvessa

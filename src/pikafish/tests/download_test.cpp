// The network-file download against the project's local HTTPS origin.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "test_support/local_origin.hpp"
#include "pikafish/pikafish.hpp"
#include "test_support/command_harness.hpp"

namespace corvessa {
namespace {

using testing::LocalOrigin;
using testing::RecordingEvents;
using testing::TempDir;

// 1048699 bytes: four full steps of 262144 and 123 bytes over, so the last progress event can be
// shorter than a step.
constexpr std::uint64_t kSize = 1024 * 1024 + 123;  // several progress steps and a ragged end
const std::string kPath = "/pikafish/desktop/pikafish.nnue";

void writeFile(const fs::path& p, std::uint64_t size, char fill = 'n') { testing::writeFilledFile(p, size, fill); }

struct Progress {
  std::uint64_t bytesWritten, total;
};

std::vector<Progress> progressOf(const RecordingEvents& events) {
  std::vector<Progress> out;
  for (auto& [name, payload] : events.sent()) {
    if (name != "pikafish:nnue-progress") continue;
    auto j = Json::parse(payload);
    out.push_back({j["bytesWritten"].get<std::uint64_t>(), j["total"].get<std::uint64_t>()});
  }
  return out;
}

// The served tree and the HTTPS origin are built once for the suite, as no test changes the tree;
// the data folder and the recorded events are new for each test. The request log belongs to the
// shared origin, so SetUp() clears it, and the request counts cover one test alone.
class DownloadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    site = new TempDir();
    // The leading slash goes, since joining an absolute path with / would discard the site folder.
    writeFile(site->path() / "tree" / kPath.substr(1), kSize);
    writeFile(site->path() / "tree" / "big.nnue", 4 * kSize);
    origin = new LocalOrigin(site->path() / "tree");
  }
  static void TearDownTestSuite() {
    delete origin;
    delete site;
  }
  void SetUp() override { origin->clearLog(); }

  // Two parts: the origin's own download policy and an allow list built for its address. Tests
  // further down change one part at a time to see which refusal comes.
  cdn::GatedDownloadPolicy policy() const { return {origin->policy(), cdn::allowListFor(origin->url(""), true)}; }
  Result<std::string> ensure(const std::string& url, std::uint64_t size = kSize) {
    return pikafish::ensureNnue({{}, data.path(), &events}, url, size, policy());
  }
  fs::path finalFile() const { return data.path() / "pikafish" / "pikafish.nnue"; }
  fs::path partialFile() const { return data.path() / "pikafish" / "pikafish.nnue.partial"; }

  static TempDir* site;
  static LocalOrigin* origin;
  TempDir data;
  RecordingEvents events;
};

TempDir* DownloadTest::site = nullptr;
LocalOrigin* DownloadTest::origin = nullptr;

TEST_F(DownloadTest, DownloadsWithThrottledProgressAndPlacesTheFile) {
  // Each way of delivery must end the same: plain, without a declared length, slowly, and after a
  // redirect. Home and events are new per round, or the first file would answer the later ones.
  for (const char* fault : {"", "/__fault/no-length", "/__fault/slow", "/__fault/redirect"}) {
    SCOPED_TRACE(fault);
    TempDir home;
    RecordingEvents seen;
    auto r = pikafish::ensureNnue({{}, home.path(), &seen}, origin->url(fault + kPath), kSize, policy());
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, (home.path() / "pikafish/pikafish.nnue").string());
    EXPECT_EQ(fs::file_size(*r), kSize);
    EXPECT_FALSE(fs::exists(home.path() / "pikafish/pikafish.nnue.partial"));
    auto progress = progressOf(seen);
    ASSERT_FALSE(progress.empty());
    std::uint64_t last = 0;
    for (std::size_t i = 0; i < progress.size(); ++i) {
      EXPECT_EQ(progress[i].total, kSize);
      // The last event is exempt, as it reports whatever is left after the last full step.
      if (i + 1 < progress.size()) {
        EXPECT_GE(progress[i].bytesWritten - last, pikafish::kProgressStep);
      }
      last = progress[i].bytesWritten;
    }
    EXPECT_EQ(progress.back().bytesWritten, kSize);
    // Integer division gives 4, plus one for the ragged end: at most 5 events.
    EXPECT_LE(progress.size(), kSize / pikafish::kProgressStep + 1);
  }
}

TEST_F(DownloadTest, ACompleteFileAnswersAtOnceWithoutARequest) {
  // The file is filled with one letter: only its size makes it count as complete.
  writeFile(finalFile(), kSize);
  auto r = ensure(origin->url(kPath));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, finalFile().string());
  EXPECT_TRUE(progressOf(events).empty());
  EXPECT_TRUE(origin->requestedPaths().empty());
}

TEST_F(DownloadTest, AFileOfAnotherSizeIsFetchedAgain) {
  // Both leftovers have wrong sizes. The final one must be replaced, and the partial one thrown
  // away and not continued.
  writeFile(finalFile(), 10, 'o');
  writeFile(partialFile(), 20, 'o');
  auto r = ensure(origin->url(kPath));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(fs::file_size(finalFile()), kSize);
  EXPECT_EQ(origin->requestedPaths(), std::vector<std::string>{kPath});
}

TEST_F(DownloadTest, FailuresNameTheirStep) {
  struct Case {
    const char* name;
    std::string url;
    std::uint64_t expected;
    // Only the start of the message is compared, because the rest may come from the transfer
    // library and vary.
    std::string errorStart;
  } cases[] = {
      {"404", origin->url("/__fault/404" + kPath), kSize,
       "NNUE download HTTP error: HTTP status client error (404 Not Found) for url (" +
           origin->url("/__fault/404" + kPath) + ")"},
      {"500", origin->url("/__fault/500" + kPath), kSize, "NNUE download HTTP error: HTTP status server error (500"},
      {"cut body", origin->url("/__fault/cut" + kPath), kSize, "NNUE download stream error: "},
      {"declared too long", origin->url("/__fault/long-length" + kPath), kSize, "NNUE download stream error: "},
      {"declared too short", origin->url("/__fault/short-length" + kPath), kSize,
       "Downloaded NNUE size " + std::to_string(kSize - 1000) + " \xE2\x89\xA0 expected " + std::to_string(kSize)},
      {"stall", origin->url("/__fault/stall" + kPath), kSize, "NNUE download stream error: Operation too slow"},
      {"redirect to a foreign host", origin->url("/__fault/redirect-foreign" + kPath), kSize,
       "NNUE download request failed: redirect refused: host not allowed: content.invalid"},
      {"redirect to http", origin->url("/__fault/redirect-http" + kPath), kSize,
       "NNUE download request failed: redirect refused: only https is allowed"},
      {"plain http", "http://localhost:1" + kPath, kSize, "NNUE download request failed: only https is allowed"},
      {"not a URL", "::nope::", kSize, "NNUE download request failed: bad url: "},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home;
    auto r = pikafish::ensureNnue({{}, home.path(), &events}, c.url, c.expected, policy());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().substr(0, c.errorStart.size()), c.errorStart) << r.error();
    EXPECT_FALSE(fs::exists(home.path() / "pikafish/pikafish.nnue"));
    // Nothing resumes a broken download: its partial file goes at once.
    EXPECT_FALSE(fs::exists(home.path() / "pikafish/pikafish.nnue.partial"));
  }
}

TEST_F(DownloadTest, StopsAsSoonAsMoreArrivesThanExpected) {
  auto r = ensure(origin->url("/big.nnue"));
  ASSERT_FALSE(r.ok());
  std::string prefix = "Downloaded NNUE size ";
  ASSERT_EQ(r.error().substr(0, prefix.size()), prefix);
  std::uint64_t got = std::stoull(r.error().substr(prefix.size()));
  // The exact count is left open: more than the 1048699 bytes expected, fewer than the 4194796
  // served.
  EXPECT_GT(got, kSize);
  EXPECT_LT(got, 4 * kSize);  // it did not read the whole body
  EXPECT_FALSE(fs::exists(partialFile()));
}

TEST_F(DownloadTest, ATotalAboveTheExpectedSizeIsReported) {
  (void)ensure(origin->url("/__fault/long-length" + kPath));
  // The transfer itself fails, but the events sent before that carry the declared total, 1049699,
  // not the expected 1048699.
  auto progress = progressOf(events);
  ASSERT_FALSE(progress.empty());
  for (auto& p : progress) EXPECT_EQ(p.total, kSize + 1000);
}

// The page names the address: it passes the same gate as the page's HTTPS
// commands, and nothing is sent to a refused one.
TEST_F(DownloadTest, AddressesPassTheHostAllowList) {
  // The same server under its numeric address: the list goes by the name written in the URL, not
  // by where it leads.
  std::string byAddress = origin->url(kPath);
  byAddress.replace(byAddress.find("localhost"), 9, "127.0.0.1");
  struct Case {
    std::string url;
    std::string error;
  } cases[] = {
      {byAddress, "NNUE download request failed: host not allowed: 127.0.0.1"},
      {"https://nets.example" + kPath + "?from=page", "NNUE download request failed: host not allowed: nets.example"},
      {"https://[::1]:1" + kPath, "NNUE download request failed: host not allowed: [::1]"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto r = ensure(c.url);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.error);
  }
  EXPECT_TRUE(origin->requestedPaths().empty());
  // Without the test authority the local origin's own name is refused too.
  auto strict = policy();
  // The URL and the download policy are those of the passing tests and only the list differs, so
  // the refusal comes from the list.
  strict.allow = cdn::allowListFor(origin->url(""), false);
  auto r = pikafish::ensureNnue({{}, data.path(), &events}, origin->url(kPath), kSize, strict);
  EXPECT_EQ(r.ok() ? "" : r.error(), "NNUE download request failed: host not allowed: localhost");
  EXPECT_TRUE(origin->requestedPaths().empty());
}

TEST_F(DownloadTest, LoopbackNeedsTheTestAuthority) {
  // Here the list admits the origin, and the plain download policy does the refusing; its message
  // differs from that of the list.
  cdn::GatedDownloadPolicy plain{DownloadPolicy{}, cdn::allowListFor(origin->url(""), true)};
  auto r = pikafish::ensureNnue({{}, data.path(), &events}, origin->url(kPath), kSize, plain);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "NNUE download request failed: loopback hosts are not allowed: " + origin->url(kPath));
  EXPECT_TRUE(origin->requestedPaths().empty());
}

TEST_F(DownloadTest, OverlappingCallsShareOneDownload) {
  // The slots start as errors, so a thread that left its slot untouched would fail the check
  // below.
  std::vector<Result<std::string>> results(3, Error{""});
  std::vector<std::thread> threads;
  // `slot` is a reference, so each thread captures its own element and no two write to the same
  // result.
  for (auto& slot : results) threads.emplace_back([&] { slot = ensure(origin->url(kPath)); });
  for (auto& t : threads) t.join();
  for (auto& r : results) {
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, finalFile().string());
  }
  EXPECT_EQ(fs::file_size(finalFile()), kSize);
  // One thread downloads while the others wait for the lock; they then find a file of the full
  // size and send nothing.
  EXPECT_EQ(origin->requestedPaths().size(), 1u);
}

TEST_F(DownloadTest, UnknownDataFolderIsTheResolversText) {
  // The error in place of a folder must come back unchanged, with no prefix of the download.
  auto r = pikafish::ensureNnue({{}, Error{"unknown path"}, &events}, origin->url(kPath), kSize, policy());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "unknown path");
}

}  // namespace
}  // namespace corvessa

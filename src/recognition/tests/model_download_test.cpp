// The models' download against the project's local HTTPS origin, serving
// stand-ins padded to the real files' sizes.
#include <gtest/gtest.h>

#include <fstream>

#include "test_support/local_origin.hpp"
#include "recognition/models.hpp"
#include "test_support/command_harness.hpp"

namespace corvessa::recognition {
namespace {

using corvessa::testing::LocalOrigin;
using corvessa::testing::RecordingEvents;
using corvessa::testing::TempDir;

// Runs `ensureModels` against a local HTTPS server and checks the files on disk, the progress
// events, the error text and the paths the server was asked for. One server, started by the
// `ModelDownload` fixture, serves all of its tests from a folder of links to the padded files plus
// a layout file that is one byte short. Each test gets its own data folder and event recorder.
// Failures are chosen by a prefix in the address, such as `/__fault/404`, which `sources` puts in
// front of a model's path. The last test needs no server and looks at the policy taken from the
// environment.
const fs::path kPadded = fs::path(CORVESSA_STANDINS_DIR) / "origin" / "xiangqi-recognition";
const std::string kPosePath = "/xiangqi-recognition/4_v6-0301.onnx";
const std::string kLayoutPath = "/xiangqi-recognition/nano_v3-0319.onnx";
const std::string kShortLayoutPath = "/short/nano_v3-0319.onnx";

struct Progress {
  // Both numbers cover the two models together: `bytesWritten` keeps counting from the pose file
  // into the layout file, and `total` is the sum of their sizes.
  std::uint64_t bytesWritten, total;
  std::string file;
};

std::vector<Progress> progressOf(const RecordingEvents& events) {
  std::vector<Progress> out;
  for (auto& [name, payload] : events.sent()) {
    if (name != "recognition:model-progress") continue;
    // Order is checked on the raw text, because the lookups by key below would succeed in whatever
    // order the keys came.
    EXPECT_EQ(payload.rfind("{\"bytesWritten\":", 0), 0u) << payload;  // keys in their order
    auto j = Json::parse(payload);
    out.push_back({j["bytesWritten"], j["total"], j["file"]});
  }
  return out;
}

void writeFile(const fs::path& p, std::uint64_t size, char fill) { corvessa::testing::writeFilledFile(p, size, fill); }

class ModelDownload : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    site = new TempDir();
    fs::path tree = site->path() / "tree";
    fs::create_directories(tree / "xiangqi-recognition");
    // The leading slash has to go: joining a path with an absolute one discards the left side, and
    // the link would land outside the tree.
    fs::create_symlink(kPadded / "4_v6-0301.onnx", tree / kPosePath.substr(1));
    fs::create_symlink(kPadded / "nano_v3-0319.onnx", tree / kLayoutPath.substr(1));
    // One byte less than expected is the smallest shortfall a size check has to notice.
    writeFile(tree / kShortLayoutPath.substr(1), kLayoutSize - 1, 's');
    origin = new LocalOrigin(tree);
  }
  static void TearDownTestSuite() {
    // The server goes first, as it serves files out of the folder that `site` owns.
    delete origin;
    delete site;
  }
  // The server and its log outlive each test, so without this the requests of an earlier test
  // would show up in `requestedPaths`.
  void SetUp() override { origin->clearLog(); }

  // The local origin's host is on the list only with the test authority, as in a test build.
  ModelDownloadPolicy policy() const { return {origin->policy(), cdn::allowListFor(origin->url(""), true)}; }
  // With no arguments all four addresses work. A prefix spoils just the address it is given for,
  // and the sizes stay the real ones.
  ModelSources sources(const std::string& posePrefix = "", const std::string& layoutPrefix = "",
                       const std::string& poseFallback = "", const std::string& layoutFallback = "") const {
    return ModelSources{
        origin->url(posePrefix + kPosePath),     origin->url(poseFallback + kPosePath),     kPoseSize,
        origin->url(layoutPrefix + kLayoutPath), origin->url(layoutFallback + kLayoutPath), kLayoutSize};
  }
  // Uses the fixture's own data folder. Tests that download several times call `ensureModels` with
  // a fresh folder instead, since models completed in one round would be accepted as present in
  // the next.
  Result<EnsuredModelPaths> ensure(const ModelSources& s) { return ensureModels(data.path(), s, &events, policy()); }
  fs::path model(const char* name) const { return data.path() / "xiangqi-recognition" / name; }

  static TempDir* site;
  static LocalOrigin* origin;
  TempDir data;
  RecordingEvents events;
};

TempDir* ModelDownload::site = nullptr;
LocalOrigin* ModelDownload::origin = nullptr;

TEST_F(ModelDownload, BothFilesArriveWithThrottledProgress) {
  auto r = ensure(sources());
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->posePath, model(kPoseFileName).string());
  EXPECT_EQ(r->layoutPath, model(kLayoutFileName).string());
  EXPECT_EQ(fs::file_size(r->posePath), kPoseSize);
  EXPECT_EQ(fs::file_size(r->layoutPath), kLayoutSize);
  EXPECT_FALSE(fs::exists(r->layoutPath + ".partial"));
  auto progress = progressOf(events);
  ASSERT_GE(progress.size(), 2u);
  std::uint64_t last = 0;
  for (const auto& p : progress) {
    EXPECT_EQ(p.total, kPoseSize + kLayoutSize);
    // `last` starts at 0, so this also rules out a report sent before anything was written.
    EXPECT_GT(p.bytesWritten, last);
    // The report that reaches exactly `kPoseSize` still belongs to the pose file; the first byte
    // beyond it belongs to the layout.
    EXPECT_EQ(p.file, p.bytesWritten <= kPoseSize ? "pose" : "layout");
    last = p.bytesWritten;
  }
  EXPECT_EQ(progress.back().bytesWritten, kPoseSize + kLayoutSize);
  // One report for each full step, with room for two more, since a report such as the final one
  // need not fall on a step.
  EXPECT_LE(progress.size(), (kPoseSize + kLayoutSize) / kModelProgressStep + 2);
}

TEST_F(ModelDownload, PresentFilesOfTheRightSizeNeedNoRequest) {
  // Their content is not checked.
  writeFile(model(kPoseFileName), kPoseSize, 'p');
  writeFile(model(kLayoutFileName), kLayoutSize, 'l');
  auto r = ensure(sources());
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_TRUE(progressOf(events).empty());
  EXPECT_TRUE(origin->requestedPaths().empty());
}

// A download that was killed left its partial files behind; the next call
// removes them, also when the models themselves are complete.
TEST_F(ModelDownload, PartialFilesOfAKilledDownloadGo) {
  writeFile(model(kPoseFileName), kPoseSize, 'p');
  writeFile(model(kLayoutFileName), kLayoutSize, 'l');
  // The partial file sits beside the model under the same name with `.partial` added. As both
  // models are complete, no download takes place that could have replaced or renamed it.
  for (const char* name : {kPoseFileName, kLayoutFileName}) writeFile(model(name).string() + ".partial", 4096, 'k');
  auto r = ensure(sources());
  ASSERT_TRUE(r.ok()) << r.error();
  for (const char* name : {kPoseFileName, kLayoutFileName}) EXPECT_FALSE(fs::exists(model(name).string() + ".partial"));
}

TEST_F(ModelDownload, WithThePoseFilePresentOnlyTheLayoutIsFetched) {
  writeFile(model(kPoseFileName), kPoseSize, 'p');
  writeFile(model(kLayoutFileName), 100, 'l');  // another size: fetched again
  auto r = ensure(sources());
  ASSERT_TRUE(r.ok()) << r.error();
  // The comparison covers the whole log, so a request for the pose file or a second one for the
  // layout would fail it.
  EXPECT_EQ(origin->requestedPaths(), std::vector<std::string>{kLayoutPath});
  auto progress = progressOf(events);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front().file, "layout");
  // The pose file already on disk counts as written, so the first layout report starts from its
  // size and adds at least one step.
  EXPECT_GE(progress.front().bytesWritten, kPoseSize + kModelProgressStep);
  EXPECT_EQ(progress.front().total, kPoseSize + kLayoutSize);
}

TEST_F(ModelDownload, APrimaryThatFailsFallsBackQuietly) {
  for (const std::string fault : {"/__fault/404", "/__fault/cut", "/__fault/redirect-foreign"}) {
    SCOPED_TRACE(fault);
    // A fresh folder for each fault; otherwise the second and third would find finished models and
    // send no request.
    TempDir home;
    auto r = ensureModels(home.path(), sources(fault, fault), &events, policy());
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(fs::file_size(r->layoutPath), kLayoutSize);
  }
  // A primary answer of the wrong size, too.
  ModelSources s = sources();
  // This answer arrives without an HTTP error, so only its length, one byte short, can send the
  // download to the fallback.
  s.layoutUrl = origin->url(kShortLayoutPath);
  auto r = ensure(s);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(fs::file_size(r->layoutPath), kLayoutSize);
}

TEST_F(ModelDownload, FallbackFailuresAreReported) {
  const std::string f404 = "/__fault/404";
  // In the last case the pose addresses serve the layout file, whose size does not match. The run
  // ends there with the pose error, which is why the layout addresses can stay empty.
  struct Case {
    const char* name;
    ModelSources sources;
    std::string error;
    // All five cases expect false: a failed run leaves no partial layout file behind.
    bool layoutPartialLeft;
  } cases[] = {
      {"404 on both", sources(f404, f404, f404, f404),
       "model HTTP error: HTTP status client error (404 Not Found) for url (" + origin->url(f404 + kPosePath) + ")",
       false},
      {"foreign redirect", sources(f404, "", "/__fault/redirect-foreign", ""),
       "model download failed: redirect refused: host not allowed: content.invalid", false},
      {"one byte short",
       ModelSources{origin->url(kPosePath), origin->url(kPosePath), kPoseSize, origin->url(kShortLayoutPath),
                    origin->url(kShortLayoutPath), kLayoutSize},
       "Downloaded layout size 31101355 \xE2\x89\xA0 31101356", false},
      {"stall", sources("", "/__fault/stall", "", "/__fault/stall"), "", false},
      {"too large", ModelSources{origin->url(kLayoutPath), origin->url(kLayoutPath), kPoseSize, "", "", kLayoutSize},
       "Downloaded pose size ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home;
    auto r = ensureModels(home.path(), c.sources, &events, policy());
    ASSERT_FALSE(r.ok());
    // Only the beginning is compared, so a case can leave out a part that varies. The empty text
    // of the stall case matches any message, and there the failure itself is what counts.
    EXPECT_EQ(r.error().substr(0, c.error.size()), c.error) << r.error();
    fs::path folder = home.path() / "xiangqi-recognition";
    EXPECT_FALSE(fs::exists(folder / kLayoutFileName));
    EXPECT_EQ(fs::exists(folder / (std::string(kLayoutFileName) + ".partial")), c.layoutPartialLeft);
  }
}

// The page names the addresses, so both pass the host allow-list of its HTTPS
// commands before any request: a refused primary falls back without a word, a
// refused fallback is reported, and nothing is sent to a refused address.
TEST_F(ModelDownload, AddressesPassTheHostAllowList) {
  const std::string local = origin->url(kPosePath);
  std::string byAddress = local;
  // Same server and port, with only the host spelled differently, which shows that the list goes
  // by the name in the address and not by where it leads. The 9 is the length of "localhost".
  byAddress.replace(byAddress.find("localhost"), 9, "127.0.0.1");
  const std::string f404 = origin->url("/__fault/404" + kPosePath);
  struct Case {
    const char* name;
    std::string primary, fallback;
    std::string error;  // empty: the pose file arrives
    // Pose requests in order: a refused address leaves no entry, while a primary that answers 404
    // does.
    std::vector<std::string> requested;
  } cases[] = {
      {"refused primary, local fallback", "https://models.example/4_v6-0301.onnx", local, "", {kPosePath}},
      {"local primary", local, "https://models.example/4_v6-0301.onnx", "", {kPosePath}},
      {"refused fallback",
       f404,
       "https://models.example/4_v6-0301.onnx",
       "model download failed: host not allowed: models.example",
       {"/__fault/404" + kPosePath}},
      {"fallback by address",
       f404,
       byAddress,
       "model download failed: host not allowed: 127.0.0.1",
       {"/__fault/404" + kPosePath}},
      {"fallback over http",
       f404,
       "http://localhost/4_v6-0301.onnx",
       "model download failed: only https is allowed",
       {"/__fault/404" + kPosePath}},
      {"fallback not a URL", f404, "https://", "model download failed: bad url: ", {"/__fault/404" + kPosePath}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    origin->clearLog();
    TempDir home;
    // The layout addresses stay good, so whatever goes wrong comes from the pose addresses.
    ModelSources s = sources();
    s.poseUrl = c.primary;
    s.poseFallbackUrl = c.fallback;
    auto r = ensureModels(home.path(), s, &events, policy());
    std::vector<std::string> posePaths;
    for (const auto& p : origin->requestedPaths()) {
      // Cases that succeed fetch the layout as well; those requests are left out of the
      // comparison.
      if (p.find("4_v6-0301.onnx") != std::string::npos) posePaths.push_back(p);
    }
    EXPECT_EQ(posePaths, c.requested);
    if (c.error.empty()) {
      ASSERT_TRUE(r.ok()) << r.error();
      EXPECT_EQ(fs::file_size(r->posePath), kPoseSize);
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().substr(0, c.error.size()), c.error) << r.error();
      EXPECT_FALSE(fs::exists(home.path() / "xiangqi-recognition" / kPoseFileName));
    }
  }
  // Without the test authority the local origin's own name is refused too.
  TempDir home;
  ModelDownloadPolicy strict = policy();
  // Only the host list changes. The connection settings stay those that worked above, so the
  // refusal can come from nothing else.
  strict.allow = cdn::allowListFor(origin->url(""), false);
  origin->clearLog();
  auto r = ensureModels(home.path(), sources(), &events, strict);
  // If the call succeeded, the empty text fails the comparison without asking a successful result
  // for its error.
  EXPECT_EQ(r.ok() ? "" : r.error(), "model download failed: host not allowed: localhost");
  EXPECT_TRUE(origin->requestedPaths().empty());
}

TEST_F(ModelDownload, SizesOtherThanThisVersionsAreRefused) {
  ModelSources s = sources();
  // The caller passes the sizes along with the addresses, but they must equal the built-in ones.
  // The empty log below shows that this is checked before the first request.
  s.poseSize = 5;
  auto r = ensure(s);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("not the ones this version uses"), std::string::npos);
  EXPECT_TRUE(origin->requestedPaths().empty());
}

}  // namespace
}  // namespace corvessa::recognition

namespace corvessa::recognition {
namespace {

// The models' fallback address is on the model hub: its host is allowed for
// the model download, and the page's HTTPS commands still cannot reach it.
TEST(ModelDownloadPolicyOfThisRun, AllowsTheModelHubForModelsAlone) {
  const ModelDownloadPolicy policy = modelDownloadPolicyFromEnvironment();
  const auto hub = cdn::originHost(compiledModelHubUrl());
  // Stops the test here if the address yields no host, as the lines below dereference it.
  ASSERT_TRUE(hub.has_value());
  EXPECT_TRUE(cdn::isAllowedHost(*hub, policy.allow));
  // Both lists belong to the same network settings, so the differing answers come from the lists:
  // the hub is added for models and is absent from the general one.
  EXPECT_FALSE(cdn::isAllowedHost(*hub, cdn::allowListOfThisRun(policy.network)));
}

}  // namespace
}  // namespace corvessa::recognition

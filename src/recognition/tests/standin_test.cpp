// The whole pipeline on ONNX Runtime with the stand-in models and photos of
// tools/recognition-standins (drawn at build time; photos.json holds what
// each photo shows).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "recognition/pipeline.hpp"

namespace corvessa::recognition {
namespace {

// The build supplies the directory as a string literal, so the tests find the models and photos
// whatever directory they are started from.
const std::string kDir = CORVESSA_STANDINS_DIR;

std::string model(const std::string& name) { return kDir + "/" + name; }

// Binary mode keeps the bytes unchanged on platforms that translate line ends. A file that cannot
// be opened gives an empty result, which then shows up as a failed recognition.
Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Rows become strings so that they compare directly with the JSON arrays, and a mismatch prints as
// readable board rows.
std::vector<std::string> rowsOf(const BoardRecognition& r) {
  std::vector<std::string> rows;
  for (const auto& row : r.layout) rows.emplace_back(row.begin(), row.end());
  return rows;
}

TEST(StandinPhotos, EachPhotoReadsAsDrawn) {
  std::ifstream in(kDir + "/photos.json");
  ASSERT_TRUE(in) << "stand-ins missing in " << kDir;
  Json photos = Json::parse(in);
  // One cache serves all the photos, so the two models are loaded once and reused, as long as
  // their paths stay the same.
  OnnxSessionCache runner;
  for (const auto& photo : photos) {
    const std::string file = photo["file"];
    SCOPED_TRACE(file);
    auto r = recognizeBoard(readFile(kDir + "/" + file), model("pose.onnx"), model("layout.onnx"), runner);
    // For a photo without a readable board, "expect" holds the exact error text, and there is no
    // layout or corner to compare.
    if (photo["expect"] != "board") {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error(), photo["expect"].get<std::string>());
      continue;
    }
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(rowsOf(*r), photo["layout"].get<std::vector<std::string>>());
    // Corners within a few pose bins (the square is 1.25 times the longer
    // side cut into 512 bins): a ring seen in perspective has its centroid
    // a little off its centre.
    const double working = std::min(1600.0, double(std::max(photo["width"].get<int>(), photo["height"].get<int>())));
    const double tolerance = working * 1.25 / 512 * 3;
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(r->corners[k].x, photo["corners"][k]["x"].get<double>(), tolerance) << k;
      EXPECT_NEAR(r->corners[k].y, photo["corners"][k]["y"].get<double>(), tolerance) << k;
    }
    // Red discs are red and black ones dark, as the page's colour check needs.
    for (int row = 0; row < 10; ++row) {
      for (int col = 0; col < 9; ++col) {
        char label = r->layout[row][col];
        // Capital labels are the red pieces and small ones the black. Empty cells match neither
        // range, and 'x' is left out of the darkness check.
        if (label >= 'A' && label <= 'Z') {
          EXPECT_GT(r->cellRedness[row][col], 0.3) << row << "," << col;
        }
        if (label >= 'a' && label <= 'z' && label != 'x') {
          EXPECT_LT(r->cellLuma[row][col], 110) << row << "," << col;
        }
      }
    }
  }
}

// Errors are matched as substrings because the runtime wraps its own wording around the file name.
// The cases share one cache, so each also runs after the failures before it.
TEST(StandinModels, BrokenModelsEndInTheirErrors) {
  const Bytes photo = readFile(kDir + "/square-1024.png");
  struct Case {
    std::string pose, layout, error;
  } cases[] = {
      {"pose-one-output.onnx", "layout.onnx", "malformed pose output: expected 2 outputs, got 1"},
      {"pose.onnx", "layout-short.onnx", "layout logits length 1439 < 1440"},
      {"pose-nan.onnx", "layout.onnx", "no_board"},
      {"pose.onnx", "missing.onnx", "missing.onnx"},  // the runtime's text names the file
      {"pose.onnx", "photos.json", ""},               // not a model at all: the runtime says why
  };
  OnnxSessionCache runner;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pose + " " + c.layout);
    auto r = recognizeBoard(photo, model(c.pose), model(c.layout), runner);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find(c.error), std::string::npos) << r.error();
  }
  // A failure leaves the cache usable.
  EXPECT_TRUE(recognizeBoard(photo, model("pose.onnx"), model("layout.onnx"), runner).ok());
}

TEST(StandinModels, NanScoresAndOutputsInDeclaredOrder) {
  const Bytes photo = readFile(kDir + "/square-1024.png");
  OnnxSessionCache runner;
  auto plain = recognizeBoard(photo, model("pose.onnx"), model("layout.onnx"), runner);
  auto reordered = recognizeBoard(photo, model("pose-reordered.onnx"), model("layout.onnx"), runner);
  ASSERT_TRUE(plain.ok() && reordered.ok());
  for (int k = 0; k < 4; ++k) {
    // The comparison is exact: the same photo goes through both models, and only the order of the
    // outputs should differ. Taking x for y would swap the coordinates and show here.
    EXPECT_EQ(plain->corners[k].x, reordered->corners[k].x);
    EXPECT_EQ(plain->corners[k].y, reordered->corners[k].y);
  }
  // NaN never compares greater than another value, so the first class, '.', stays chosen and
  // recognition still succeeds. JSON has no NaN, so the scores can only reach the page as null.
  auto nan = recognizeBoard(photo, model("pose.onnx"), model("layout-nan.onnx"), runner);
  ASSERT_TRUE(nan.ok()) << nan.error();
  // As the page receives it.
  Json j = Json::parse(boardRecognitionJson(*nan).dump());
  EXPECT_TRUE(j["scores"][0][0].is_null());
  EXPECT_TRUE(j["scores"][9][8].is_null());
  EXPECT_EQ(j["layout"][0][0], ".");
}

TEST(StandinModels, AnotherPosePathRebuildsOnlyThePoseSlot) {
  const Bytes photo = readFile(kDir + "/square-1024.png");
  OnnxSessionCache runner;
  struct Step {
    const char* pose;
    // The counts are running totals. The first call makes both sessions, and each change of pose
    // path adds one. Going back to "pose.onnx" costs another because the slot keeps only the
    // latest model; the repeat at the end adds none, and the layout session is never remade.
    int sessions;
  } steps[] = {{"pose.onnx", 2}, {"pose-reordered.onnx", 3}, {"pose.onnx", 4}, {"pose.onnx", 4}};
  for (const auto& s : steps) {
    ASSERT_TRUE(recognizeBoard(photo, model(s.pose), model("layout.onnx"), runner).ok());
    EXPECT_EQ(runner.sessionsCreated(), s.sessions) << s.pose;
  }
}

// Even and odd threads ask for different pose models through the same slot, so one thread can
// replace a session while another is still using it. Three rounds in each of four threads make
// such overlaps likely.
TEST(StandinModels, OverlappingRecognitionsWithTwoPoseModelsBothRead) {
  const Bytes photo = readFile(kDir + "/trapezoid-1024.png");
  OnnxSessionCache runner;
  // The vector has its full size before any thread starts, and each thread writes only its own
  // element, so no lock is needed.
  std::vector<std::string> errors(4);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    // The index is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&, i] {
      const char* pose = i % 2 ? "pose-reordered.onnx" : "pose.onnx";
      for (int n = 0; n < 3; ++n) {
        auto r = recognizeBoard(photo, model(pose), model("layout.onnx"), runner);
        if (!r.ok()) {
          errors[i] = r.error();
        } else if (r->layout[0][2] != 'b') {
          errors[i] = "misread";
        }
      }
    });
  }
  // All threads are joined before the errors are read; this also makes their writes visible here,
  // and destroying an unjoined thread would end the program.
  for (auto& t : threads) t.join();
  for (const auto& e : errors) EXPECT_EQ(e, "");
}

}  // namespace
}  // namespace corvessa::recognition

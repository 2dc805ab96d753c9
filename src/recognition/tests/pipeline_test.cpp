// The pipeline's reading of model outputs and its answer, with made-up
// outputs in place of the models.
#include <gtest/gtest.h>

#include <cmath>

#include "fake_models.hpp"
#include "recognition/decode.hpp"
#include "recognition/pipeline.hpp"

namespace corvessa::recognition {
namespace {

using testing::bmpBytes;
using testing::FakeRunner;
using testing::layoutOutputs;
using testing::poseOutputs;

// A bin converts as bin / 512 × 256, so bin 256 gives 128 and bin 100 gives 50. Bins 0 and 511 are
// both used, on different axes, so an error at either end of a run shows.
TEST(ReadCorners, BinsArePoseImageHalfPixels) {
  // Bin 0 lies at 0 and bin 511 at 255.5, whatever the run length.
  auto c = readCorners(poseOutputs({0, 511, 1, 256}, {511, 0, 2, 100}));
  ASSERT_TRUE(c.ok());
  EXPECT_DOUBLE_EQ(c->points[0].x, 0);
  EXPECT_DOUBLE_EQ(c->points[1].x, 255.5);
  EXPECT_DOUBLE_EQ(c->points[2].x, 0.5);
  EXPECT_DOUBLE_EQ(c->points[3].x, 128);
  EXPECT_DOUBLE_EQ(c->points[0].y, 255.5);
  EXPECT_DOUBLE_EQ(c->points[3].y, 50);
  // 2,048 values give 512 per keypoint; 2,050 still 512, the rest ignored.
  auto longer = poseOutputs({5, 5, 5, 5}, {5, 5, 5, 5});
  // The two added values are higher than the peaks. If they counted towards the last keypoint's
  // run, its maximum would move out to bin 512 and x would no longer be 2.5. Integer division,
  // 2050 / 4 = 512, leaves them out.
  longer[0].values.resize(2050, 9.0f);
  auto l = readCorners(longer);
  ASSERT_TRUE(l.ok());
  EXPECT_DOUBLE_EQ(l->points[3].x, 2.5);
  // A short run still divides by 512.
  auto shortRuns = readCorners(poseOutputs({3, 3, 3, 3}, {1, 1, 1, 1}, 1.0f, 4));
  ASSERT_TRUE(shortRuns.ok());
  EXPECT_DOUBLE_EQ(shortRuns->points[0].x, 3 / 512.0 * 256);
}

TEST(ReadCorners, TiesGoToTheLowerIndex) {
  auto outputs = poseOutputs({10, 10, 10, 10}, {7, 7, 7, 7});
  // Index 20 lies in keypoint 0's run, after its peak at bin 10, so x stays 10 / 2 = 5. The value
  // set next is bin 3 of keypoint 1, ahead of its peak at bin 7, so y becomes 3 / 2 = 1.5.
  outputs[0].values[20] = 1.0f;       // equal, later: does not win
  outputs[1].values[512 + 3] = 1.0f;  // equal, earlier in keypoint 1's run: wins
  auto c = readCorners(outputs);
  ASSERT_TRUE(c.ok());
  EXPECT_DOUBLE_EQ(c->points[0].x, 5);
  EXPECT_DOUBLE_EQ(c->points[1].y, 1.5);
}

// Keypoint 2 carries the case's peaks while the other three keep a product of 1, so the smallest
// product, which is the confidence, is keypoint 2's. Its peak is at bin 3 on both axes, hence the
// index 512 * 2 + 3.
TEST(ReadCorners, ConfidenceIsTheWeakestProductOfClampedPeaks) {
  struct Case {
    float xPeak, yPeak, confidence;
  } cases[] = {
      {1.0f, 0.5f, 0.5f},
      {0.05f, 1.0f, 0.05f},
      {-1.0f, -1.0f, 0.0f},  // two negative peaks are no corner
      {NAN, 1.0f, 0.0f},
  };
  for (const auto& c : cases) {
    auto outputs = poseOutputs({1, 2, 3, 4}, {1, 2, 3, 4});
    // The background drops to −2, below each numeric peak in the table, so that a peak of 0.05
    // still stands out as the maximum of its run.
    for (auto& v : outputs[0].values) v = v > 0 ? 1.0f : -2.0f;
    for (auto& v : outputs[1].values) v = v > 0 ? 1.0f : -2.0f;
    outputs[0].values[512 * 2 + 3] = c.xPeak;
    outputs[1].values[512 * 2 + 3] = c.yPeak;
    // A negative or NaN peak fills the whole run. NaN loses every comparison, so a single one
    // among ordinary values could be passed over; filled this way, whichever bin is picked holds
    // the case's value.
    if (c.xPeak < 0 || std::isnan(c.xPeak)) {
      for (int i = 0; i < 512; ++i) outputs[0].values[512 * 2 + i] = c.xPeak;
    }
    if (c.yPeak < 0) {
      for (int i = 0; i < 512; ++i) outputs[1].values[512 * 2 + i] = c.yPeak;
    }
    auto r = readCorners(outputs);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->confidence, c.confidence) << c.xPeak << " " << c.yPeak;
  }
}

// Each set breaks a different condition: one output instead of two, three x values for four
// keypoints (3 / 4 = 0 per run, so no bin to pick), no y values, and no outputs at all. The answer
// has to be an error result, since there is no valid corner to return.
TEST(ReadCorners, MalformedOutputsAreRefused) {
  auto one = poseOutputs({0, 0, 0, 0}, {0, 0, 0, 0});
  one.pop_back();
  auto fewX = poseOutputs({0, 0, 0, 0}, {0, 0, 0, 0});
  fewX[0].values.resize(3);
  auto fewY = poseOutputs({0, 0, 0, 0}, {0, 0, 0, 0});
  fewY[1].values.clear();
  for (const auto& outputs : {one, fewX, fewY, std::vector<ModelOutput>{}}) {
    auto r = readCorners(outputs);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("malformed pose output"), std::string::npos) << r.error();
  }
}

TEST(ReadCells, LabelsScoresTiesAndLength) {
  // The logits hold 10 rows × 9 columns × 16 classes = 1,440 values. The winning class runs
  // through all 16 as the cells advance: cell (0,2) gets 2, and cell (1,6) gets (9 + 6) % 16 = 15.
  // A mix-up of rows and columns would change the labels.
  auto outputs = layoutOutputs([](int r, int c) { return (r * 9 + c) % 16; }, 0.75f);
  auto cells = readCells(outputs);
  ASSERT_TRUE(cells.ok());
  EXPECT_EQ(cells->labels[0][0], '.');
  EXPECT_EQ(cells->labels[0][2], 'K');
  EXPECT_EQ(cells->labels[1][6], 'p');  // index 15
  EXPECT_DOUBLE_EQ(cells->scores[9][8], 0.75);

  auto tie = layoutOutputs([](int, int) { return 9; }, 0.5f);
  tie[0].values[4] = 0.5f;  // cell (0,0): class 4 equals class 9, lower wins
  EXPECT_EQ(readCells(tie)->labels[0][0], 'B');

  struct Case {
    std::size_t length;
    std::string error;
  } cases[] = {
      {1439, "layout logits length 1439 < 1440"}, {1440, ""}, {2000, ""}, {0, "layout logits length 0 < 1440"}};
  for (const auto& c : cases) {
    auto r = readCells(layoutOutputs([](int, int) { return 1; }, 1.0f, c.length));
    EXPECT_EQ(r.ok() ? "" : r.error(), c.error) << c.length;
  }
  // A missing output is reported as one of length 0, with the same text as an empty one, so
  // callers have a single error to handle.
  auto none = readCells(std::vector<ModelOutput>{});
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), "layout logits length 0 < 1440");
}

class RecognizeBoardTest : public ::testing::Test {
 protected:
  // A plain grey picture; the fake models decide what is seen in it.
  static Bytes picture(int w, int h) {
    RgbImage img(w, h);
    std::fill(img.pixels.begin(), img.pixels.end(), 128);
    return bmpBytes(img);
  }
  // GoogleTest builds a new fixture for each test, so answers and recorded calls start empty. The
  // tests that loop over cases make their own runner inside the loop for the same reason.
  FakeRunner runner;
};

// The square's side is 1.25 × 1600 = 2000, centred on the working image, and 2000 / 256 gives the
// scale. Keypoint 0, at bins 100 and 120, is pose pixel (50, 60) and ends at (190.625, 68.75).
// Leaving out the offset or the scale would shift the corners far beyond the 1e-9 tolerance.
TEST_F(RecognizeBoardTest, CornersComeBackInWorkingImagePixels) {
  // 4000 × 3000 works at 1600 × 1200: side 2000, so a pose pixel is 7.8125
  // working pixels and the square starts at (−200, −400).
  runner.answers.emplace("pose", poseOutputs({100, 400, 100, 400}, {120, 120, 380, 380}));
  runner.answers.emplace("layout", layoutOutputs([](int r, int) { return r == 0 ? 13 : 0; }));
  auto r = recognizeBoard(picture(4000, 3000), "p", "l", runner);
  ASSERT_TRUE(r.ok()) << r.error();
  struct Expect {
    double x, y;
  } expect[] = {{-200 + 50 * 7.8125, -400 + 60 * 7.8125},
                {-200 + 200 * 7.8125, -400 + 60 * 7.8125},
                {-200 + 50 * 7.8125, -400 + 190 * 7.8125},
                {-200 + 200 * 7.8125, -400 + 190 * 7.8125}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(r->corners[k].x, expect[k].x, 1e-9) << k;
    EXPECT_NEAR(r->corners[k].y, expect[k].y, 1e-9) << k;
  }
  EXPECT_EQ(r->layout[0][4], 'r');
  EXPECT_EQ(r->layout[1][4], '.');
  // The board's corners all lie inside the working image, so a cell near its middle samples only
  // the grey of 128.
  EXPECT_NEAR(r->cellLuma[5][5], 128, 1e-9);
  // The order is part of the check: the layout model's input is cut out using the corners, so the
  // pose model has to run first. The shapes are batch, channels, height, width, which makes the
  // straightened board taller than it is wide.
  ASSERT_EQ(runner.calls.size(), 2u);
  EXPECT_EQ(runner.calls[0], (std::pair<std::string, std::vector<std::int64_t>>{"pose", {1, 3, 256, 256}}));
  EXPECT_EQ(runner.calls[1], (std::pair<std::string, std::vector<std::int64_t>>{"layout", {1, 3, 315, 280}}));
}

// Each failing case differs from the good first one in one respect, so its error can only come
// from that stage. The peak of 0.2 applies to both axes and gives 0.2 × 0.2 = 0.04, under the
// threshold although either peak alone would pass. Four equal corners span no area, so no
// perspective mapping can be solved from them.
TEST_F(RecognizeBoardTest, FailuresEndTheCallWithTheirText) {
  auto board = poseOutputs({100, 400, 100, 400}, {120, 120, 380, 380});
  auto cells = layoutOutputs([](int, int) { return 0; });
  struct Case {
    const char* name;
    Bytes image;
    Result<std::vector<ModelOutput>> pose, layout;
    std::string error;
  } cases[] = {
      {"a board", picture(64, 48), board, cells, ""},
      {"below threshold", picture(64, 48), poseOutputs({100, 400, 100, 400}, {120, 120, 380, 380}, 0.2f), cells,
       "no_board"},
      {"corners on one point", picture(64, 48), poseOutputs({9, 9, 9, 9}, {9, 9, 9, 9}), cells, "singular"},
      {"pose model fails", picture(64, 48), Error{"Load model from x failed"}, cells, "Load model from x failed"},
      {"short layout", picture(64, 48), board, layoutOutputs([](int, int) { return 0; }, 1, 1439),
       "layout logits length 1439 < 1440"},
      {"not an image", Bytes{'h', 'e', 'l', 'l', 'o'}, board, cells,
       "image_unreadable: the image format could not be determined"},
      {"one pixel wide", picture(1, 2000), board, cells,
       "image_unreadable: an image needs at least 2 pixels on each side"},
  };
  for (auto& c : cases) {
    FakeRunner fake;
    fake.answers.emplace("pose", c.pose);
    fake.answers.emplace("layout", c.layout);
    auto r = recognizeBoard(c.image, "p", "l", fake);
    EXPECT_EQ(r.ok() ? "" : r.error(), c.error) << c.name;
  }
}

TEST_F(RecognizeBoardTest, ThresholdIsTheSinglePrecisionFiveHundredths) {
  // x peak 0.05f times y peak 1 is exactly 0.05f: passes; one step less fails.
  for (auto [peak, ok] : {std::pair{0.05f, true}, std::pair{std::nextafter(0.05f, 0.0f), false}}) {
    auto outputs = poseOutputs({100, 400, 100, 400}, {120, 120, 380, 380});
    // These are the bins where poseOutputs put the x peaks, 100 for even keypoints and 400 for odd
    // ones, so the peaks are lowered without moving a corner.
    for (int k = 0; k < 4; ++k) outputs[0].values[k * 512 + (k % 2 ? 400 : 100)] = peak;
    FakeRunner fake;
    fake.answers.emplace("pose", outputs);
    fake.answers.emplace("layout", layoutOutputs([](int, int) { return 0; }));
    auto r = recognizeBoard(picture(64, 48), "p", "l", fake);
    EXPECT_EQ(r.ok(), ok) << peak;
    if (!r.ok()) {
      EXPECT_EQ(r.error(), "no_board");
    }
  }
}

TEST(BoardRecognitionJson, KeysInOrderAndNonFiniteAsNull) {
  BoardRecognition r;
  for (auto& row : r.layout) row.fill('.');
  r.scores[0][0] = NAN;
  r.scores[0][1] = INFINITY;
  r.scores[0][2] = 0.1f;  // a float widened: its shortest double form
  r.cellRedness[9][8] = 1;
  r.corners[0] = {1.5, -2};
  std::string text = boardRecognitionJson(r).dump();
  const char* keys[] = {"\"layout\"",           "\"scores\"",   "\"corners\"",
                        "\"processingTimeMs\"", "\"cellLuma\"", "\"cellRedness\""};
  // Starting from 0 works for the first key too, since the opening brace puts it at position 1 or
  // later. Each later key must then be found beyond the one before.
  std::size_t last = 0;
  for (const char* k : keys) {
    auto at = text.find(k);
    ASSERT_NE(at, std::string::npos) << k;
    EXPECT_GT(at, last) << k;
    last = at;
  }
  EXPECT_NE(text.find("\"scores\":[[null,null,0.10000000149011612,0.0"), std::string::npos) << text;
  EXPECT_NE(text.find("\"corners\":[{\"x\":1.5,\"y\":-2.0}"), std::string::npos) << text;
}

TEST(DecodeImage, FormatsAreToldByContent) {
  RgbImage img(3, 2);
  // The marked pixel is in the last column of the last row, so swapped axes or rows read in the
  // wrong order would lose it.
  img.at(2, 1)[0] = 77;
  auto bmp = decodeImage(bmpBytes(img));
  ASSERT_TRUE(bmp.ok()) << bmp.error();
  EXPECT_EQ(bmp->width, 3);
  EXPECT_EQ(bmp->at(2, 1)[0], 77);
  // The bytes carry a PNG signature but no picture after it. Recognising the format is not enough;
  // the decoder must still report failure.
  EXPECT_FALSE(decodeImage(Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0}).ok());
  // A header that claims a giant picture is refused before decoding.
  Bytes huge = bmpBytes(img);
  std::uint32_t side = 20000;
  // A BMP header keeps width at byte 18 and height at byte 22. Only these change, so the file
  // claims 400 million pixels while holding six, and the refusal has to rest on the claimed size.
  std::memcpy(&huge[18], &side, 4);
  std::memcpy(&huge[22], &side, 4);
  auto refused = decodeImage(huge);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("larger than allowed"), std::string::npos) << refused.error();
}

}  // namespace
}  // namespace corvessa::recognition

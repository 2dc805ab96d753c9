// Pixel stages and geometry of the recognition pipeline, checked against
// hand-computed values.
#include <gtest/gtest.h>

#include <cmath>

#include "recognition/geometry.hpp"
#include "recognition/image_ops.hpp"
#include "recognition/pipeline.hpp"

namespace corvessa::recognition {
namespace {

RgbImage filled(int w, int h, Rgb colour) {
  RgbImage img(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) std::copy(colour.begin(), colour.end(), img.at(x, y));
  }
  return img;
}

TEST(WorkingSize, ScalesOnlyPast1600OnTheLongerSide) {
  struct Case {
    int w, h, ew, eh;
  } cases[] = {
      {1600, 1200, 1600, 1200},                                                // used unchanged
      {1601, 1200, 1600, 1199},                                                // 1200·1600/1601 = 1199.25
      {4000, 3000, 1600, 1200}, {1200, 1601, 1199, 1600}, {3201, 1, 1600, 1},  // never below one pixel
      {640, 480, 640, 480},
  };
  for (const auto& c : cases) {
    auto [w, h] = workingSize(c.w, c.h);
    EXPECT_EQ(w, c.ew) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.eh) << c.w << "x" << c.h;
  }
}

TEST(WorkingImage, RefusesAnImageTooThinToSample) {
  for (auto [w, h] : {std::pair{1, 2000}, std::pair{2000, 1}, std::pair{1, 1}}) {
    auto r = workingImage(RgbImage(w, h));
    ASSERT_FALSE(r.ok()) << w << "x" << h;
    EXPECT_EQ(r.error().rfind("image_unreadable: ", 0), 0u);
  }
  auto big = workingImage(filled(4000, 3000, {9, 9, 9}));
  ASSERT_TRUE(big.ok());
  EXPECT_EQ(big->width, 1600);
  EXPECT_EQ(big->height, 1200);
}

TEST(SampleBilinear, LastRowAndColumnAndOutsideAreBlack) {
  RgbImage img = filled(4, 3, {200, 100, 50});
  struct Case {
    double x, y;
    bool black;
  } cases[] = {
      {0, 0, false},     {2.99, 1.99, false}, {-0.001, 1, true},
      {1, -0.001, true}, {3, 1, true},  // x = w − 1: the last column counts as outside
      {1, 2, true},                     // y = h − 1
      {NAN, 1, true},
  };
  for (const auto& c : cases) {
    Rgb p = sampleBilinear(img, c.x, c.y);
    EXPECT_EQ(p == Rgb({0, 0, 0}), c.black) << c.x << "," << c.y;
  }
}

TEST(SampleBilinear, InterpolatesAndRoundsHalvesAwayFromZero) {
  RgbImage img(3, 3);
  // p00 = 2, p10 = 3, p01 = 4, p11 = 7 in the red channel.
  img.at(0, 0)[0] = 2, img.at(1, 0)[0] = 3, img.at(0, 1)[0] = 4, img.at(1, 1)[0] = 7;
  struct Case {
    double x, y;
    int red;
  } cases[] = {
      {0, 0, 2},     {0.5, 0, 3},  // 2.5 rounds up
      {0, 0.5, 3},                 // 3
      {0.5, 0.5, 4},               // top 2.5, bottom 5.5: 4
      {0.25, 0, 2},                // 2.25
      {0.75, 1, 6},                // top 6.25, the row below is black but fy = 0
      {0.5, 2, 0},                 // y = h − 1, the last row: black
  };
  for (const auto& c : cases) EXPECT_EQ(sampleBilinear(img, c.x, c.y)[0], c.red) << c.x << "," << c.y;
}

TEST(ResizeBilinear, NeverSamplesBlackAtTheEdges) {
  RgbImage img = filled(2, 2, {200, 201, 202});
  for (auto [w, h] : {std::pair{5, 5}, std::pair{1, 1}, std::pair{2, 7}}) {
    RgbImage out = resizeBilinear(img, w, h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) EXPECT_EQ(out.at(x, y)[0], 200) << w << "x" << h << " at " << x << "," << y;
    }
  }
}

TEST(ImageToTensor, NormalisesEachChannelIntoItsPlane) {
  RgbImage img(2, 1);
  img.at(1, 0)[0] = 255, img.at(1, 0)[1] = 0, img.at(1, 0)[2] = 128;
  Tensor t = imageToTensor(img);
  EXPECT_EQ(t.shape, (std::vector<std::int64_t>{1, 3, 1, 2}));
  ASSERT_EQ(t.values.size(), 6u);
  EXPECT_EQ(t.values[1], (255.0f - 123.675f) / 58.395f);  // [0,0,0,1]
  EXPECT_EQ(t.values[3], (0.0f - 116.28f) / 57.12f);      // [0,1,0,1]
  EXPECT_EQ(t.values[5], (128.0f - 103.53f) / 57.375f);   // [0,2,0,1]
  EXPECT_EQ(t.values[0], (0.0f - 123.675f) / 58.395f);
}

TEST(CellColourStats, PureColoursGiveTheirLumaAndRedness) {
  struct Case {
    Rgb colour;
    double luma, redness;
  } cases[] = {
      {{255, 0, 0}, 0.299 * 255, 1.0},
      {{255, 255, 255}, 255.0, 0.0},
      {{0, 0, 0}, 0.0, 0.0},
      {{200, 100, 150}, 0.299 * 200 + 0.587 * 100 + 0.114 * 150, 50.0 / 255},
  };
  for (const auto& c : cases) {
    CellColour s = cellColourStats(filled(400, 450, c.colour));
    for (int r = 0; r < 10; ++r) {
      for (int col = 0; col < 9; ++col) {
        EXPECT_NEAR(s.luma[r][col], c.luma, 1e-9);
        EXPECT_NEAR(s.redness[r][col], c.redness, 1e-12);
      }
    }
  }
}

TEST(CellColourStats, TheDiscIncludesItsRimAndNothingBeyond) {
  // Red exactly where (x − cx)² + (y − cy)² ≤ 13.125² around the top-left
  // intersection (25, 25); white everywhere else.
  RgbImage img = filled(400, 450, {255, 255, 255});
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 60; ++x) {
      if ((x - 25.0) * (x - 25.0) + (y - 25.0) * (y - 25.0) <= 172.265625) {
        img.at(x, y)[1] = 0, img.at(x, y)[2] = 0;
      }
    }
  }
  CellColour s = cellColourStats(img);
  EXPECT_DOUBLE_EQ(s.redness[0][0], 1.0);
  EXPECT_DOUBLE_EQ(s.redness[0][1], 0.0);
  EXPECT_DOUBLE_EQ(s.redness[1][0], 0.0);
}

TEST(SolveLinearSystem, PivotsAndReportsSingular) {
  auto s = solveLinearSystem({{0, 1, 3}, {2, 0, 4}});  // needs a row swap
  ASSERT_TRUE(s.ok());
  EXPECT_DOUBLE_EQ((*s)[0], 2);
  EXPECT_DOUBLE_EQ((*s)[1], 3);
  struct Case {
    std::vector<std::vector<double>> m;
  } singular[] = {
      {{{1, 2, 3}, {2, 4, 6}}}, {{{0, 0, 1}, {0, 0, 1}}}, {{{1e-13, 0, 1}, {0, 1, 1}}},  // a pivot below 1e-12 is none
  };
  for (const auto& c : singular) {
    auto r = solveLinearSystem(c.m);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "singular");
  }
}

TEST(PoseAffine, MapsTheCentredSquareOnto256) {
  auto a = poseAffine(1024, 768);  // side 1280
  ASSERT_TRUE(a.ok());
  auto inv = invertAffine(*a);
  ASSERT_TRUE(inv.ok());
  struct Case {
    double xp, yp, x, y;
  } cases[] = {{128, 128, 512, 384}, {0, 0, -128, -256}, {256, 256, 1152, 1024}, {64, 128, 192, 384}};
  for (const auto& c : cases) {
    Point p = inv->apply(c.xp, c.yp);
    EXPECT_NEAR(p.x, c.x, 1e-9);
    EXPECT_NEAR(p.y, c.y, 1e-9);
  }
  auto none = invertAffine(Affine{1, 2, 0, 2, 4, 0});
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), "singular affine");
}

TEST(PoseImage, OutsideThePhotoIsBlack) {
  RgbImage working = filled(100, 50, {250, 250, 250});
  auto inv = invertAffine(*poseAffine(100, 50));
  RgbImage pose = poseImage(working, *inv);
  EXPECT_EQ(pose.at(128, 128)[0], 250);
  EXPECT_EQ(pose.at(0, 0)[0], 0);     // beyond the photo's left edge
  EXPECT_EQ(pose.at(128, 20)[0], 0);  // above a wide photo
}

TEST(Homography, SingularCornersAndTheInverse) {
  std::array<Point, 4> same{{{5, 5}, {5, 5}, {5, 5}, {5, 5}}};
  auto h = boardHomography(same);
  ASSERT_FALSE(h.ok());
  EXPECT_EQ(h.error(), "singular");

  std::array<Point, 4> straight;
  std::copy(kStraightCorners.begin(), kStraightCorners.end(), straight.begin());
  auto identity = boardHomography(straight);
  ASSERT_TRUE(identity.ok());
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_NEAR((*identity)[i][j], i == j ? 1 : 0, 1e-12);
  }
  auto bad = invertHomography(Matrix3{});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "singular H");
}

TEST(Straighten, AVanishingWSamplesTheFirstPixel) {
  RgbImage working = filled(10, 10, {0, 0, 0});
  working.at(0, 0)[0] = 10, working.at(0, 0)[1] = 20, working.at(0, 0)[2] = 30;
  Matrix3 flat{{{1, 0, 0}, {0, 1, 0}, {0, 0, 0}}};  // w = 0 everywhere
  RgbImage out = straighten(working, flat);
  EXPECT_EQ(out.at(0, 0)[1], 20);
  EXPECT_EQ(out.at(449, 499)[2], 30);
}

}  // namespace
}  // namespace corvessa::recognition

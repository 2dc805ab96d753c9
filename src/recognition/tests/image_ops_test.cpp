// Pixel stages and geometry of the recognition pipeline, checked against
// hand-computed values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "recognition/geometry.hpp"
#include "recognition/image_ops.hpp"
#include "recognition/pipeline.hpp"

namespace corvessa::recognition {
namespace {

// Builds small synthetic pictures, runs them through the pixel and geometry functions and compares
// the results in two ways. The first tests use inputs simple enough to work out on paper: flat
// colours, a few set pixels, tiny matrices. The FastSampling tests feed noise pictures to the
// production resizes and warps and to the slow versions in `reference`, and demand that no byte
// differs. The warps take inverse maps, from an output pixel back to the photo, so a forward map
// from `poseAffine` or `boardHomography` is inverted before use.
RgbImage filled(int w, int h, Rgb colour) {
  RgbImage img(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) std::copy(colour.begin(), colour.end(), img.at(x, y));
  }
  return img;
}

// For 3201 × 1 the short side scales to 1600/3201 = 0.4998, which both rounding and truncation
// turn into 0, so the expected 1 has to come from a lower limit.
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

TEST(WorkingSizeFor, RefusesAnImageTooThinToSample) {
  for (auto [w, h] : {std::pair{1, 2000}, std::pair{2000, 1}, std::pair{1, 1}}) {
    auto r = workingSizeFor(w, h);
    ASSERT_FALSE(r.ok()) << w << "x" << h;
    EXPECT_EQ(r.error(), "an image needs at least 2 pixels on each side");
  }
  // Two pixels across are enough even where the working size rounds to one.
  EXPECT_EQ(*workingSizeFor(2, 3000), (std::pair{1, 1600}));
}

// The region that can be sampled is half open, 0 ≤ x < w − 1 and 0 ≤ y < h − 1, because a blend
// also reads the pixels to the right and below. For this 4 × 3 picture that means x below 3 and y
// below 2.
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
    // The fill colour has no zero channel, so a black result can only mean that the point was
    // treated as outside.
    EXPECT_EQ(p == Rgb({0, 0, 0}), c.black) << c.x << "," << c.y;
  }
}

TEST(SampleBilinear, InterpolatesAndRoundsHalvesAwayFromZero) {
  // The picture is 3 × 3 although four pixels are set: the last row and column count as outside,
  // so in a 2 × 2 picture the points with y = 1 would come out black.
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

// Enlarging 2 pixels to 5 puts the last centre at 0.4 · 4.5 − 0.5 = 1.3, past the sampling limit
// of 1, and the first at −0.3. Unless both are clamped into the range, the border of the result
// turns black.
TEST(ResizeBilinear, NeverSamplesBlackAtTheEdges) {
  RgbImage img = filled(2, 2, {200, 201, 202});
  for (auto [w, h] : {std::pair{5, 5}, std::pair{1, 1}, std::pair{2, 7}}) {
    RgbImage out = resizeBilinear(img, w, h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) EXPECT_EQ(out.at(x, y)[0], 200) << w << "x" << h << " at " << x << "," << y;
    }
  }
}

// Values are stored plane by plane, so channel c of pixel x sits at c · 2 + x in this 2 × 1
// picture; blue of the right pixel is 2 · 2 + 1 = 5.
TEST(ImageToTensor, NormalisesEachChannelIntoItsPlane) {
  RgbImage img(2, 1);
  img.at(1, 0)[0] = 255, img.at(1, 0)[1] = 0, img.at(1, 0)[2] = 128;
  Tensor t = imageToTensor(img);
  EXPECT_EQ(t.shape, (std::vector<std::int64_t>{1, 3, 1, 2}));
  ASSERT_EQ(t.values.size(), 6u);
  // The comparison is exact, so the arithmetic has to be float subtraction followed by division;
  // multiplying by a reciprocal could change the last bit.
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
  // The mixed colour settles how redness is taken: 50/255 fits red less the larger of the other
  // two channels, 200 − 150, whereas taking off their mean of 125 would give 75/255.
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
  // A 60 × 60 corner holds the whole disc: along an axis it reaches 13 pixels from the centre,
  // from 12 to 38, as 13² = 169 is within 172.265625 and 14² = 196 is not.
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
  // Each row is an equation with its right-hand side last: y = 3 and 2x = 4. The zero at the top
  // left cannot serve as a pivot, hence the swap.
  auto s = solveLinearSystem({{0, 1, 3}, {2, 0, 4}});  // needs a row swap
  ASSERT_TRUE(s.ok());
  EXPECT_DOUBLE_EQ((*s)[0], 2);
  EXPECT_DOUBLE_EQ((*s)[1], 3);
  struct Case {
    std::vector<std::vector<double>> m;
  } singular[] = {
      {{{1, 2, 3}, {2, 4, 6}}}, {{{0, 0, 1}, {0, 0, 1}}}, {{{1e-13, 0, 1}, {0, 1, 1}}},  // a pivot below 1e-12 is none
  };
  // In the first system the second row is twice the first, so elimination leaves nothing to pivot
  // on. The second has an empty first column, and in the third no other row offers a larger entry
  // than 1e-13.
  for (const auto& c : singular) {
    auto r = solveLinearSystem(c.m);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "singular");
  }
}

// 256 output pixels span 1280 photo pixels, 5 for each step, around the photo's centre (512, 384).
// So output (64, 128) lies 64 steps left of the centre, at x = 512 − 64 · 5 = 192.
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
  // The linear part has rows (1, 2) and (2, 4), and its determinant 1 · 4 − 2 · 2 is zero.
  auto none = invertAffine(Affine{1, 2, 0, 2, 4, 0});
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), "singular affine");
}

TEST(PoseImage, OutsideThePhotoIsBlack) {
  RgbImage working = filled(100, 50, {250, 250, 250});
  auto inv = invertAffine(*poseAffine(100, 50));
  RgbImage pose = poseImage(working, *inv);
  // The middle of the output maps to the photo's centre, (50, 25), well inside the white area.
  EXPECT_EQ(pose.at(128, 128)[0], 250);
  EXPECT_EQ(pose.at(0, 0)[0], 0);     // beyond the photo's left edge
  EXPECT_EQ(pose.at(128, 20)[0], 0);  // above a wide photo
}

TEST(Homography, SingularCornersAndTheInverse) {
  std::array<Point, 4> same{{{5, 5}, {5, 5}, {5, 5}, {5, 5}}};
  auto h = boardHomography(same);
  ASSERT_FALSE(h.ok());
  EXPECT_EQ(h.error(), "singular");

  // Corners that already lie at their straightened places must give the identity; the small
  // tolerance absorbs rounding in the solver.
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
  // Dividing by this w would give infinities or NaN, which sample as black. The coloured pixel at
  // (0, 0) on a black picture shows that the fallback point was read instead, at both ends of the
  // crop.
  RgbImage out = straightenedCrop(working, flat);
  EXPECT_EQ(out.at(0, 0)[1], 20);
  EXPECT_EQ(out.at(399, 449)[2], 30);
}

// The pipeline's sampling written straight from its definition, with the
// library's floor, round and clamp: the oracle for the warps and resizes,
// whose loops are written for speed and must give every pixel exactly so.
namespace reference {

Rgb sample(const RgbImage& img, double x, double y) {
  // The condition is written as a negation so that NaN, which fails each comparison, ends up
  // black. Testing for x < 0 and so on would let it through to the integer casts, where the result
  // is undefined.
  if (!(x >= 0 && y >= 0 && x < img.width - 1 && y < img.height - 1)) return {0, 0, 0};
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const double fx = x - std::floor(x), fy = y - std::floor(y);
  Rgb out;
  for (int c = 0; c < 3; ++c) {
    const double p00 = img.pixels[(static_cast<std::size_t>(y0) * img.width + x0) * 3 + c];
    const double p10 = img.pixels[(static_cast<std::size_t>(y0) * img.width + x0 + 1) * 3 + c];
    const double p01 = img.pixels[(static_cast<std::size_t>(y0 + 1) * img.width + x0) * 3 + c];
    const double p11 = img.pixels[(static_cast<std::size_t>(y0 + 1) * img.width + x0 + 1) * 3 + c];
    // Blending runs along x first and then along y. Doubles round at each step, so another order
    // could tip a value that lies on a half.
    const double top = p00 + (p10 - p00) * fx, bottom = p01 + (p11 - p01) * fx;
    out[c] = static_cast<std::uint8_t>(std::clamp(std::round(top + (bottom - top) * fy), 0.0, 255.0));
  }
  return out;
}

RgbImage resize(const RgbImage& img, int dw, int dh) {
  RgbImage out(dw, dh);
  const double sw = img.width, sh = img.height;
  for (int j = 0; j < dh; ++j) {
    // Pixel centres are mapped onto each other, then held just under the last row so that the
    // sampler accepts them. Going from 47 rows to 80, the last centre falls at 46.206 and is held
    // at 45.999999. The inner max keeps the upper limit from dropping below the lower one for a
    // source one pixel high, which `std::clamp` does not permit.
    const double sy = std::clamp((sh / dh) * (j + 0.5) - 0.5, 0.0, std::max(0.0, sh - 1.000001));
    for (int i = 0; i < dw; ++i) {
      const double sx = std::clamp((sw / dw) * (i + 0.5) - 0.5, 0.0, std::max(0.0, sw - 1.000001));
      const Rgb p = sample(img, sx, sy);
      std::copy(p.begin(), p.end(), out.at(i, j));
    }
  }
  return out;
}

// The whole 450 × 500 straightened board, then its crop.
RgbImage straightenedCrop(const RgbImage& img, const Matrix3& inv) {
  RgbImage full(450, 500);
  for (int Y = 0; Y < 500; ++Y) {
    for (int X = 0; X < 450; ++X) {
      const double u = inv[0][0] * X + inv[0][1] * Y + inv[0][2];
      const double v = inv[1][0] * X + inv[1][1] * Y + inv[1][2];
      const double w = inv[2][0] * X + inv[2][1] * Y + inv[2][2];
      const Rgb p = std::fabs(w) < 1e-12 ? sample(img, 0, 0) : sample(img, u / w, v / w);
      std::copy(p.begin(), p.end(), full.at(X, Y));
    }
  }
  RgbImage crop(400, 450);
  for (int y = 0; y < 450; ++y) {
    // Crop pixel (0, 0) is board pixel (25, 25) and (399, 449) is (424, 474), which drops a border
    // of 25 pixels on each side.
    for (int x = 0; x < 400; ++x) std::copy_n(full.at(x + 25, y + 25), 3, crop.at(x, y));
  }
  return crop;
}

// Maps the integer pixel position itself, without the half-pixel shift that `resize` applies.
RgbImage pose(const RgbImage& img, const AffineInverse& inv) {
  RgbImage out(256, 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const Point p = inv.apply(x, y);
      const Rgb px = sample(img, p.x, p.y);
      std::copy(px.begin(), px.end(), out.at(x, y));
    }
  }
  return out;
}

}  // namespace reference

// Noise with smooth patches, so that blends land on every kind of fraction,
// halves included.
RgbImage noise(int w, int h, unsigned seed) {
  RgbImage img(w, h);
  std::uint32_t s = seed;
  for (std::size_t i = 0; i < img.pixels.size(); ++i) {
    s = s * 1664525u + 1013904223u;
    // Three pixels in every seven get small values from 0 to 4, whose blends often hit halves,
    // such as 2 and 3 giving 2.5. The others take the top byte of the generator, since its low
    // bits repeat after short periods.
    img.pixels[i] = (i / 3) % 7 < 3 ? static_cast<std::uint8_t>(i % 5) : static_cast<std::uint8_t>(s >> 24);
  }
  return img;
}

int differingBytes(const RgbImage& a, const RgbImage& b) {
  // A size mismatch gives −1, so a caller expecting 0 fails instead of reading past the shorter
  // buffer.
  if (a.width != b.width || a.height != b.height) return -1;
  int n = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) n += a.pixels[i] != b.pixels[i];
  return n;
}

TEST(FastSampling, EqualsTheDefinitionPointByPoint) {
  const RgbImage img = noise(37, 23, 7);
  std::uint32_t s = 99;
  auto next = [&] {
    s = s * 1664525u + 1013904223u;
    // The top 24 bits divided by 2^24 give an exact double from 0 up to but not including 1.
    return (s >> 8) / double(1 << 24);
  };
  for (int i = 0; i < 20000; ++i) {
    // Quarters and halves as well as arbitrary fractions, inside and out.
    const double x = i % 3 ? next() * 40 - 2 : std::floor(next() * 160) / 4 - 1;
    // The periods 3 and 5 make both coordinates multiples of a quarter at every fifteenth point.
    // The ranges overshoot the 37 × 23 picture on all four sides.
    const double y = i % 5 ? next() * 26 - 2 : std::floor(next() * 100) / 4 - 1;
    ASSERT_EQ(sampleBilinear(img, x, y), reference::sample(img, x, y)) << x << "," << y;
  }
}

TEST(FastSampling, ResizesEqualTheDefinition) {
  const RgbImage img = noise(61, 47, 3);
  struct Case {
    int w, h;
  } cases[] = {{30, 23}, {40, 19}, {61, 47}, {97, 80}, {1, 1}, {7, 46}};
  for (const auto& c : cases) {
    const RgbImage expected = reference::resize(img, c.w, c.h);
    EXPECT_EQ(differingBytes(resizeBilinear(img, c.w, c.h), expected), 0) << c.w << "x" << c.h;
    // Fed one row at a time, as a decoder does.
    StreamingResize stream(img.width, img.height, c.w, c.h);
    // Each source row goes into the buffer from `nextRow` and is closed with `rowDone`; the result
    // is taken after the last one.
    for (int y = 0; y < img.height; ++y) {
      std::copy_n(img.row(y), img.stride(), stream.nextRow());
      stream.rowDone();
    }
    EXPECT_EQ(differingBytes(stream.take(), expected), 0) << "streamed " << c.w << "x" << c.h;
  }
}

TEST(FastSampling, WarpsEqualTheDefinition) {
  const RgbImage working = noise(640, 480, 11);
  // A board seen square, in perspective, reaching past the photo's edges,
  // and a map that sends part of the board to infinity.
  const std::array<Point, 4> boards[] = {
      {{{150, 100}, {500, 100}, {150, 420}, {500, 420}}},
      {{{210, 90}, {450, 120}, {120, 400}, {560, 430}}},
      {{{-80, -40}, {700, 10}, {-20, 520}, {690, 470}}},
  };
  // Corners are listed top left, top right, bottom left, bottom right.
  for (const auto& corners : boards) {
    const Matrix3 inv = *invertHomography(*boardHomography(corners));
    EXPECT_EQ(differingBytes(straightenedCrop(working, inv), reference::straightenedCrop(working, inv)), 0);
  }
  // Here w = 0.004X + 0.001Y − 1.1 vanishes along a slanted line through the board, for instance
  // at (250, 100). Left of it w is negative and the samples fall outside the photo, while the far
  // corner (424, 474) has w = 1.07 and reads near (396, 443).
  const Matrix3 vanishing{{{1, 0, 0}, {0, 1, 0}, {0.004, 0.001, -1.1}}};
  EXPECT_EQ(differingBytes(straightenedCrop(working, vanishing), reference::straightenedCrop(working, vanishing)), 0);
  // One photo is wider than tall and the other taller than wide, so each side gets to be the
  // longer one.
  for (auto [w, h] : {std::pair{640, 480}, std::pair{300, 700}}) {
    const RgbImage photo = noise(w, h, 5);
    const AffineInverse inv = *invertAffine(*poseAffine(w, h));
    EXPECT_EQ(differingBytes(poseImage(photo, inv), reference::pose(photo, inv)), 0) << w << "x" << h;
  }
}

}  // namespace
}  // namespace corvessa::recognition

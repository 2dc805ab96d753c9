/*
 * Fits an affine map and a homography to matched points, inverts them, and draws the images they
 * describe. Both fits lay their point pairs out as rows of a linear system and pass the solver's
 * error on. The warps go backwards: they walk the output pixels and ask the inverse map where each
 * one comes from, so a map is fitted, checked, inverted and only then used to warp. Output pixels
 * whose source point falls outside the photo stay black.
 */
#include "geometry.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace corvessa::recognition {

// Works on its own copy and clears each pivot column both above and below, so no back-substitution
// is needed and the last column ends as the solution. Every row must hold n + 1 entries.
Result<std::vector<double>> solveLinearSystem(std::vector<std::vector<double>> m) {
  const std::size_t n = m.size();
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t pivotRow = k;
    double best = std::fabs(m[k][k]);
    for (std::size_t r = k + 1; r < n; ++r) {
      if (std::fabs(m[r][k]) > best) {
        best = std::fabs(m[r][k]);
        pivotRow = r;
      }
    }
    // Negated so that a NaN column counts as having no pivot.
    if (!(best >= 1e-12)) return Error{"singular"};
    std::swap(m[k], m[pivotRow]);
    const double pivot = m[k][k];
    for (std::size_t c = k; c <= n; ++c) m[k][c] /= pivot;
    for (std::size_t r = 0; r < n; ++r) {
      if (r == k) continue;
      // Copied out first, because the loop's first step overwrites m[r][k].
      const double factor = m[r][k];
      for (std::size_t c = k; c <= n; ++c) m[r][c] -= factor * m[k][c];
    }
  }
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = m[i][n];
  return x;
}

// The pairs are the square's centre, the middle of its left edge and its bottom-left corner. For
// 800 × 400 the side is 1000 and x0 is -100, giving x' = 0.256·x + 25.6 and y' = 0.256·y + 76.8. A
// 0 × 0 size makes the three points coincide, which comes back as "singular".
Result<Affine> poseAffine(int width, int height) {
  const double W = width, H = height;
  const double cx = W * 0.5, cy = H * 0.5;
  const double side = std::max(W * 1.25, H * 1.25), half = side * 0.5, x0 = cx - half;
  const std::array<std::pair<Point, Point>, 3> pairs{{
      {{cx, cy}, {128, 128}},
      {{x0, cy}, {0, 128}},
      {{x0, cy + half}, {0, 256}},
  }};
  std::vector<std::vector<double>> m;
  for (const auto& [from, to] : pairs) {
    m.push_back({from.x, from.y, 1, 0, 0, 0, to.x});
    m.push_back({0, 0, 0, from.x, from.y, 1, to.y});
  }
  auto s = solveLinearSystem(std::move(m));
  if (!s.ok()) return Error{s.error()};
  const auto& v = *s;
  return Affine{v[0], v[1], v[2], v[3], v[4], v[5]};
}

// Divides by the stored det, so the struct should come from invertAffine, which rejects a det near
// zero.
Point AffineInverse::apply(double xp, double yp) const {
  const auto& [a, b, c, d, e, f] = forward;
  return {(e * xp - b * yp) / det - (c * e - f * b) / det, (-d * xp + a * yp) / det - (f * a - c * d) / det};
}

Result<AffineInverse> invertAffine(const Affine& a) {
  const double det = a.a * a.e - a.b * a.d;
  if (!(std::fabs(det) >= 1e-12)) return Error{"singular affine"};
  return AffineInverse{a, det};
}

RgbImage poseImage(const RgbImage& working, const AffineInverse& inverse) {
  RgbImage out(256, 256);
  const Sampler sampler(working);
  const AffineInverse map = inverse;
  std::uint8_t* px = out.pixels.data();
  for (int y = 0; y < 256; ++y) {
    // px advances in the loop header, so a pixel left black still takes up its three bytes.
    for (int x = 0; x < 256; ++x, px += 3) {
      const Point p = map.apply(x, y);
      // Outside stays black, as the image starts.
      if (sampler.inside(p.x, p.y)) sampler.sample(p.x, p.y, px);
    }
  }
  return out;
}

Result<Matrix3> boardHomography(const std::array<Point, 4>& corners) {
  std::vector<std::vector<double>> m;
  for (std::size_t k = 0; k < 4; ++k) {
    const double x = corners[k].x, y = corners[k].y;
    const double X = kStraightCorners[k].x, Y = kStraightCorners[k].y;
    // X = (h0·x + h1·y + h2) / (h6·x + h7·y + 1), multiplied out to be linear in the eight
    // unknowns; the ninth entry is fixed at 1. The corners must come in the order of
    // kStraightCorners, since they are paired by index.
    m.push_back({x, y, 1, 0, 0, 0, -X * x, -X * y, X});
    m.push_back({0, 0, 0, x, y, 1, -Y * x, -Y * y, Y});
  }
  auto s = solveLinearSystem(std::move(m));
  if (!s.ok()) return Error{s.error()};
  const auto& h = *s;
  return Matrix3{{{h[0], h[1], h[2]}, {h[3], h[4], h[5]}, {h[6], h[7], 1.0}}};
}

Result<Matrix3> invertHomography(const Matrix3& m) {
  const double h0 = m[0][0], h1 = m[0][1], h2 = m[0][2];
  const double h3 = m[1][0], h4 = m[1][1], h5 = m[1][2];
  const double h6 = m[2][0], h7 = m[2][1], h8 = m[2][2];
  const double det = h0 * (h4 * h8 - h5 * h7) - h1 * (h3 * h8 - h5 * h6) + h2 * (h3 * h7 - h4 * h6);
  if (!(std::fabs(det) >= 1e-12)) return Error{"singular H"};
  // These are the cofactors already transposed, so dividing by det gives the inverse.
  Matrix3 adj{{
      {h4 * h8 - h5 * h7, h2 * h7 - h1 * h8, h1 * h5 - h2 * h4},
      {h5 * h6 - h3 * h8, h0 * h8 - h2 * h6, h2 * h3 - h0 * h5},
      {h3 * h7 - h4 * h6, h1 * h6 - h0 * h7, h0 * h4 - h1 * h3},
  }};
  for (auto& row : adj) {
    for (auto& v : row) v /= det;
  }
  return adj;
}

RgbImage straightenedCrop(const RgbImage& working, const Matrix3& inverse) {
  RgbImage out(kCropWidth, kCropHeight);
  const Rgb origin = sampleBilinear(working, 0, 0);
  const Sampler sampler(working);
  const double w0 = inverse[2][0], w1 = inverse[2][1], w2 = inverse[2][2];
  // u and v side by side: one vector multiply, add and divide does both,
  // with the same correctly rounded operations as two scalar ones.
  using Pair = double __attribute__((vector_size(16)));
  const Pair a{inverse[0][0], inverse[1][0]}, b{inverse[0][1], inverse[1][1]}, c{inverse[0][2], inverse[1][2]};
  std::uint8_t* px = out.pixels.data();
  for (int Y = kCropOrigin; Y < kCropOrigin + kCropHeight; ++Y) {
    const Pair bY = b * double(Y);
    for (int X = kCropOrigin; X < kCropOrigin + kCropWidth; ++X, px += 3) {
      const double w = w0 * X + w1 * Y + w2;
      // Tested before the division: a point with w near zero has no finite source, and takes the
      // colour at (0, 0) instead.
      if (std::fabs(w) < 1e-12) {
        std::copy(origin.begin(), origin.end(), px);
        continue;
      }
      const Pair uv = a * double(X) + bY + c;
      const Pair xy = uv / Pair{w, w};
      if (sampler.inside(xy[0], xy[1])) sampler.sample(xy[0], xy[1], px);
    }
  }
  return out;
}

}  // namespace corvessa::recognition

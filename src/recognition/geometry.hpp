#pragma once
// The two maps of the pipeline: the affine that cuts the pose model's square
// out of the photo, and the homography from the photo to the straightened
// board. Both are solved from point pairs with one small elimination.
#include <array>
#include <vector>

#include "core/result.hpp"
#include "image_ops.hpp"

namespace corvessa::recognition {

// Gauss-Jordan elimination with partial pivoting over an n × (n + 1)
// augmented matrix; "singular" when a column has no pivot of at least 1e-12.
Result<std::vector<double>> solveLinearSystem(std::vector<std::vector<double>> m);

struct Point {
  double x = 0, y = 0;
};

// x' = a·x + b·y + c, y' = d·x + e·y + f.
struct Affine {
  double a, b, c, d, e, f;
};

// Maps the square of edge max(1.25·W, 1.25·H) centred on the working image
// onto the 256 × 256 pose input.
Result<Affine> poseAffine(int width, int height);

// The inverse map as a function of (x', y'); "singular affine" when A has no
// inverse.
struct AffineInverse {
  Affine forward;
  double det;
  Point apply(double xp, double yp) const;
};
Result<AffineInverse> invertAffine(const Affine& a);

// Pose input: each pixel samples the working image where the inverse sends it.
RgbImage poseImage(const RgbImage& working, const AffineInverse& inverse);

using Matrix3 = std::array<std::array<double, 3>, 3>;

// The board corners of the straightened 450 × 500 image, in corner order
// top-left, top-right, bottom-left, bottom-right.
inline constexpr std::array<Point, 4> kStraightCorners{{{50, 50}, {400, 50}, {50, 450}, {400, 450}}};

// The homography sending `corners` to kStraightCorners; "singular" when the
// corners leave its system without a pivot.
Result<Matrix3> boardHomography(const std::array<Point, 4>& corners);

// "singular H" when |det| < 1e-12.
Result<Matrix3> invertHomography(const Matrix3& h);

// The board crop: columns 25..424 and rows 25..474 of the 450 × 500
// straightened board, sampled directly (the margin around it is never
// used). `inverse` maps straightened pixels back into `working`.
inline constexpr int kCropOrigin = 25, kCropWidth = 400, kCropHeight = 450;
RgbImage straightenedCrop(const RgbImage& working, const Matrix3& inverse);

}  // namespace corvessa::recognition

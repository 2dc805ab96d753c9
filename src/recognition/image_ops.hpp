#pragma once
// Pixel work of the recognition pipeline on plain 8-bit RGB buffers. The
// arithmetic (sampling order, rounding, clamps) is what the models were
// trained against, so it is written out here instead of borrowed from an
// imaging library, whose resizes and warps round differently.
//
// The warps and resizes run over hundreds of thousands of pixels per photo,
// so their loops use the inline kernel below on raw row pointers; it does the
// same double-precision arithmetic as `sampleBilinear`, so every pixel comes
// out exactly as the one-pixel definition gives it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace corvessa::recognition {

// Row-major RGB, 3 bytes per pixel, no padding: pixel (x, y) at (y·width + x)·3.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  RgbImage() = default;
  RgbImage(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 3, 0) {}
  std::size_t stride() const { return static_cast<std::size_t>(width) * 3; }
  const std::uint8_t* row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * stride(); }
  std::uint8_t* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * stride(); }
  const std::uint8_t* at(int x, int y) const { return row(y) + static_cast<std::size_t>(x) * 3; }
  std::uint8_t* at(int x, int y) { return row(y) + static_cast<std::size_t>(x) * 3; }
};

using Rgb = std::array<std::uint8_t, 3>;

// A 32-bit float tensor in NCHW order.
struct Tensor {
  std::vector<std::int64_t> shape;
  std::vector<float> values;
};

// Half away from zero, as the pipeline rounds everywhere.
double roundHalfAway(double v);

// Bilinear sample at (x, y). Points left of or above the image, and points in
// or past its last column or row, are black.
Rgb sampleBilinear(const RgbImage& image, double x, double y);

// Half away from zero for 0 <= v < 256, without a library call: truncation is
// the floor there, and v minus its floor is exact.
inline std::uint8_t roundByte(double v) {
  const int whole = static_cast<int>(v);
  return static_cast<std::uint8_t>(whole + (v - whole >= 0.5));
}

// The bilinear blend of one channel between two rows at column offset `at`
// (bytes) and its right neighbour. Every value blended is 0..255 and the
// weights are in [0, 1), so the result stays in 0..255 and needs no clamp.
inline std::uint8_t blendChannel(const std::uint8_t* upper, const std::uint8_t* lower, std::size_t at, double fx,
                                 double fy) {
  const double top = upper[at] + (double(upper[at + 3]) - upper[at]) * fx;
  const double bottom = lower[at] + (double(lower[at + 3]) - lower[at]) * fx;
  return roundByte(top + (bottom - top) * fy);
}

// An image as the warps read it: its pixels by pointer and its limits as
// doubles, copied out once so that a loop holding a sampler reloads nothing
// per pixel. The arithmetic is `sampleBilinear`'s.
struct Sampler {
  const std::uint8_t* pixels;
  std::size_t stride;
  double lastX, lastY;

  explicit Sampler(const RgbImage& image)
      : pixels(image.pixels.data()), stride(image.stride()), lastX(image.width - 1), lastY(image.height - 1) {}

  // Whether (x, y) lies inside (false for NaN as well).
  bool inside(double x, double y) const { return x >= 0 && y >= 0 && x < lastX && y < lastY; }

  // The sample at a point that `inside` accepted, written to `out`.
  void sample(double x, double y, std::uint8_t* out) const {
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const double fx = x - x0, fy = y - y0;
    const std::uint8_t* upper = pixels + static_cast<std::size_t>(y0) * stride;
    const std::uint8_t* lower = upper + stride;
    const std::size_t at = static_cast<std::size_t>(x0) * 3;
    out[0] = blendChannel(upper, lower, at, fx, fy);
    out[1] = blendChannel(upper, lower, at + 1, fx, fy);
    out[2] = blendChannel(upper, lower, at + 2, fx, fy);
  }
};

// Where each destination column of a resize samples: the byte offset of its
// left neighbour and the weight of the right one.
struct ResizeColumns {
  std::vector<std::size_t> offset;
  std::vector<double> weight;
  ResizeColumns(int srcWidth, int dstWidth);
};

// The source row a destination row of a resize samples (its upper
// neighbour), and the weight of the row below.
struct ResizeRow {
  int upper;
  double weight;
};
ResizeRow resizeRowAt(int srcHeight, int dstHeight, int j);

// One destination row of a resize from its two source rows.
void resizeRow(const std::uint8_t* upper, const std::uint8_t* lower, double fy, const ResizeColumns& columns,
               std::uint8_t* out);

// Resize by sampling each destination pixel's centre; the clamp keeps every
// sample inside, so a resize never brings in black. Needs a source of at
// least 2 × 2 pixels (a thinner one comes out black).
RgbImage resizeBilinear(const RgbImage& image, int dstWidth, int dstHeight);

// The same resize fed one source row at a time, top to bottom, so a decoder
// can shrink a large photo while reading it without holding it whole: only
// two source rows are kept. The result equals `resizeBilinear` of the whole
// picture.
class StreamingResize {
 public:
  StreamingResize(int srcWidth, int srcHeight, int dstWidth, int dstHeight);
  // Where the decoder writes the next source row (srcWidth RGB pixels).
  std::uint8_t* nextRow();
  // The row at `nextRow()` is complete.
  void rowDone();
  // The destination, complete once every source row is done.
  RgbImage take() { return std::move(out_); }

 private:
  int srcHeight_;
  int received_ = 0;
  int nextDst_ = 0;
  ResizeColumns columns_;
  std::vector<std::uint8_t> rows_[2];
  RgbImage out_;
};

// [1, 3, height, width], each channel normalised by the training mean and
// deviation.
Tensor imageToTensor(const RgbImage& image);

template <class T>
using CellGrid = std::array<std::array<T, 9>, 10>;

struct CellColour {
  CellGrid<double> luma{};
  CellGrid<double> redness{};
};

// Mean luma (0..255) and redness (0..1) in the disc around each of the 90
// intersections of the 400 × 450 board crop.
CellColour cellColourStats(const RgbImage& crop);

}  // namespace corvessa::recognition

#pragma once
// Pixel work of the recognition pipeline on plain 8-bit RGB buffers. The
// arithmetic (sampling order, rounding, clamps) is what the models were
// trained against, so it is written out here instead of borrowed from an
// imaging library, whose resizes and warps round differently.
//
// The warps and resizes run over hundreds of thousands of pixels per photo,
// so their loops use the inline kernels below on raw row pointers: a blend in
// integers that falls back to the double-precision arithmetic whenever the
// two could round apart, so every pixel comes out exactly as the one-pixel
// definition (`sampleBilinear`) gives it.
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

// A weight in [0, 1) as a whole number of 1/65536 (rounded down, so under
// 1/65536 too small).
inline std::uint32_t fixedWeight(double f) { return static_cast<std::uint32_t>(f * 65536); }

// The blend of one pixel in integers, with the weights in 1/65536. A channel
// spans at most 255, so the weights' error moves a value by under
// 2 · 255 / 65536 (0.0078), and the double blend is within 1e-12 of the true
// value: only a value that close to a half could round differently. False
// when some channel is that close; the caller then blends in double.
inline bool blendPixelFixed(const std::uint8_t* upper, const std::uint8_t* lower, std::size_t at, std::uint32_t wx,
                            std::uint32_t wy, std::uint8_t* out) {
  constexpr std::uint32_t kHalf = 0x80000000u, kMargin = 1u << 25;  // 0.0078125 in 2^-32
  const std::uint32_t ix = 65536 - wx, iy = 65536 - wy;
  bool near = false;
  for (int c = 0; c < 3; ++c) {
    const std::uint32_t top = upper[at + c] * ix + upper[at + c + 3] * wx;
    const std::uint32_t bottom = lower[at + c] * ix + lower[at + c + 3] * wx;
    const std::uint64_t v = std::uint64_t(top) * iy + std::uint64_t(bottom) * wy;  // value · 2^32
    out[c] = static_cast<std::uint8_t>((v + kHalf) >> 32);
    near |= static_cast<std::uint32_t>(v) - (kHalf - kMargin) <= 2 * kMargin;
  }
  return !near;
}

inline void blendPixelDouble(const std::uint8_t* upper, const std::uint8_t* lower, std::size_t at, double fx, double fy,
                             std::uint8_t* out) {
  for (int c = 0; c < 3; ++c) out[c] = blendChannel(upper, lower, at + c, fx, fy);
}

// One pixel's blend: in integers, or in double where the integers cannot
// tell which way a near-half rounds. Either way the pixel is the one the
// double arithmetic gives.
inline void blendPixel(const std::uint8_t* upper, const std::uint8_t* lower, std::size_t at, double fx, double fy,
                       std::uint32_t wx, std::uint32_t wy, std::uint8_t* out) {
  if (!blendPixelFixed(upper, lower, at, wx, wy, out)) blendPixelDouble(upper, lower, at, fx, fy, out);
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

  // The sample at a point that `inside` accepted, written to `out`. The
  // point in 1/65536 of a pixel gives both its pixel and its weights.
  void sample(double x, double y, std::uint8_t* out) const {
    const auto xf = static_cast<std::int64_t>(x * 65536), yf = static_cast<std::int64_t>(y * 65536);
    const int x0 = static_cast<int>(xf >> 16), y0 = static_cast<int>(yf >> 16);
    const std::uint8_t* upper = pixels + static_cast<std::size_t>(y0) * stride;
    const std::size_t at = static_cast<std::size_t>(x0) * 3;
    const auto wx = static_cast<std::uint32_t>(xf & 0xFFFF), wy = static_cast<std::uint32_t>(yf & 0xFFFF);
    // The weights in double only for the rare pixel that needs them.
    if (!blendPixelFixed(upper, upper + stride, at, wx, wy, out)) {
      blendPixelDouble(upper, upper + stride, at, x - x0, y - y0, out);
    }
  }
};

// Where each destination column of a resize samples: the byte offset of its
// left neighbour and the weight of the right one.
struct ResizeColumns {
  std::vector<std::size_t> offset;
  std::vector<double> weight;
  std::vector<std::uint32_t> fixed;  // the weight in 1/65536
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

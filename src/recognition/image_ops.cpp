/*
 * Samples and resizes RGB buffers, and turns them into model input and per-intersection colour
 * figures. The whole-image and the streaming resize share the same column table, row lookup and
 * row blend, which is why their results agree. The streaming one relies on its caller to fill
 * nextRow() and then call rowDone() once per source row, in order, before take().
 */
#include "image_ops.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace corvessa::recognition {

double roundHalfAway(double v) { return std::round(v); }

Rgb sampleBilinear(const RgbImage& image, double x, double y) {
  const Sampler sampler(image);
  Rgb out{0, 0, 0};
  if (sampler.inside(x, y)) sampler.sample(x, y, out.data());
  return out;
}

namespace {

// The centre of destination pixel i, clamped just short of the last source
// pixel so that its right (or lower) neighbour always exists.
double resizeSource(int src, int dst, int i) {
  // Slightly more than 1 is subtracted so that truncation stops at src - 2; the outer max covers a
  // one-pixel source.
  const double limit = std::max(0.0, src - 1.000001);
  // Halving 800 to 400 puts pixel 0 at 0.5, midway between source pixels 0 and 1. Enlarging 2 to 4
  // gives -0.25 for pixel 0, clamped to 0, and 1.25 for pixel 3, clamped to 0.999999.
  return std::clamp((double(src) / dst) * (i + 0.5) - 0.5, 0.0, limit);
}

}  // namespace

ResizeColumns::ResizeColumns(int srcWidth, int dstWidth) : offset(dstWidth), weight(dstWidth), fixed(dstWidth) {
  for (int i = 0; i < dstWidth; ++i) {
    const double sx = resizeSource(srcWidth, dstWidth, i);
    // sx is never negative, so the cast is a floor and the weight stays in [0, 1).
    const int x0 = static_cast<int>(sx);
    offset[i] = static_cast<std::size_t>(x0) * 3;
    weight[i] = sx - x0;
    fixed[i] = fixedWeight(weight[i]);
  }
}

ResizeRow resizeRowAt(int srcHeight, int dstHeight, int j) {
  const double sy = resizeSource(srcHeight, dstHeight, j);
  const int y0 = static_cast<int>(sy);
  return {y0, sy - y0};
}

void resizeRow(const std::uint8_t* upper, const std::uint8_t* lower, double fy, const ResizeColumns& columns,
               std::uint8_t* out) {
  const std::size_t n = columns.offset.size();
  const std::size_t* offset = columns.offset.data();
  const double* weight = columns.weight.data();
  const std::uint32_t* fixed = columns.fixed.data();
  const std::uint32_t wy = fixedWeight(fy);
  // Both forms of each weight go along, because blendPixel tries the integers first and may need
  // the doubles.
  for (std::size_t i = 0; i < n; ++i, out += 3) blendPixel(upper, lower, offset[i], weight[i], fy, fixed[i], wy, out);
}

RgbImage resizeBilinear(const RgbImage& image, int dstWidth, int dstHeight) {
  RgbImage out(dstWidth, dstHeight);
  // Nothing lies inside a picture under two pixels on a side: all black.
  if (image.width < 2 || image.height < 2) return out;
  const ResizeColumns columns(image.width, dstWidth);
  for (int j = 0; j < dstHeight; ++j) {
    const ResizeRow r = resizeRowAt(image.height, dstHeight, j);
    resizeRow(image.row(r.upper), image.row(r.upper + 1), r.weight, columns, out.row(j));
  }
  return out;
}

StreamingResize::StreamingResize(int srcWidth, int srcHeight, int dstWidth, int dstHeight)
    : srcHeight_(srcHeight), columns_(srcWidth, dstWidth), out_(dstWidth, dstHeight) {
  for (auto& row : rows_) row.resize(static_cast<std::size_t>(srcWidth) * 3);
  // As in resizeBilinear, a source thinner than two pixels leaves it black.
  if (srcWidth < 2 || srcHeight < 2) nextDst_ = dstHeight;
}

// Source rows alternate between the two buffers by parity, so row 2 overwrites row 0. The pointer
// has to be fetched again after each rowDone.
std::uint8_t* StreamingResize::nextRow() { return rows_[received_ & 1].data(); }

// One source row may finish several destination rows or none. Shrinking 8 rows to 2, the
// destination rows sample at 1.5 and 5.5, so they are written when source rows 2 and 6 arrive.
void StreamingResize::rowDone() {
  const int last = received_++;
  // Every destination row whose lower neighbour has just arrived; its upper
  // one is the row before, still in the other buffer.
  while (nextDst_ < out_.height) {
    const ResizeRow r = resizeRowAt(srcHeight_, out_.height, nextDst_);
    // Sample positions never decrease with the row number, so once one row has to wait, the later
    // ones do too.
    if (r.upper + 1 > last) break;
    resizeRow(rows_[r.upper & 1].data(), rows_[(r.upper + 1) & 1].data(), r.weight, columns_, out_.row(nextDst_));
    ++nextDst_;
  }
}

Tensor imageToTensor(const RgbImage& image) {
  const std::size_t plane = static_cast<std::size_t>(image.width) * image.height;
  Tensor t{{1, 3, image.height, image.width}, std::vector<float>(plane * 3)};
  // Mean and deviation are on the 0..255 scale, so bytes go in undivided: a red of 255 becomes
  // about 2.25 and a red of 0 about -2.12.
  constexpr float mean[3] = {123.675f, 116.28f, 103.53f};
  constexpr float stdev[3] = {58.395f, 57.12f, 57.375f};
  const std::uint8_t* px = image.pixels.data();
  // One plane at a time: each loop reads with a fixed stride and writes
  // contiguously, which the compiler vectorises.
  for (int c = 0; c < 3; ++c) {
    float* dst = t.values.data() + c * plane;
    const std::uint8_t* src = px + c;
    const float m = mean[c], s = stdev[c];
    for (std::size_t i = 0; i < plane; ++i) dst[i] = (static_cast<float>(src[i * 3]) - m) / s;
  }
  return t;
}

// Averages over fixed centres, so it expects the 400 × 450 layout, where each disc lies wholly
// inside the crop and count is never zero.
CellColour cellColourStats(const RgbImage& crop) {
  CellColour out;
  constexpr double radius = 13.125, radius2 = 172.265625;
  const int maxRow = crop.height - 1, maxCol = crop.width - 1;
  for (int r = 0; r < 10; ++r) {
    for (int c = 0; c < 9; ++c) {
      // The first centre is at (25, 25), where straightenedCrop puts the top-left board corner.
      // Columns are 43.75 pixels apart and rows about 44.44.
      const double cy = (r * 400.0) / 9 + 25, cx = (c * 350.0) * 0.125 + 25;
      const int y0 = std::max(0, static_cast<int>(std::floor(cy - radius)));
      const int y1 = std::min(static_cast<int>(std::ceil(cy + radius)), maxRow);
      const int x0 = std::max(0, static_cast<int>(std::floor(cx - radius)));
      const int x1 = std::min(static_cast<int>(std::ceil(cx + radius)), maxCol);
      double luma = 0, redness = 0;
      std::size_t count = 0;
      for (int y = y0; y <= y1; ++y) {
        const std::uint8_t* row = crop.row(y);
        for (int x = x0; x <= x1; ++x) {
          if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > radius2) continue;
          const std::uint8_t* p = row + static_cast<std::size_t>(x) * 3;
          luma += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
          // Red's excess over the stronger of green and blue, cut off at zero per pixel so that
          // other hues cannot cancel red ones: (200, 80, 60) gives 120 / 255, about 0.47, and
          // white gives 0.
          redness += std::max(0, int(p[0]) - std::max(int(p[1]), int(p[2]))) / 255.0;
          ++count;
        }
      }
      out.luma[r][c] = luma / static_cast<double>(count);
      out.redness[r][c] = redness / static_cast<double>(count);
    }
  }
  return out;
}

}  // namespace corvessa::recognition

#include "image_ops.hpp"

#include <algorithm>
#include <cmath>

namespace corvessa::recognition {

double roundHalfAway(double v) { return std::round(v); }

Rgb sampleBilinear(const RgbImage& image, double x, double y) {
  const int w = image.width, h = image.height;
  // Written so that NaN lands outside as well.
  if (!(x >= 0) || !(y >= 0) || !(x < w - 1) || !(y < h - 1)) return {0, 0, 0};
  const double fx0 = std::floor(x), fy0 = std::floor(y);
  const int x0 = static_cast<int>(fx0), y0 = static_cast<int>(fy0);
  const double fx = x - fx0, fy = y - fy0;
  const std::uint8_t* p00 = image.at(x0, y0);
  const std::uint8_t* p10 = image.at(x0 + 1, y0);
  const std::uint8_t* p01 = image.at(x0, y0 + 1);
  const std::uint8_t* p11 = image.at(x0 + 1, y0 + 1);
  Rgb out;
  for (int c = 0; c < 3; ++c) {
    double top = p00[c] + (double(p10[c]) - p00[c]) * fx;
    double bottom = p01[c] + (double(p11[c]) - p01[c]) * fx;
    double v = roundHalfAway(top + (bottom - top) * fy);
    out[c] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
  }
  return out;
}

RgbImage resizeBilinear(const RgbImage& image, int dstWidth, int dstHeight) {
  RgbImage out(dstWidth, dstHeight);
  const double sw = image.width, sh = image.height;
  const double maxX = std::max(0.0, sw - 1.000001), maxY = std::max(0.0, sh - 1.000001);
  for (int j = 0; j < dstHeight; ++j) {
    double sy = std::clamp((sh / dstHeight) * (j + 0.5) - 0.5, 0.0, maxY);
    for (int i = 0; i < dstWidth; ++i) {
      double sx = std::clamp((sw / dstWidth) * (i + 0.5) - 0.5, 0.0, maxX);
      Rgb p = sampleBilinear(image, sx, sy);
      std::copy(p.begin(), p.end(), out.at(i, j));
    }
  }
  return out;
}

Tensor imageToTensor(const RgbImage& image) {
  const std::size_t plane = static_cast<std::size_t>(image.width) * image.height;
  Tensor t{{1, 3, image.height, image.width}, std::vector<float>(plane * 3, 0.0f)};
  constexpr float mean[3] = {123.675f, 116.28f, 103.53f};
  constexpr float stdev[3] = {58.395f, 57.12f, 57.375f};
  for (std::size_t i = 0; i < plane; ++i) {
    for (int c = 0; c < 3; ++c) {
      t.values[c * plane + i] = (static_cast<float>(image.pixels[i * 3 + c]) - mean[c]) / stdev[c];
    }
  }
  return t;
}

CellColour cellColourStats(const RgbImage& crop) {
  CellColour out;
  constexpr double radius = 13.125, radius2 = 172.265625;
  const int maxRow = crop.height - 1, maxCol = crop.width - 1;
  for (int r = 0; r < 10; ++r) {
    for (int c = 0; c < 9; ++c) {
      const double cy = (r * 400.0) / 9 + 25, cx = (c * 350.0) * 0.125 + 25;
      const int y0 = std::max(0, static_cast<int>(std::floor(cy - radius)));
      const int y1 = std::min(static_cast<int>(std::ceil(cy + radius)), maxRow);
      const int x0 = std::max(0, static_cast<int>(std::floor(cx - radius)));
      const int x1 = std::min(static_cast<int>(std::ceil(cx + radius)), maxCol);
      double luma = 0, redness = 0;
      std::size_t count = 0;
      for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
          if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > radius2) continue;
          const std::uint8_t* p = crop.at(x, y);
          luma += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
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

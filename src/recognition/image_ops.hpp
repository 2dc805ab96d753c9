#pragma once
// Pixel work of the recognition pipeline on plain 8-bit RGB buffers. The
// arithmetic (sampling order, rounding, clamps) is what the models were
// trained against, so it is written out here instead of borrowed from an
// imaging library, whose resizes and warps round differently.
#include <array>
#include <cstdint>
#include <vector>

namespace corvessa::recognition {

// Row-major RGB, 3 bytes per pixel, no padding: pixel (x, y) at (y·width + x)·3.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  RgbImage() = default;
  RgbImage(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 3, 0) {}
  const std::uint8_t* at(int x, int y) const { return &pixels[(static_cast<std::size_t>(y) * width + x) * 3]; }
  std::uint8_t* at(int x, int y) { return &pixels[(static_cast<std::size_t>(y) * width + x) * 3]; }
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

// Resize by sampling each destination pixel's centre; the clamp keeps every
// sample inside, so a resize never brings in black. Needs a source of at
// least 2 × 2 pixels.
RgbImage resizeBilinear(const RgbImage& image, int dstWidth, int dstHeight);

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

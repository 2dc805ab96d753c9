#pragma once
// Decodes PNG, JPEG, WebP and BMP into 8-bit RGB, telling the format from the
// content, never from a file name. Orientation metadata is not applied.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "core/result.hpp"
#include "image_ops.hpp"

namespace corvessa::recognition {

enum class ImageFormat { Png, Jpeg, Webp, Bmp };

// The format whose whole header the first bytes hold (PNG: signature and a
// sound IHDR; JPEG: start of image and a marker; WebP: a RIFF holding WEBP
// and a VP8 chunk; BMP: file and info headers that agree), or nothing.
std::optional<ImageFormat> sniffImageFormat(std::span<const std::uint8_t> bytes);

// Photos larger than this are refused from their header, before any pixel is
// decoded, so a small file cannot ask for gigabytes: by count, and by the
// memory the decoder needs for them (a progressive JPEG keeps every
// coefficient).
inline constexpr std::uint64_t kMaxImagePixels = 100'000'000;
inline constexpr std::uint64_t kMaxDecodeBytes = 512ull << 20;

// The size a picture of width × height pixels is wanted at, or why it cannot
// be used.
using SizeFor = Result<std::pair<int, int>> (*)(int width, int height);

// Grey is expanded, alpha dropped without compositing, 16-bit samples reduced
// to 8 bits. The error is the decoder's text.
//
// With `sizeFor`, the picture comes out at the size it names (never larger
// than the file's own), shrunk while it is read: a JPEG is decoded at the
// smallest of its 1/8 steps that still covers that size, and every format is
// resized bilinearly from there, row by row where the format allows.
Result<RgbImage> decodeImage(std::span<const std::uint8_t> bytes, SizeFor sizeFor = nullptr);

}  // namespace corvessa::recognition

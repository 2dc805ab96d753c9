#pragma once
// Decodes PNG, JPEG, WebP and BMP into 8-bit RGB, telling the format from the
// content, never from a file name. Orientation metadata is not applied.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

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
// coefficient, a PNG is read as RGBA beside its RGB copy).
inline constexpr std::uint64_t kMaxImagePixels = 100'000'000;
inline constexpr std::uint64_t kMaxDecodeBytes = 512ull << 20;

// Grey is expanded, alpha dropped without compositing, 16-bit samples reduced
// to 8 bits. The error is the decoder's text.
Result<RgbImage> decodeImage(std::span<const std::uint8_t> bytes);

}  // namespace corvessa::recognition

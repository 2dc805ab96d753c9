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

// The format named by the first bytes, or nothing.
std::optional<ImageFormat> sniffImageFormat(std::span<const std::uint8_t> bytes);

// Photos larger than this are refused from their header, before any pixel is
// decoded, so a small file cannot ask for gigabytes.
inline constexpr std::uint64_t kMaxImagePixels = 100'000'000;

// Grey is expanded, alpha dropped without compositing, 16-bit samples reduced
// to 8 bits. The error is the decoder's text.
Result<RgbImage> decodeImage(std::span<const std::uint8_t> bytes);

}  // namespace corvessa::recognition

#include "decode.hpp"

#include <png.h>
#include <webp/decode.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string_view>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace corvessa::recognition {

namespace {

// `bytesPerPixel`: what decoding holds per pixel at its peak, the RGB result
// included.
Status checkDimensions(std::uint64_t w, std::uint64_t h, std::uint64_t bytesPerPixel) {
  if (w == 0 || h == 0) return Error{"image has no pixels"};
  if (w > 1'000'000 || h > 1'000'000 || w * h > kMaxImagePixels || w * h * bytesPerPixel > kMaxDecodeBytes) {
    return Error{"image of " + std::to_string(w) + " × " + std::to_string(h) + " pixels is larger than allowed"};
  }
  return okStatus();
}

Result<RgbImage> decodePng(std::span<const std::uint8_t> bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    return Error{std::string("PNG: ") + image.message};
  }
  if (auto ok = checkDimensions(image.width, image.height, 4 + 3); !ok.ok()) {
    png_image_free(&image);
    return Error{ok.error()};
  }
  // Read as RGBA so that a transparent picture keeps its colours: the alpha
  // is dropped afterwards, not composited.
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    std::string why = image.message;
    png_image_free(&image);
    return Error{"PNG: " + why};
  }
  RgbImage out(static_cast<int>(image.width), static_cast<int>(image.height));
  const std::size_t n = static_cast<std::size_t>(out.width) * out.height;
  for (std::size_t i = 0; i < n; ++i) std::memcpy(&out.pixels[i * 3], &rgba[i * 4], 3);
  return out;
}

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void onJpegError(j_common_ptr info) {
  auto* err = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, err->message);
  std::longjmp(err->jump, 1);
}

// Kept free of C++ objects with destructors between setjmp and longjmp.
Result<RgbImage> decodeJpeg(std::span<const std::uint8_t> bytes) {
  jpeg_decompress_struct info;
  JpegError err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = onJpegError;
  err.message[0] = 0;
  RgbImage* out = nullptr;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    delete out;
    return Error{std::string("JPEG: ") + err.message};
  }
  jpeg_create_decompress(&info);
  // The decoder's own allocations stay under the cap too (it has no disk to
  // spill to, so past it the decode fails instead of growing).
  info.mem->max_memory_to_use = static_cast<long>(kMaxDecodeBytes);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  // A progressive image keeps all its coefficients (two bytes for each
  // sample of each component) until the last scan.
  if (auto ok = checkDimensions(info.image_width, info.image_height,
                                3 + (info.progressive_mode ? 2ull * info.num_components : 0));
      !ok.ok()) {
    jpeg_destroy_decompress(&info);
    return Error{ok.error()};
  }
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  out = new RgbImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out->at(0, static_cast<int>(info.output_scanline));
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  RgbImage result = std::move(*out);
  delete out;
  return result;
}

Result<RgbImage> decodeWebp(std::span<const std::uint8_t> bytes) {
  int w = 0, h = 0;
  if (!WebPGetInfo(bytes.data(), bytes.size(), &w, &h)) return Error{"WebP: not a readable WebP image"};
  if (auto ok = checkDimensions(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h), 3); !ok.ok()) {
    return Error{ok.error()};
  }
  RgbImage out(w, h);
  if (!WebPDecodeRGBInto(bytes.data(), bytes.size(), out.pixels.data(), out.pixels.size(), w * 3)) {
    return Error{"WebP: the image data could not be decoded"};
  }
  return out;
}

std::uint32_t le32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Uncompressed BMP: 24 and 32 bits (with or without bit fields) and palettes
// of 1, 4 and 8 bits, the forms screenshots and editors write.
Result<RgbImage> decodeBmp(std::span<const std::uint8_t> b) {
  if (b.size() < 26) return Error{"BMP: file too short"};
  const std::uint32_t dataOffset = le32(&b[10]);
  const std::uint32_t headerSize = le32(&b[14]);
  if (headerSize < 12 || 14 + std::uint64_t(headerSize) > b.size()) return Error{"BMP: bad header"};
  std::int64_t w, h;
  std::uint16_t bpp;
  std::uint32_t compression = 0, paletteCount = 0;
  std::uint32_t masks[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};
  if (headerSize == 12) {
    w = le16(&b[18]);
    h = static_cast<std::int16_t>(le16(&b[20]));
    bpp = le16(&b[24]);
  } else {
    if (headerSize < 40) return Error{"BMP: bad header"};
    w = static_cast<std::int32_t>(le32(&b[18]));
    h = static_cast<std::int32_t>(le32(&b[22]));
    bpp = le16(&b[28]);
    compression = le32(&b[30]);
    paletteCount = le32(&b[46]);
    if (compression == 3 || compression == 6) {
      std::size_t at = headerSize >= 52 ? 54 : 14 + headerSize;
      if (at + 12 > b.size()) return Error{"BMP: bad bit fields"};
      for (int i = 0; i < 3; ++i) masks[i] = le32(&b[at + 4 * i]);
    } else if (compression != 0) {
      return Error{"BMP: compressed bitmaps are not supported"};
    }
  }
  const bool bottomUp = h > 0;
  if (h < 0) h = -h;
  if (w <= 0) return Error{"BMP: bad width"};
  if (auto ok = checkDimensions(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h), 3); !ok.ok()) {
    return Error{ok.error()};
  }
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) {
    return Error{"BMP: " + std::to_string(bpp) + "-bit pixels are not supported"};
  }
  std::vector<Rgb> palette;
  if (bpp <= 8) {
    const std::size_t entry = headerSize == 12 ? 3 : 4;
    std::size_t count = paletteCount ? paletteCount : (1u << bpp);
    std::size_t at = 14 + headerSize;
    if (count > 256 || at + count * entry > b.size()) return Error{"BMP: bad palette"};
    for (std::size_t i = 0; i < count; ++i)
      palette.push_back({b[at + i * entry + 2], b[at + i * entry + 1], b[at + i * entry]});
  }
  const std::uint64_t stride = ((static_cast<std::uint64_t>(w) * bpp + 31) / 32) * 4;
  if (dataOffset > b.size() || stride * h > b.size() - dataOffset) return Error{"BMP: pixel data is cut short"};
  auto channel = [](std::uint32_t v, std::uint32_t mask) -> std::uint8_t {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    std::uint32_t max = mask >> shift, value = (v & mask) >> shift;
    return static_cast<std::uint8_t>((value * 255 + max / 2) / max);
  };
  RgbImage out(static_cast<int>(w), static_cast<int>(h));
  for (std::int64_t y = 0; y < h; ++y) {
    const std::uint8_t* row = &b[dataOffset + stride * static_cast<std::uint64_t>(bottomUp ? h - 1 - y : y)];
    for (std::int64_t x = 0; x < w; ++x) {
      std::uint8_t* px = out.at(static_cast<int>(x), static_cast<int>(y));
      if (bpp == 24) {
        px[0] = row[x * 3 + 2], px[1] = row[x * 3 + 1], px[2] = row[x * 3];
      } else if (bpp == 32) {
        std::uint32_t v = le32(&row[x * 4]);
        px[0] = channel(v, masks[0]), px[1] = channel(v, masks[1]), px[2] = channel(v, masks[2]);
      } else {
        const std::uint64_t bit = static_cast<std::uint64_t>(x) * bpp;
        const unsigned index = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        if (index >= palette.size()) return Error{"BMP: colour index outside the palette"};
        std::copy(palette[index].begin(), palette[index].end(), px);
      }
    }
  }
  return out;
}

}  // namespace

namespace {

std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

bool startsWith(std::span<const std::uint8_t> b, std::string_view sig, std::size_t at = 0) {
  return b.size() >= at + sig.size() &&
         std::equal(sig.begin(), sig.end(), b.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char s, std::uint8_t c) { return static_cast<std::uint8_t>(s) == c; });
}

// Signature, then IHDR as the first chunk: 13 bytes, a size, and a bit
// depth the colour type allows.
bool isPngHeader(std::span<const std::uint8_t> b) {
  if (!startsWith(b, "\x89PNG\r\n\x1a\n") || b.size() < 33) return false;
  if (be32(&b[8]) != 13 || !startsWith(b, "IHDR", 12)) return false;
  const std::uint32_t w = be32(&b[16]), h = be32(&b[20]);
  if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return false;
  const unsigned depth = b[24], colour = b[25];
  auto depthIn = [&](std::initializer_list<unsigned> allowed) {
    return std::find(allowed.begin(), allowed.end(), depth) != allowed.end();
  };
  bool depthOk = (colour == 0 && depthIn({1, 2, 4, 8, 16})) || (colour == 3 && depthIn({1, 2, 4, 8})) ||
                 ((colour == 2 || colour == 4 || colour == 6) && depthIn({8, 16}));
  return depthOk && b[26] == 0 && b[27] == 0 && b[28] <= 1;
}

// Start of image, then a marker segment with a sound length.
bool isJpegHeader(std::span<const std::uint8_t> b) {
  if (b.size() < 6 || b[0] != 0xFF || b[1] != 0xD8 || b[2] != 0xFF) return false;
  const std::uint8_t marker = b[3];
  if (marker < 0xC0 || marker == 0xFF || marker == 0xD8 || marker == 0xD9 || (marker >= 0xD0 && marker <= 0xD7)) {
    return false;
  }
  return ((b[4] << 8) | b[5]) >= 2;
}

// "RIFF" <size> "WEBP", then a VP8, VP8L or VP8X chunk.
bool isWebpHeader(std::span<const std::uint8_t> b) {
  if (b.size() < 20 || !startsWith(b, "RIFF") || !startsWith(b, "WEBP", 8)) return false;
  if (le32(&b[4]) < 12) return false;
  return startsWith(b, "VP8 ", 12) || startsWith(b, "VP8L", 12) || startsWith(b, "VP8X", 12);
}

// "BM", a known info header, one plane, a pixel depth bitmaps use, pixel
// data that starts after the headers and inside the size the file states.
bool isBmpHeader(std::span<const std::uint8_t> b) {
  if (b.size() < 26 || !startsWith(b, "BM")) return false;
  const std::uint32_t fileSize = le32(&b[2]), dataOffset = le32(&b[10]), headerSize = le32(&b[14]);
  if (fileSize != 0 && fileSize < 26) return false;
  if (headerSize != 12 && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 64 &&
      headerSize != 108 && headerSize != 124) {
    return false;
  }
  if (b.size() < (headerSize == 12 ? 26u : 34u)) return false;
  if (dataOffset < 14 + headerSize || (fileSize != 0 && dataOffset >= fileSize)) return false;
  const std::uint16_t planes = headerSize == 12 ? le16(&b[22]) : le16(&b[26]);
  const std::uint16_t bpp = headerSize == 12 ? le16(&b[24]) : le16(&b[28]);
  if (planes != 1) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  if (headerSize == 12) return le16(&b[18]) != 0 && le16(&b[20]) != 0;
  const auto w = static_cast<std::int32_t>(le32(&b[18])), h = static_cast<std::int32_t>(le32(&b[22]));
  return w > 0 && h != 0 && le32(&b[30]) <= 6;
}

}  // namespace

std::optional<ImageFormat> sniffImageFormat(std::span<const std::uint8_t> b) {
  if (isPngHeader(b)) return ImageFormat::Png;
  if (isJpegHeader(b)) return ImageFormat::Jpeg;
  if (isWebpHeader(b)) return ImageFormat::Webp;
  if (isBmpHeader(b)) return ImageFormat::Bmp;
  return std::nullopt;
}

Result<RgbImage> decodeImage(std::span<const std::uint8_t> bytes) {
  auto format = sniffImageFormat(bytes);
  if (!format) return Error{"the image format could not be determined"};
  switch (*format) {
    case ImageFormat::Png: return decodePng(bytes);
    case ImageFormat::Jpeg: return decodeJpeg(bytes);
    case ImageFormat::Webp: return decodeWebp(bytes);
    case ImageFormat::Bmp: return decodeBmp(bytes);
  }
  return Error{"unknown image format"};
}

}  // namespace corvessa::recognition

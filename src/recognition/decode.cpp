#include "decode.hpp"

#include <png.h>
#include <webp/decode.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

using Size = std::pair<int, int>;

Result<Size> targetSize(SizeFor sizeFor, int w, int h) {
  if (!sizeFor) return Size{w, h};
  auto size = sizeFor(w, h);
  if (!size.ok()) return size;
  // Never larger than the picture: the decoders only shrink.
  return Size{std::min(size->first, w), std::min(size->second, h)};
}

// A whole decoded picture brought to its target size.
RgbImage atSize(RgbImage full, Size target) {
  if (full.width == target.first && full.height == target.second) return full;
  return resizeBilinear(full, target.first, target.second);
}

// Takes decoded rows top to bottom and builds the picture at its target size:
// straight into the result when nothing shrinks, else through a streaming
// resize, so the full-size picture is never held.
class RowSink {
 public:
  RowSink(int w, int h, Size target) {
    if (target == Size{w, h}) {
      direct_ = RgbImage(w, h);
    } else {
      resize_.emplace(w, h, target.first, target.second);
    }
  }
  std::uint8_t* nextRow() { return resize_ ? resize_->nextRow() : direct_.row(rows_); }
  void rowDone() {
    ++rows_;
    if (resize_) resize_->rowDone();
  }
  RgbImage take() { return resize_ ? resize_->take() : std::move(direct_); }

 private:
  int rows_ = 0;
  RgbImage direct_;
  std::optional<StreamingResize> resize_;
};

// The C decoders report errors by longjmp. Everything with a destructor lives
// in the job, which outlives the function that calls setjmp; that function
// holds only plain locals, so the jump skips no destructor.
struct DecodeJob {
  std::span<const std::uint8_t> bytes;
  SizeFor sizeFor = nullptr;
  Size target;
  std::optional<RowSink> sink;
  std::optional<RgbImage> whole;       // for pictures that do not arrive row by row
  std::string error;                   // a refusal of ours
  char message[JMSG_LENGTH_MAX] = {};  // the decoder's own error

  // The limits and the target size, once the header gives the picture's
  // size. False with `error` set when the picture is refused.
  bool admit(std::uint32_t w, std::uint32_t h, std::uint64_t bytesPerPixel) {
    if (auto ok = checkDimensions(w, h, bytesPerPixel); !ok.ok()) {
      error = ok.error();
      return false;
    }
    auto size = targetSize(sizeFor, static_cast<int>(w), static_cast<int>(h));
    if (!size.ok()) {
      error = size.error();
      return false;
    }
    target = *size;
    return true;
  }
};

// Runs one decoder's job and answers its picture at the target size.
template <class Job>
Result<RgbImage> decodeWith(bool (*run)(Job&), const char* format, std::span<const std::uint8_t> bytes,
                            SizeFor sizeFor) {
  Job job;
  job.bytes = bytes;
  job.sizeFor = sizeFor;
  if (!run(job)) {
    if (!job.error.empty()) return Error{job.error};
    return Error{std::string(format) + ": " + (job.message[0] ? job.message : "out of memory")};
  }
  if (job.whole) return atSize(std::move(*job.whole), job.target);
  return job.sink->take();
}

struct PngJob : DecodeJob {
  std::size_t read = 0;
  png_structp png = nullptr;
  png_infop info = nullptr;

  ~PngJob() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

void onPngError(png_structp png, png_const_charp text) {
  auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
  std::snprintf(job->message, sizeof job->message, "%s", text);
  png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

void readPngBytes(png_structp png, png_bytep out, png_size_t length) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (length > job->bytes.size() - job->read) png_error(png, "the file is cut short");
  std::memcpy(out, job->bytes.data() + job->read, length);
  job->read += length;
}

// After the header: the limits, the target size and where rows go. False with
// `job.error` set when the picture is refused.
bool preparePng(PngJob& job, std::uint32_t w, std::uint32_t h, bool interlaced) {
  // Rows stream into the result; an interlaced picture is held whole in RGB.
  if (!job.admit(w, h, 3)) return false;
  if (interlaced) {
    job.whole.emplace(static_cast<int>(w), static_cast<int>(h));
  } else {
    job.sink.emplace(static_cast<int>(w), static_cast<int>(h), job.target);
  }
  return true;
}

// Plain locals only (see PngJob).
bool runPng(PngJob& job) {
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, onPngError, onPngWarning);
  if (!job.png) return false;
  job.info = png_create_info_struct(job.png);
  if (!job.info) return false;
  if (setjmp(png_jmpbuf(job.png))) return false;
  png_set_read_fn(job.png, &job, readPngBytes);
  png_read_info(job.png, job.info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(job.png, job.info, &w, &h, &depth, &colour, &interlace, nullptr, nullptr);
  // To 8-bit RGB with libpng's own row transforms; no gamma is applied, and
  // transparency is dropped, never composited.
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(job.png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(job.png);
  if (depth == 16) png_set_scale_16(job.png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(job.png);
  png_set_strip_alpha(job.png);
  const int passes = png_set_interlace_handling(job.png);
  png_read_update_info(job.png, job.info);
  if (png_get_channels(job.png, job.info) != 3 || png_get_bit_depth(job.png, job.info) != 8 ||
      png_get_rowbytes(job.png, job.info) != static_cast<png_size_t>(w) * 3) {
    png_error(job.png, "unexpected pixel layout after conversion to RGB");
  }
  if (!preparePng(job, w, h, passes > 1)) return false;
  if (job.whole) {
    for (int pass = 0; pass < passes; ++pass) {
      for (png_uint_32 y = 0; y < h; ++y) png_read_row(job.png, job.whole->row(static_cast<int>(y)), nullptr);
    }
  } else {
    for (png_uint_32 y = 0; y < h; ++y) {
      png_read_row(job.png, job.sink->nextRow(), nullptr);
      job.sink->rowDone();
    }
  }
  png_read_end(job.png, nullptr);
  return true;
}

struct JpegJob : DecodeJob {
  jpeg_decompress_struct info{};
  jpeg_error_mgr mgr{};
  std::jmp_buf jump{};
  bool created = false;

  ~JpegJob() {
    if (created) jpeg_destroy_decompress(&info);
  }
};

void onJpegError(j_common_ptr info) {
  auto* job = static_cast<JpegJob*>(info->client_data);
  (*info->err->format_message)(info, job->message);
  std::longjmp(job->jump, 1);
}

// After the header: the limits, the smallest DCT scale that still covers the
// target, and where rows go. False with `job.error` set when refused.
bool prepareJpeg(JpegJob& job) {
  jpeg_decompress_struct& info = job.info;
  // A progressive image keeps all its coefficients (two bytes for each
  // sample of each component) until the last scan.
  if (!job.admit(info.image_width, info.image_height, 3 + (info.progressive_mode ? 2ull * info.num_components : 0))) {
    return false;
  }
  info.out_color_space = JCS_RGB;
  // Scaling inside the inverse DCT costs less than decoding every pixel and
  // shrinking afterwards; the resize then covers only what is left.
  for (unsigned n = 1; n <= 8; ++n) {
    info.scale_num = n;
    info.scale_denom = 8;
    jpeg_calc_output_dimensions(&info);
    if (static_cast<int>(info.output_width) >= job.target.first &&
        static_cast<int>(info.output_height) >= job.target.second) {
      break;
    }
  }
  return true;
}

// Once decoding has started and the output size is settled.
void startJpegRows(JpegJob& job) {
  const int w = static_cast<int>(job.info.output_width), h = static_cast<int>(job.info.output_height);
  job.sink.emplace(w, h, Size{std::min(job.target.first, w), std::min(job.target.second, h)});
}

// Plain locals only (see PngJob).
bool runJpeg(JpegJob& job) {
  jpeg_decompress_struct& info = job.info;
  info.err = jpeg_std_error(&job.mgr);
  job.mgr.error_exit = onJpegError;
  info.client_data = &job;
  if (setjmp(job.jump)) return false;
  jpeg_create_decompress(&info);
  job.created = true;
  // The decoder's own allocations stay under the cap too (it has no disk to
  // spill to, so past it the decode fails instead of growing).
  info.mem->max_memory_to_use = static_cast<long>(kMaxDecodeBytes);
  jpeg_mem_src(&info, job.bytes.data(), static_cast<unsigned long>(job.bytes.size()));
  jpeg_read_header(&info, TRUE);
  if (!prepareJpeg(job)) return false;
  jpeg_start_decompress(&info);
  startJpegRows(job);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = job.sink->nextRow();
    jpeg_read_scanlines(&info, &row, 1);
    job.sink->rowDone();
  }
  jpeg_finish_decompress(&info);
  return true;
}

Result<RgbImage> decodeWebp(std::span<const std::uint8_t> bytes, SizeFor sizeFor) {
  int w = 0, h = 0;
  if (!WebPGetInfo(bytes.data(), bytes.size(), &w, &h)) return Error{"WebP: not a readable WebP image"};
  if (auto ok = checkDimensions(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h), 3); !ok.ok()) {
    return Error{ok.error()};
  }
  auto target = targetSize(sizeFor, w, h);
  if (!target.ok()) return Error{target.error()};
  RgbImage out(w, h);
  if (!WebPDecodeRGBInto(bytes.data(), bytes.size(), out.pixels.data(), out.pixels.size(), w * 3)) {
    return Error{"WebP: the image data could not be decoded"};
  }
  return atSize(std::move(out), *target);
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

Result<RgbImage> decodeImage(std::span<const std::uint8_t> bytes, SizeFor sizeFor) {
  auto format = sniffImageFormat(bytes);
  if (!format) return Error{"the image format could not be determined"};
  switch (*format) {
    case ImageFormat::Png: return decodeWith(runPng, "PNG", bytes, sizeFor);
    case ImageFormat::Jpeg: return decodeWith(runJpeg, "JPEG", bytes, sizeFor);
    case ImageFormat::Webp: return decodeWebp(bytes, sizeFor);
    case ImageFormat::Bmp: {
      auto full = decodeBmp(bytes);
      if (!full.ok()) return full;
      auto target = targetSize(sizeFor, full->width, full->height);
      if (!target.ok()) return Error{target.error()};
      return atSize(std::move(*full), *target);
    }
  }
  return Error{"unknown image format"};
}

}  // namespace corvessa::recognition

// Decoding: the PNG forms reach 8-bit RGB as they should, a photo shrinks
// to the size asked for while it is read, and a small file must not make the
// decoder ask for more memory than a photo ever needs.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "fake_models.hpp"
#include "recognition/decode.hpp"

namespace corvessa::recognition {
namespace {

// A JPEG of the picture, encoded here.
std::vector<std::uint8_t> jpegOf(const RgbImage& img, bool progressive = false) {
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  // The error manager must be in place before the compressor is created, since creating it can
  // already report an error.
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  // With a null buffer and size 0, libjpeg allocates the output itself and enlarges it as needed;
  // the caller has to free it.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(img.width);
  info.image_height = static_cast<JDIMENSION>(img.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // Derives its settings from the input colour space, so that must be set before; quality and
  // progression change the defaults and so come after.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // The library's row type isn't const, but compressing only reads the row.
    JSAMPROW r = const_cast<std::uint8_t*>(img.row(static_cast<int>(info.next_scanline)));
    jpeg_write_scanlines(&info, &r, 1);
  }
  // Writes what is still buffered and sets `out` and `size` to their final values, so the bytes
  // can be copied only after it.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<std::uint8_t> bytes(out, out + size);
  std::free(out);
  return bytes;
}

// A real 32 x 32 JPEG, progressive or baseline, encoded here.
std::vector<std::uint8_t> smallJpeg(bool progressive) {
  RgbImage grey(32, 32);
  std::fill(grey.pixels.begin(), grey.pixels.end(), 128);
  return jpegOf(grey, progressive);
}

// The same file claiming another size in its frame header.
std::vector<std::uint8_t> claimingSize(std::vector<std::uint8_t> jpeg, unsigned w, unsigned h) {
  // Looks for the frame header, FF C0 for baseline or FF C2 for progressive, starting after the
  // two-byte start marker. Two bytes of length and one of precision follow the marker, then height
  // and width, high byte first: 9000 is stored as 23 28 in hex.
  for (std::size_t i = 2; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      jpeg[i + 5] = static_cast<std::uint8_t>(h >> 8), jpeg[i + 6] = static_cast<std::uint8_t>(h);
      jpeg[i + 7] = static_cast<std::uint8_t>(w >> 8), jpeg[i + 8] = static_cast<std::uint8_t>(w);
      return jpeg;
    }
  }
  ADD_FAILURE() << "no frame header";
  return jpeg;
}

TEST(DecodeLimits, AProgressiveJpegIsRefusedByTheMemoryItNeeds) {
  // Both kinds decode at their true size, so the refusal below is due to the claimed size and not
  // to the progressive form.
  for (bool progressive : {false, true}) {
    auto r = decodeImage(smallJpeg(progressive));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->width, 32);
  }
  // 81 million pixels are under the count, but a progressive decode keeps
  // two bytes per sample besides the RGB result: far past the memory cap.
  auto big = decodeImage(claimingSize(smallJpeg(true), 9000, 9000));
  // The file still holds the data of 32 x 32 pixels, so the refusal has to come from its header.
  // At 9000 x 9000 the RGB result alone would take 243 million bytes.
  ASSERT_FALSE(big.ok());
  EXPECT_EQ(big.error(), "image of 9000 × 9000 pixels is larger than allowed");
}

// A PNG of the given form, written with libpng: `sample(x, y, channel)`
// gives each stored sample (an index for palette pictures).
struct PngForm {
  // `depth` is in bits per sample. The palette and the transparency are written only when they
  // aren't empty.
  int colourType, depth;
  bool interlaced = false;
  std::vector<png_color> palette = {};
  std::vector<png_byte> transparency = {};
};

std::vector<std::uint8_t> pngOf(int w, int h, const PngForm& form,
                                const std::function<unsigned(int, int, int)>& sample) {
  std::vector<std::uint8_t> bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back to here, so the clean-up and the failure are handled in
  // this one place.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "PNG writer failed";
    return {};
  }
  png_set_write_fn(
      png, &bytes,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
        out->insert(out->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, w, h, form.depth, form.colourType, form.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!form.palette.empty()) png_set_PLTE(png, info, form.palette.data(), static_cast<int>(form.palette.size()));
  if (!form.transparency.empty()) {
    png_set_tRNS(png, info, form.transparency.data(), static_cast<int>(form.transparency.size()), nullptr);
  }
  png_write_info(png, info);
  const int channels = png_get_channels(png, info);
  // Starts at zero because samples of less than 8 bits are OR-ed into their byte.
  std::vector<std::vector<png_byte>> rows(h, std::vector<png_byte>(png_get_rowbytes(png, info), 0));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < channels; ++c) {
        const unsigned v = sample(x, y, c);
        const std::size_t i = static_cast<std::size_t>(x) * channels + c;
        if (form.depth == 16) {
          // PNG stores 16-bit samples with the high byte first.
          rows[y][i * 2] = static_cast<png_byte>(v >> 8), rows[y][i * 2 + 1] = static_cast<png_byte>(v);
        } else if (form.depth == 8) {
          rows[y][i] = static_cast<png_byte>(v);
        } else {
          // Packs small samples from the high end of each byte. At 4 bits, x = 1 has bit 4 and
          // shift 0, the low half of byte 0; x = 2 has bit 8 and shift 4, the high half of byte 1.
          const std::size_t bit = i * form.depth;
          rows[y][bit / 8] |= static_cast<png_byte>(v << (8 - form.depth - bit % 8));
        }
      }
    }
  }
  std::vector<png_bytep> pointers;
  for (auto& r : rows) pointers.push_back(r.data());
  // Takes the whole picture and makes the passes of an interlaced file itself, so the rows are
  // prepared the same way for both forms.
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

TEST(DecodePng, EveryFormComesOutAsEightBitRgb) {
  // The expected colour follows from `sample` at x = 2, y = 1: for "rgb" that is 2 * 40 + 1 * 9 =
  // 89, plus the channel number. A 1-bit grey of 1 is stretched to 255.
  struct Case {
    const char* name;
    PngForm form;
    std::function<unsigned(int, int, int)> sample;
    Rgb expected;  // at (2, 1)
  } cases[] = {
      {"rgb", {PNG_COLOR_TYPE_RGB, 8}, [](int x, int y, int c) { return x * 40 + y * 9 + c; }, {89, 90, 91}},
      {"rgb interlaced",
       {PNG_COLOR_TYPE_RGB, 8, true},
       [](int x, int y, int c) { return x * 40 + y * 9 + c; },
       {89, 90, 91}},
      // Alpha is dropped, never composited: a clear pixel keeps its colour.
      {"rgba", {PNG_COLOR_TYPE_RGBA, 8}, [](int, int, int c) { return c == 3 ? 0u : 50u * (c + 1); }, {50, 100, 150}},
      {"grey", {PNG_COLOR_TYPE_GRAY, 8}, [](int x, int, int) { return 60u * x; }, {120, 120, 120}},
      {"grey 1-bit", {PNG_COLOR_TYPE_GRAY, 1}, [](int x, int, int) { return x % 2 ? 0u : 1u; }, {255, 255, 255}},
      {"grey and alpha", {PNG_COLOR_TYPE_GRAY_ALPHA, 8}, [](int, int, int c) { return c ? 0u : 77u; }, {77, 77, 77}},
      {"palette with transparency",
       {PNG_COLOR_TYPE_PALETTE, 8, false, {{10, 20, 30}, {200, 100, 50}}, {0, 0}},
       [](int x, int, int) { return x == 2 ? 1u : 0u; },
       {200, 100, 50}},
      {"palette 4-bit",
       {PNG_COLOR_TYPE_PALETTE, 4, false, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}},
       [](int x, int, int) { return x == 2 ? 2u : 0u; },
       {7, 8, 9}},
      // 16-bit samples are reduced to their 8-bit value; no gamma is applied.
      {"rgb 16-bit",
       {PNG_COLOR_TYPE_RGB, 16},
       [](int, int, int c) { return c == 0   ? 0x8080u
                                    : c == 1 ? 0xFFFFu
                                             : 0u; },
       {128, 255, 0}},
      {"grey and alpha 16-bit",
       {PNG_COLOR_TYPE_GRAY_ALPHA, 16},
       [](int, int, int c) { return c ? 0u : 0x4040u; },
       {64, 64, 64}},
  };
  for (const auto& c : cases) {
    auto r = decodeImage(pngOf(5, 3, c.form, c.sample));
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error();
    EXPECT_EQ(r->width, 5) << c.name;
    EXPECT_EQ(r->height, 3) << c.name;
    const std::uint8_t* px = r->at(2, 1);
    EXPECT_EQ((Rgb{px[0], px[1], px[2]}), c.expected) << c.name;
  }
  auto cut = pngOf(5, 3, {PNG_COLOR_TYPE_RGB, 8}, [](int, int, int) { return 9u; });
  // The closing chunk is 12 bytes long, so the cut reaches 18 bytes further into the chunk with
  // the pixels.
  cut.resize(cut.size() - 30);
  auto r = decodeImage(cut);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().rfind("PNG: ", 0), 0u) << r.error();
}

// Red grows across and green grows down, so swapped axes, rows or channels would show. Blue stays
// between 28 and 228, so the conversion to a byte can't overflow.
RgbImage gradient(int w, int h) {
  RgbImage img(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = img.at(x, y);
      p[0] = static_cast<std::uint8_t>(x * 255 / w), p[1] = static_cast<std::uint8_t>(y * 255 / h);
      p[2] = static_cast<std::uint8_t>(128 + 100 * std::sin(x * 0.05) * std::cos(y * 0.07));
    }
  }
  return img;
}

Result<std::pair<int, int>> halfSize(int w, int h) { return std::pair{w / 2, h / 2}; }
// Gives 597 x 447 for 960 x 720, just under the 600 x 450 of libjpeg's 5/8 scale, so a scaled
// decode can't hit the size exactly and a resize has to finish it.
Result<std::pair<int, int>> fiveEighthsLess(int w, int h) { return std::pair{w * 5 / 8 - 3, h * 5 / 8 - 3}; }
// Stands for a caller that rejects the dimensions; its error must come back from decodeImage
// unchanged.
Result<std::pair<int, int>> refused(int, int) { return Error{"too thin"}; }

TEST(DecodeToSize, LosslessFormatsShrinkExactlyAsTheResizeWould) {
  const RgbImage img = gradient(301, 203);
  // 150 x 101 is what halfSize makes of 301 x 203 with the halves cut off; the two must agree, or
  // the comparison below means nothing.
  const RgbImage expected = resizeBilinear(img, 150, 101);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"png", pngOf(301, 203, {PNG_COLOR_TYPE_RGB, 8}, [&](int x, int y, int c) { return img.at(x, y)[c]; })},
      {"png interlaced",
       pngOf(301, 203, {PNG_COLOR_TYPE_RGB, 8, true}, [&](int x, int y, int c) { return img.at(x, y)[c]; })},
      {"bmp", testing::bmpBytes(img)},
  };
  for (const auto& c : cases) {
    auto r = decodeImage(c.bytes, halfSize);
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error();
    // Exact equality is possible because these formats lose nothing: the decoder starts from the
    // same pixels as the direct resize.
    EXPECT_EQ(r->pixels, expected.pixels) << c.name;
    auto no = decodeImage(c.bytes, refused);
    ASSERT_FALSE(no.ok()) << c.name;
    EXPECT_EQ(no.error(), "too thin") << c.name;
  }
}

TEST(DecodeToSize, ALargeJpegIsDecodedAtAReducedScale) {
  const RgbImage img = gradient(960, 720);
  const auto bytes = jpegOf(img);
  // Both results come from the same JPEG, so the loss of encoding is common to them and the
  // difference measures the way of shrinking.
  const RgbImage full = *decodeImage(bytes);
  for (auto sizeFor : {halfSize, fiveEighthsLess}) {
    auto [w, h] = *sizeFor(960, 720);
    auto r = decodeImage(bytes, sizeFor);
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_EQ(r->width, w);
    ASSERT_EQ(r->height, h);
    // Close to shrinking the full decode: the scaled inverse DCT averages
    // where the bilinear resize samples.
    const RgbImage shrunk = resizeBilinear(full, w, h);
    // Two limits, since an average can hide a few bad spots: the mean difference per sample must
    // stay under 1.5 and the largest under 24.
    double total = 0;
    int worst = 0;
    for (std::size_t i = 0; i < shrunk.pixels.size(); ++i) {
      const int d = std::abs(int(r->pixels[i]) - int(shrunk.pixels[i]));
      total += d;
      worst = std::max(worst, d);
    }
    EXPECT_LT(total / shrunk.pixels.size(), 1.5) << w << "x" << h;
    EXPECT_LT(worst, 24) << w << "x" << h;
  }
}

}  // namespace
}  // namespace corvessa::recognition

// Decoding limits: a small file must not make the decoder ask for more
// memory than a photo ever needs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "recognition/decode.hpp"

namespace corvessa::recognition {
namespace {

// A real 32 x 32 JPEG, progressive or baseline, encoded here.
std::vector<std::uint8_t> smallJpeg(bool progressive) {
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = 32;
  info.image_height = 32;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<std::uint8_t> row(32 * 3, 128);
  while (info.next_scanline < 32) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<std::uint8_t> bytes(out, out + size);
  std::free(out);
  return bytes;
}

// The same file claiming another size in its frame header.
std::vector<std::uint8_t> claimingSize(std::vector<std::uint8_t> jpeg, unsigned w, unsigned h) {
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
  for (bool progressive : {false, true}) {
    auto r = decodeImage(smallJpeg(progressive));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->width, 32);
  }
  // 81 million pixels are under the count, but a progressive decode keeps
  // two bytes per sample besides the RGB result: far past the memory cap.
  auto big = decodeImage(claimingSize(smallJpeg(true), 9000, 9000));
  ASSERT_FALSE(big.ok());
  EXPECT_EQ(big.error(), "image of 9000 × 9000 pixels is larger than allowed");
}

}  // namespace
}  // namespace corvessa::recognition

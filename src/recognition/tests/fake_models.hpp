#pragma once
// Made-up model outputs for pipeline tests, and a tiny BMP writer so a test
// can hand the pipeline the bytes of a picture it drew.
#include <cstring>
#include <functional>
#include <map>
#include <mutex>

#include "core/reply.hpp"
#include "recognition/model_runner.hpp"

namespace corvessa::recognition::testing {

class FakeRunner : public ModelRunner {
 public:
  std::map<std::string, Result<std::vector<ModelOutput>>> answers;       // by slot
  std::vector<std::pair<std::string, std::vector<std::int64_t>>> calls;  // slot, input shape

  Result<std::vector<ModelOutput>> run(const std::string&, std::string_view slot, const Tensor& input) override {
    calls.emplace_back(std::string(slot), input.shape);
    auto it = answers.find(std::string(slot));
    if (it == answers.end()) return Error{"no answer for " + std::string(slot)};
    return it->second;
  }
};

// Pose outputs with keypoint k's x peak at bin xs[k] and its y peak at
// ys[k], of height `peak`, over `bins` bins per keypoint.
inline std::vector<ModelOutput> poseOutputs(std::array<int, 4> xs, std::array<int, 4> ys, float peak = 1.0f,
                                            int bins = 512) {
  ModelOutput x{{1, 4, bins}, std::vector<float>(4 * bins, 0.0f)};
  ModelOutput y{{1, 4, bins}, std::vector<float>(4 * bins, 0.0f)};
  for (int k = 0; k < 4; ++k) {
    x.values[k * bins + xs[k]] = peak;
    y.values[k * bins + ys[k]] = peak;
  }
  return {x, y};
}

// Layout output naming label index `classOf(r, c)` at each intersection with
// the value `score`.
inline std::vector<ModelOutput> layoutOutputs(const std::function<int(int, int)>& classOf, float score = 0.9f,
                                              std::size_t length = 1440) {
  ModelOutput out{{1, 90, 16}, std::vector<float>(length, 0.0f)};
  for (int r = 0; r < 10; ++r) {
    for (int c = 0; c < 9; ++c) {
      std::size_t at = (r * 9 + c) * 16 + classOf(r, c);
      if (at < length) out.values[at] = score;
    }
  }
  return {out};
}

inline corvessa::Bytes bmpBytes(const RgbImage& img) {
  const std::uint32_t stride = (img.width * 3 + 3) & ~3u;
  const std::uint32_t size = 54 + stride * img.height;
  corvessa::Bytes b(size, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&b[at], &v, 4); };
  b[0] = 'B', b[1] = 'M';
  put32(2, size), put32(10, 54), put32(14, 40), put32(18, img.width), put32(22, img.height);
  b[26] = 1, b[28] = 24;
  for (int y = 0; y < img.height; ++y) {
    std::uint8_t* row = &b[54 + stride * (img.height - 1 - y)];
    for (int x = 0; x < img.width; ++x) {
      const std::uint8_t* p = img.at(x, y);
      row[x * 3] = p[2], row[x * 3 + 1] = p[1], row[x * 3 + 2] = p[0];
    }
  }
  return b;
}

}  // namespace corvessa::recognition::testing

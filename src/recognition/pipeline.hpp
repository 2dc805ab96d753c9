#pragma once
// Reads a xiangqi position from a photo: decode, downscale, find the four
// corners with the pose model, straighten the board, label the 90
// intersections with the layout model and measure the colour at each. Every
// decision about pieces is the page's; this answers raw labels, scores and
// colour statistics.
#include <array>
#include <span>
#include <string>

#include "core/reply.hpp"
#include "core/result.hpp"
#include "geometry.hpp"
#include "image_ops.hpp"
#include "model_runner.hpp"

namespace corvessa::recognition {

// The layout model's 16 classes, in output order.
inline constexpr std::array<char, 16> kCellLabels{'.', 'x', 'K', 'A', 'B', 'N', 'R', 'C',
                                                  'P', 'k', 'a', 'b', 'n', 'r', 'c', 'p'};
inline constexpr int kMaxWorkingSide = 1600;
inline constexpr float kMinCornerConfidence = 0.05f;

struct BoardRecognition {
  CellGrid<char> layout{};
  CellGrid<double> scores{};
  std::array<Point, 4> corners{};  // top-left, top-right, bottom-left, bottom-right; working-image pixels
  double processingTimeMs = 0;
  CellGrid<double> cellLuma{};
  CellGrid<double> cellRedness{};
};

// Milliseconds per stage of one recognition, for the benchmark. `pose` and
// `layout` include their model runs, which are also given alone.
struct StageTimes {
  double decode = 0, pose = 0, straighten = 0, layout = 0, stats = 0;
  double poseModel = 0, layoutModel = 0;
};

// The working size for a decoded photo: unchanged up to 1600 on the longer
// side, else scaled down to it.
std::pair<int, int> workingSize(int width, int height);

// The working size, or a refusal for an image under 2 pixels on a side, since
// nothing can be sampled inside it. The decoder shrinks to it while reading.
Result<std::pair<int, int>> workingSizeFor(int width, int height);

struct Corners {
  std::array<Point, 4> points{};  // in pose-image pixels
  float confidence = 0;           // the weakest keypoint's x peak × y peak
};

// Keypoint positions from the pose model's x bins (output 0) and y bins
// (output 1).
Result<Corners> readCorners(std::span<const ModelOutput> outputs);

struct Cells {
  CellGrid<char> labels{};
  CellGrid<double> scores{};
};

// Labels and winning values of the 90 intersections from output 0.
Result<Cells> readCells(std::span<const ModelOutput> outputs);

Result<BoardRecognition> recognizeBoard(std::span<const std::uint8_t> imageBytes, const std::string& posePath,
                                        const std::string& layoutPath, ModelRunner& runner,
                                        StageTimes* times = nullptr);

// The page's record: keys in a fixed order, non-finite numbers as null.
nlohmann::ordered_json boardRecognitionJson(const BoardRecognition& r);

}  // namespace corvessa::recognition

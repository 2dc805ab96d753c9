/*
 * Turns the bytes of a photo into a board record and writes that record as JSON. recognizeBoard
 * moves through three pixel spaces: the working image, the pose model's input, and the
 * straightened crop. Corners are found in the second, carried back to the first by the inverse
 * affine map, and then define the crop that both the layout model and the colour figures use. A
 * step that fails ends the run with its error, so each later step may rely on the results before
 * it. Nothing is kept here between calls.
 */
#include "pipeline.hpp"

#include <chrono>
#include <cmath>

#include "decode.hpp"

namespace corvessa::recognition {

namespace {

using Clock = std::chrono::steady_clock;

// Moves `mark` up to now, so successive calls time adjoining stages with no gap between them.
double msSince(Clock::time_point& mark) {
  auto now = Clock::now();
  double ms = std::chrono::duration<double, std::milli>(now - mark).count();
  mark = now;
  return ms;
}

// The lowest index of the largest value; a later equal value does not win.
std::size_t argMax(std::span<const float> run) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < run.size(); ++i) {
    // A comparison with NaN is false, so a NaN after the first place cannot win, while one in the
    // first place stays the answer. An empty run would also give 0, so callers must pass at least
    // one value.
    if (run[i] > run[best]) best = i;
  }
  return best;
}

// A peak under zero (or NaN) counts as none: two negative peaks must not
// multiply into a confident corner.
float clampedPeak(float v) { return v > 0 ? v : 0.0f; }

}  // namespace

std::pair<int, int> workingSize(int width, int height) {
  const int m = std::max(width, height);
  if (m <= kMaxWorkingSide) return {width, height};
  // A 4000 × 3000 photo gets the factor 0.4 and becomes 1600 × 1200.
  const double s = double(kMaxWorkingSide) / m;
  // Keeps a very thin image from losing a side: 10000 × 2 scales to 1600 × 0.32, which rounds to 0
  // and is raised to 1.
  return {std::max(static_cast<int>(roundHalfAway(width * s)), 1),
          std::max(static_cast<int>(roundHalfAway(height * s)), 1)};
}

Result<std::pair<int, int>> workingSizeFor(int width, int height) {
  if (width < 2 || height < 2) return Error{"an image needs at least 2 pixels on each side"};
  return workingSize(width, height);
}

Result<Corners> readCorners(std::span<const ModelOutput> outputs) {
  if (outputs.size() < 2) {
    return Error{"malformed pose output: expected 2 outputs, got " + std::to_string(outputs.size())};
  }
  const auto& X = outputs[0].values;
  const auto& Y = outputs[1].values;
  // With four values or more, each keypoint's run below holds at least one, which argMax and the
  // indexing after it need.
  if (X.size() < 4 || Y.size() < 4) {
    return Error{"malformed pose output: " + std::to_string(X.size()) + " x values and " + std::to_string(Y.size()) +
                 " y values, at least 4 each needed"};
  }
  // Each output is read as four runs of equal length, one per keypoint, whatever its declared
  // shape; up to three values left over at the end are ignored.
  const std::size_t nx = X.size() / 4, ny = Y.size() / 4;
  Corners c;
  // Starts above any product, so the first keypoint sets the value and the others can only lower
  // it.
  c.confidence = INFINITY;
  for (std::size_t k = 0; k < 4; ++k) {
    std::span<const float> xs(X.data() + k * nx, nx), ys(Y.data() + k * ny, ny);
    const std::size_t ix = argMax(xs), iy = argMax(ys);
    // Two bins make one pixel, so positions come in half pixels: bin 301 gives 150.5.
    c.points[k] = {ix / 512.0 * 256, iy / 512.0 * 256};
    const float product = clampedPeak(xs[ix]) * clampedPeak(ys[iy]);
    c.confidence = std::min(c.confidence, product);
  }
  return c;
}

Result<Cells> readCells(std::span<const ModelOutput> outputs) {
  const std::size_t n = outputs.empty() ? 0 : outputs[0].values.size();
  // 10 rows × 9 columns × 16 classes make 1440 values; more are accepted and left unread.
  if (n < 1440) return Error{"layout logits length " + std::to_string(n) + " < 1440"};
  const auto& v = outputs[0].values;
  Cells cells;
  for (int r = 0; r < 10; ++r) {
    for (int c = 0; c < 9; ++c) {
      // Row by row, 16 values to an intersection: row 2, column 3 is number 21 and starts at value
      // 336.
      std::span<const float> classes(v.data() + (r * 9 + c) * 16, 16);
      const std::size_t i = argMax(classes);
      cells.labels[r][c] = kCellLabels[i];
      // The model's own output value, not turned into a probability.
      cells.scores[r][c] = static_cast<double>(classes[i]);
    }
  }
  return cells;
}

Result<BoardRecognition> recognizeBoard(std::span<const std::uint8_t> imageBytes, const std::string& posePath,
                                        const std::string& layoutPath, ModelRunner& runner, StageTimes* times) {
  const auto start = Clock::now();
  auto mark = start;
  StageTimes local;
  // Without a caller's record the times go to a local one, so no stage has to test for null. After
  // a failure, the caller's record holds just the stages reached.
  StageTimes& t = times ? *times : local;

  auto working = decodeImage(imageBytes, workingSizeFor);
  if (!working.ok()) return Error{"image_unreadable: " + working.error()};
  t.decode = msSince(mark);

  auto affine = poseAffine(working->width, working->height);
  if (!affine.ok()) return Error{affine.error()};
  auto inverse = invertAffine(*affine);
  if (!inverse.ok()) return Error{inverse.error()};
  const Tensor poseInput = imageToTensor(poseImage(*working, *inverse));
  // A second mark, so that timing the model alone does not cut into the stage time that `mark`
  // measures.
  auto modelMark = Clock::now();
  auto poseOut = runner.run(posePath, "pose", poseInput);
  t.poseModel = msSince(modelMark);
  if (!poseOut.ok()) return Error{poseOut.error()};
  auto found = readCorners(*poseOut);
  if (!found.ok()) return Error{found.error()};
  // One weak corner is enough to refuse: peaks of 0.2 and 0.2 multiply to 0.04 and fail, 0.3 and
  // 0.2 give 0.06 and pass.
  if (found->confidence < kMinCornerConfidence) return Error{"no_board"};
  BoardRecognition r;
  // From here on the corners are in working-image pixels, which the homography, the crop and the
  // returned record all use.
  for (std::size_t k = 0; k < 4; ++k) r.corners[k] = inverse->apply(found->points[k].x, found->points[k].y);
  t.pose = msSince(mark);

  auto h = boardHomography(r.corners);
  if (!h.ok()) return Error{h.error()};
  auto hInverse = invertHomography(*h);
  if (!hInverse.ok()) return Error{hInverse.error()};
  const RgbImage crop = straightenedCrop(*working, *hInverse);
  t.straighten = msSince(mark);

  // The model gets a resized copy; the colour figures further down are measured on the crop
  // itself.
  const Tensor layoutInput = imageToTensor(resizeBilinear(crop, 280, 315));
  modelMark = Clock::now();
  auto layoutOut = runner.run(layoutPath, "layout", layoutInput);
  t.layoutModel = msSince(modelMark);
  if (!layoutOut.ok()) return Error{layoutOut.error()};
  auto cells = readCells(*layoutOut);
  if (!cells.ok()) return Error{cells.error()};
  r.layout = cells->labels;
  r.scores = cells->scores;
  t.layout = msSince(mark);

  CellColour colour = cellColourStats(crop);
  r.cellLuma = colour.luma;
  r.cellRedness = colour.redness;
  t.stats = msSince(mark);

  r.processingTimeMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return r;
}

nlohmann::ordered_json boardRecognitionJson(const BoardRecognition& r) {
  // nlohmann writes doubles in their shortest round-trip form and NaN or
  // infinity as null, as the page expects.
  using Ordered = nlohmann::ordered_json;
  // Serves grids of labels and of numbers alike: `cell` turns one element into its JSON value.
  auto grid = [](const auto& g, auto cell) {
    Ordered rows = Ordered::array();
    for (const auto& row : g) {
      Ordered out = Ordered::array();
      for (const auto& v : row) out.push_back(cell(v));
      rows.push_back(std::move(out));
    }
    return rows;
  };
  auto number = [](double v) { return Ordered(v); };
  Ordered corners = Ordered::array();
  for (const auto& p : r.corners) {
    Ordered point = Ordered::object();
    point["x"] = p.x;
    point["y"] = p.y;
    corners.push_back(std::move(point));
  }
  // The page's record has a fixed key order, which the plain object (sorted
  // keys) would lose.
  Ordered out;
  // A bare char would be written as a number, 75 for 'K', so each label becomes a string of one
  // character.
  out["layout"] = grid(r.layout, [](char c) { return Ordered(std::string(1, c)); });
  out["scores"] = grid(r.scores, number);
  out["corners"] = corners;
  out["processingTimeMs"] = r.processingTimeMs;
  out["cellLuma"] = grid(r.cellLuma, number);
  out["cellRedness"] = grid(r.cellRedness, number);
  return out;
}

}  // namespace corvessa::recognition

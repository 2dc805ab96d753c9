#pragma once
// The seam between the pipeline and the inference runtime: run one model on
// one input and get every output back, in the model's declared order. Tests
// of the pipeline put made-up outputs behind it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "image_ops.hpp"

namespace corvessa::recognition {

struct ModelOutput {
  std::vector<std::int64_t> shape;
  std::vector<float> values;  // row-major
};

class ModelRunner {
 public:
  virtual ~ModelRunner() = default;
  // `slot` names which cached model the path is for: "pose", or any other
  // key for the layout model.
  virtual Result<std::vector<ModelOutput>> run(const std::string& modelPath, std::string_view slot,
                                               const Tensor& input) = 0;
};

// Threads for one model run: min(cores, 2). The two models are small; a
// third thread or more bought no speed on a busy 8-core machine and lost some
// whenever the engine or anything else wanted the cores.
int defaultIntraOpThreads();

// ONNX Runtime on the CPU: one session per slot, kept for the life of the
// process and rebuilt when a run names another file for that slot.
// `intraOpThreads` 0 takes defaultIntraOpThreads(). The runtime's threads
// sleep between runs instead of spinning: spinning workers took the cores the
// pipeline's own steps (and the engine) were waiting for, so more threads
// made a recognition slower.
class OnnxSessionCache : public ModelRunner {
 public:
  explicit OnnxSessionCache(int intraOpThreads = 0);
  ~OnnxSessionCache() override;
  Result<std::vector<ModelOutput>> run(const std::string& modelPath, std::string_view slot,
                                       const Tensor& input) override;

  // Sessions created so far (for tests of the cache).
  int sessionsCreated() const;

 private:
  struct Impl;
  Impl* impl_;
};

// The one cache the host's commands share.
OnnxSessionCache& sharedSessionCache();

}  // namespace corvessa::recognition

/*
 * Runs a model on one float tensor through ONNX Runtime and copies the outputs into plain vectors.
 * Each of the two slots keeps a loaded session together with its path and its input and output
 * names, so a repeated run of the same path skips the loading. A single mutex covers both slots
 * for the whole of a run, so runs on one cache go one after another. Exceptions thrown while
 * loading or running become Error results, with the model's folder cut out of the text.
 */
#include <onnxruntime_cxx_api.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "model_runner.hpp"

namespace corvessa::recognition {

namespace {

// The static is set once even when threads race to it, and is never deleted, so no session
// outlives the environment it was made with.
Ort::Env& runtimeEnvironment() {
  // Created on first use and kept: the runtime dislikes an environment that
  // is destroyed and made again.
  static Ort::Env* env = new Ort::Env(ORT_LOGGING_LEVEL_ERROR, "corvessa");
  return *env;
}

struct Slot {
  std::string path;
  std::unique_ptr<Ort::Session> session;
  std::string inputName;
  std::vector<std::string> outputNames;
};

}  // namespace

// `mutex` guards the slots and `created`; `threads` is set in the constructor and only read
// afterwards.
struct OnnxSessionCache::Impl {
  int threads = 0;
  std::mutex mutex;
  Slot pose, layout;
  int created = 0;
};

int defaultIntraOpThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  // hardware_concurrency may answer 0 when the count is unknown, which is taken as 2; one core
  // gives 1 and eight give 2.
  return cores == 0 ? 2 : static_cast<int>(std::min(cores, 2u));
}

OnnxSessionCache::OnnxSessionCache(int intraOpThreads) : impl_(new Impl) {
  impl_->threads = intraOpThreads > 0 ? intraOpThreads : defaultIntraOpThreads();
}
OnnxSessionCache::~OnnxSessionCache() { delete impl_; }

int OnnxSessionCache::sessionsCreated() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->created;
}

namespace {

// The runtime's messages name the model by its full path, which holds the
// user's folders; the page shows these texts, so only the file name stays.
std::string withFileNameOnly(std::string text, const std::string& modelPath) {
  // An empty path would be found again at the same place forever.
  if (modelPath.empty()) return text;
  const std::string name = std::filesystem::path(modelPath).filename().string();
  // The search resumes after the inserted name. With a bare "a.onnx" the name equals the path, and
  // resuming at `at` would never end.
  for (std::size_t at = text.find(modelPath); at != std::string::npos; at = text.find(modelPath, at + name.size())) {
    text.replace(at, modelPath.size(), name);
  }
  return text;
}

}  // namespace

Result<std::vector<ModelOutput>> OnnxSessionCache::run(const std::string& modelPath, std::string_view slotKey,
                                                       const Tensor& input) {
  // One critical section from choosing the session to copying its outputs:
  // another call cannot swap the model in between. A plain mutex, so a
  // failure here never locks out later recognitions.
  std::lock_guard lock(impl_->mutex);
  Slot& slot = slotKey == "pose" ? impl_->pose : impl_->layout;
  try {
    // Only the path's text is compared, so a file replaced under the same path keeps the session
    // already loaded.
    if (!slot.session || slot.path != modelPath) {
      Ort::SessionOptions options;
      options.SetIntraOpNumThreads(impl_->threads);
      options.AddConfigEntry("session.intra_op.allow_spinning", "0");
      auto session = std::make_unique<Ort::Session>(runtimeEnvironment(), modelPath.c_str(), options);
      if (session->GetInputCount() < 1) return Error{"model has no input: " + withFileNameOnly(modelPath, modelPath)};
      Ort::AllocatorWithDefaultOptions alloc;
      // Built aside and moved into the slot as the last step: if loading throws, the slot keeps
      // its former session and names, which still belong together.
      Slot fresh;
      fresh.path = modelPath;
      // The runtime hands out a buffer that is freed at the end of this statement, so the name is
      // copied into the string here.
      fresh.inputName = session->GetInputNameAllocated(0, alloc).get();
      for (std::size_t i = 0; i < session->GetOutputCount(); ++i) {
        fresh.outputNames.emplace_back(session->GetOutputNameAllocated(i, alloc).get());
      }
      fresh.session = std::move(session);
      slot = std::move(fresh);
      ++impl_->created;
    }

    auto memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
    // The tensor borrows the input's memory instead of copying it, so `input` must stay alive
    // through Run. The cast is there because the call takes a non-const pointer.
    Ort::Value tensor = Ort::Value::CreateTensor<float>(memory, const_cast<float*>(input.values.data()),
                                                        input.values.size(), input.shape.data(), input.shape.size());
    const char* inputName = slot.inputName.c_str();
    std::vector<const char*> outputNames;
    for (auto& n : slot.outputNames) outputNames.push_back(n.c_str());
    auto results =
        slot.session->Run(Ort::RunOptions{nullptr}, &inputName, &tensor, 1, outputNames.data(), outputNames.size());
    std::vector<ModelOutput> outputs;
    for (std::size_t i = 0; i < results.size(); ++i) {
      auto& value = results[i];
      if (!value.IsTensor()) return Error{"output " + slot.outputNames[i] + " is not a tensor"};
      auto info = value.GetTensorTypeAndShapeInfo();
      // Checked before the data is read, because GetTensorData does no conversion: another element
      // type would have its bytes taken for floats.
      if (info.GetElementType() != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT) {
        return Error{"output " + slot.outputNames[i] + " is not a 32-bit float tensor"};
      }
      ModelOutput out;
      out.shape = info.GetShape();
      const float* data = value.GetTensorData<float>();
      // Copied out, as the runtime's buffers go when `results` does.
      out.values.assign(data, data + info.GetElementCount());
      outputs.push_back(std::move(out));
    }
    return outputs;
  } catch (const Ort::Exception& e) {
    return Error{withFileNameOnly(e.what(), modelPath)};
  } catch (const std::exception& e) {
    return Error{withFileNameOnly(e.what(), modelPath)};
  }
}

OnnxSessionCache& sharedSessionCache() {
  // Never deleted, so a recognition still running at exit does not lose its sessions.
  static OnnxSessionCache* cache = new OnnxSessionCache();
  return *cache;
}

}  // namespace corvessa::recognition

// The peer of the recognition benchmark: the same two models in plain ONNX
// Runtime, each run on a tensor made once before timing, with nothing of the
// pipeline around them (no decode, no warps, no copies of the outputs).
//   ort-peer [--threads N] [--no-spin] [--repeat N] <pose.onnx> <layout.onnx>
// Prints one JSON line per run: {"poseModel": ms, "layoutModel": ms, "total": ms}.
// Built by bench/build-ort-peer.sh into build/ beside the runtime library.
#include <onnxruntime_cxx_api.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Model {
  Ort::Session session;
  std::string input;
  std::vector<std::string> outputs;
  std::vector<std::int64_t> shape;
  std::vector<float> values;
};

Model load(Ort::Env& env, const char* path, const Ort::SessionOptions& options, std::vector<std::int64_t> shape) {
  Model m{Ort::Session(env, path, options), {}, {}, std::move(shape), {}};
  Ort::AllocatorWithDefaultOptions alloc;
  m.input = m.session.GetInputNameAllocated(0, alloc).get();
  for (std::size_t i = 0; i < m.session.GetOutputCount(); ++i) {
    m.outputs.emplace_back(m.session.GetOutputNameAllocated(i, alloc).get());
  }
  std::size_t n = 1;
  for (auto d : m.shape) n *= static_cast<std::size_t>(d);
  // A smooth pattern in the normalised range, like a picture's tensor.
  m.values.resize(n);
  for (std::size_t i = 0; i < n; ++i) m.values[i] = static_cast<float>(std::sin(i * 0.001) * 2.0);
  return m;
}

double run(Model& m) {
  auto memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
  Ort::Value tensor =
      Ort::Value::CreateTensor<float>(memory, m.values.data(), m.values.size(), m.shape.data(), m.shape.size());
  const char* input = m.input.c_str();
  std::vector<const char*> outputs;
  for (auto& o : m.outputs) outputs.push_back(o.c_str());
  auto start = std::chrono::steady_clock::now();
  auto results = m.session.Run(Ort::RunOptions{nullptr}, &input, &tensor, 1, outputs.data(), outputs.size());
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  int threads = 0, repeat = 1;
  bool spin = true;
  std::vector<const char*> paths;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--threads") && i + 1 < argc) threads = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc) repeat = std::max(1, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--no-spin")) spin = false;
    else paths.push_back(argv[i]);
  }
  if (paths.size() != 2) {
    std::fprintf(stderr, "usage: ort-peer [--threads N] [--no-spin] [--repeat N] <pose.onnx> <layout.onnx>\n");
    return 2;
  }
  try {
    Ort::Env env(ORT_LOGGING_LEVEL_ERROR, "ort-peer");
    Ort::SessionOptions options;
    if (threads > 0) options.SetIntraOpNumThreads(threads);
    if (!spin) options.AddConfigEntry("session.intra_op.allow_spinning", "0");
    Model pose = load(env, paths[0], options, {1, 3, 256, 256});
    Model layout = load(env, paths[1], options, {1, 3, 315, 280});
    for (int i = 0; i < repeat; ++i) {
      const double p = run(pose), l = run(layout);
      std::printf("{\"poseModel\":%.3f,\"layoutModel\":%.3f,\"total\":%.3f}\n", p, l, p + l);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}

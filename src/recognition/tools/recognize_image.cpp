// Runs the host's recognition on one image file and prints the page's JSON
// answer, so a model can be checked through exactly the code the program
// uses:
//   recognize-image [--threads N] [--times] [--repeat N] <pose.onnx> <layout.onnx> <image>
// --threads defaults to the program's own choice (defaultIntraOpThreads).
// --times adds a line with the milliseconds of each stage, one per run when
// --repeat runs the image again with the sessions already made.
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "recognition/pipeline.hpp"

using namespace corvessa::recognition;

int main(int argc, char** argv) {
  int threads = 0;
  bool times = false;
  int repeat = 1;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--threads") && i + 1 < argc) threads = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--times")) times = true;
    else if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc) repeat = std::max(1, std::atoi(argv[++i]));
    else paths.emplace_back(argv[i]);
  }
  if (paths.size() != 3) {
    std::fprintf(stderr,
                 "usage: recognize-image [--threads N] [--times] [--repeat N] <pose.onnx> <layout.onnx> <image>\n");
    return 2;
  }
  std::ifstream in(paths[2], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "image_unreadable: cannot open %s\n", paths[2].c_str());
    return 1;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  OnnxSessionCache runner(threads);
  for (int run = 0; run < repeat; ++run) {
    StageTimes stages;
    auto result = recognizeBoard(bytes, paths[0], paths[1], runner, &stages);
    if (!result.ok()) {
      std::fprintf(stderr, "%s\n", result.error().c_str());
      return 1;
    }
    if (run == 0) std::printf("%s\n", boardRecognitionJson(*result).dump().c_str());
    if (times) {
      std::printf(
          "{\"decode\":%.3f,\"pose\":%.3f,\"straighten\":%.3f,\"layout\":%.3f,\"stats\":%.3f,\"total\":%.3f,"
          "\"poseModel\":%.3f,\"layoutModel\":%.3f}\n",
          stages.decode, stages.pose, stages.straighten, stages.layout, stages.stats, result->processingTimeMs,
          stages.poseModel, stages.layoutModel);
    }
  }
  return 0;
}

#pragma once
// The two recognition models: where they live in the per-user folder, whether
// they are complete, and their download (primary address, then fallback)
// with progress events.
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/events.hpp"
#include "core/result.hpp"
#include "cdn/gated_download.hpp"
#include "net/download.hpp"

namespace corvessa::recognition {

namespace fs = std::filesystem;

inline constexpr const char* kModelFolder = "xiangqi-recognition";
inline constexpr const char* kPoseFileName = "4_v6-0301.onnx";
inline constexpr const char* kLayoutFileName = "nano_v3-0319.onnx";
// The sizes of the files this version was built for. The page sends them
// too; the host holds to its own, so a page cannot make it keep or fetch a
// file of any other size.
inline constexpr std::uint64_t kPoseSize = 10704184;
inline constexpr std::uint64_t kLayoutSize = 31101356;
// A progress event after at least this many further bytes, as for the
// engine's network file.
inline constexpr std::uint64_t kModelProgressStep = 262144;

Result<fs::path> modelFilePath(const Result<fs::path>& dataDir, const char* fileName);

// Both files exist with exactly the sizes given.
Result<bool> modelsCached(const Result<fs::path>& dataDir, std::uint64_t poseSize, std::uint64_t layoutSize);

// `path` names an existing file in the model folder (after resolving links).
Result<fs::path> insideModelFolder(const Result<fs::path>& dataDir, const std::string& path);

struct ModelDownloadJob {
  std::string primaryUrl;
  std::string fallbackUrl;
  std::uint64_t expectedSize = 0;
  std::string label;                 // "pose" or "layout"
  std::uint64_t progressOffset = 0;  // bytes of the files before this one
  std::uint64_t progressTotal = 0;   // bytes of both files
  EventSink* events = nullptr;
  fs::path finalPath;
};

// Where model downloads may go and how: the page names the addresses, so
// they pass the same host allow-list as its HTTPS commands.
using ModelDownloadPolicy = cdn::GatedDownloadPolicy;

// This run's: the test authority of the environment and the allow-list of the
// compiled content origin, plus the model hub's host: the models' fallback
// address is there, and only the model download may reach it.
ModelDownloadPolicy modelDownloadPolicyFromEnvironment();

// The model hub's base address this program was built with.
std::string compiledModelHubUrl();

// Nothing to do when the final file has the expected size; otherwise fetch
// it from the primary address, or from the fallback when the primary fails
// in any way (its failure is not reported; a refused address is a failure),
// into "<name>.partial", and rename it into place once complete. A failed
// download leaves no partial file.
Status downloadModelFile(const ModelDownloadJob& job, const ModelDownloadPolicy& policy);

struct EnsuredModelPaths {
  std::string posePath, layoutPath;
};

struct ModelSources {
  std::string poseUrl, poseFallbackUrl;
  std::uint64_t poseSize = 0;
  std::string layoutUrl, layoutFallbackUrl;
  std::uint64_t layoutSize = 0;
};

// The pose file, then the layout file; a failure of the first stops before
// the second. One download at a time, across processes too.
Result<EnsuredModelPaths> ensureModels(const Result<fs::path>& dataDir, const ModelSources& sources, EventSink* events,
                                       const ModelDownloadPolicy& policy);

}  // namespace corvessa::recognition

#pragma once
// The engine bridge: start, feed and stop the one engine child process, relay
// every line it prints to the page, and fetch its network file. The page
// drives the dialogue; the host only keeps it to lines that touch no file
// (engine_lines.hpp).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/command_table.hpp"
#include "core/engine_state.hpp"
#include "core/events.hpp"
#include "core/result.hpp"
#include "cdn/gated_download.hpp"
#include "engine_lines.hpp"
#include "engine_process.hpp"

namespace corvessa {

struct EngineHandle {
  std::shared_ptr<pikafish::EngineProcess> child;
};

namespace pikafish {

inline constexpr const char* kEngineFileName = "pikafish";
inline constexpr const char* kNnueFileName = "pikafish.nnue";
inline constexpr const char* kNnuePartialName = "pikafish.nnue.partial";
inline constexpr const char* kNnueNotFound =
    "NNUE not found \xE2\x80\x94 download from R2 first (pikafish_ensure_nnue)";
// A progress event after at least this many further bytes.
inline constexpr std::uint64_t kProgressStep = 262144;

struct EngineEnv {
  fs::path resourceDir;      // the folder of the host program
  Result<fs::path> dataDir;  // the per-user data folder, or why it is unknown
  EventSink* events = nullptr;
};

Status start(EngineState& state, const EngineEnv& env);
Status stop(EngineState& state, std::chrono::milliseconds grace = std::chrono::milliseconds(200));
// Writes one line the page sent, unless `engineLineRefusal` refuses it; the
// network files of `env` are the only ones "EvalFile" may name (none
// without an environment).
Status send(EngineState& state, std::string_view line, const EngineEnv* env = nullptr);
Status setNetworkPath(EngineState& state, std::string_view path, const EngineEnv* env = nullptr);
// The downloaded network file's path and the one `findNnueFile` finds.
std::vector<std::string> ownNetworkFiles(const EngineEnv* env);

// The first network file found: the downloaded one, then copies shipped
// beside the program.
std::optional<fs::path> findNnueFile(const EngineEnv& env);

struct NnuePaths {
  fs::path finalFile;
  fs::path partialFile;
};
Result<NnuePaths> nnueDownloadPaths(const Result<fs::path>& dataDir);

// Makes sure the network file of exactly `expectedSize` bytes is on disk,
// downloading it from `url` when it is not; answers its path. The address
// passes the gate of the page's HTTPS commands, at every redirect too.
Result<std::string> ensureNnue(const EngineEnv& env, const std::string& url, std::uint64_t expectedSize,
                               const cdn::GatedDownloadPolicy& policy);

}  // namespace pikafish

void registerPikafishCommands(CommandTable& table);

}  // namespace corvessa

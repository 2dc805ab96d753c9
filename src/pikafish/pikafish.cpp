/*
 * Keeps at most one engine in a shared slot, guarded by the state's mutex, and fetches the network
 * file it loads. start() spawns the engine outside the lock, sends it the network path, and only
 * then puts it into the slot; send() and setNetworkPath() write to the engine in the slot, after a
 * check of the line; stop() empties the slot first and ends the engine afterwards. Output and
 * exits reach the page as events from the engine's own thread. ensureNnue() works without the slot
 * and does not tell a running engine about a new file.
 */
#include "pikafish.hpp"

#include <sys/stat.h>

#include <mutex>

#include "core/context.hpp"
#include "core/paths.hpp"

namespace corvessa::pikafish {

namespace {

// One line on the wire: a single trailing line feed is the line's own end.
std::string asOneLine(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  return std::string(text) + "\n";
}

void emit(EventSink* events, std::string_view name, const Json& payload) {
  if (events) (void)events->emit(name, payload);
}

bool fileExists(const fs::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

}  // namespace

std::optional<fs::path> findNnueFile(const EngineEnv& env) {
  if (env.dataDir.ok()) {
    fs::path downloaded = *env.dataDir / "pikafish" / kNnueFileName;
    if (fileExists(downloaded)) return downloaded;
  }
  if (env.resourceDir.empty()) return std::nullopt;
  for (const fs::path& candidate : {env.resourceDir / kNnueFileName, env.resourceDir / "resources" / kNnueFileName,
                                    env.resourceDir / "_up_" / "resources" / kNnueFileName}) {
    if (fileExists(candidate)) return candidate;
  }
  return std::nullopt;
}

Status start(EngineState& state, const EngineEnv& env) {
  {
    // An early answer for the usual case. The lock is not held during the spawn, so the slot is
    // checked again below.
    std::lock_guard lock(state.mutex);
    if (state.handle) return Error{"Pikafish already running"};
  }
  if (env.resourceDir.empty()) return Error{"sidecar lookup failed: unknown path"};
  // By absolute path beside the program: no shell, no PATH search.
  fs::path executable = env.resourceDir / kEngineFileName;

  EventSink* events = env.events;
  auto handle = std::make_shared<EngineHandle>();
  // A strong pointer in the callback would form a cycle, handle to child to callbacks and back,
  // and keep the engine object alive for good. `state` and `events` are held by address and must
  // outlive the engine.
  std::weak_ptr<EngineHandle> weakHandle = handle;
  ProcessCallbacks callbacks;
  callbacks.stdoutLine = [events](std::string line) { emit(events, "pikafish:output", line); };
  callbacks.stderrLine = [events](std::string line) { emit(events, "pikafish:error", line); };
  callbacks.exited = [events, &state, weakHandle](bool requested, std::string description) {
    // On a requested end stop() has already emptied the slot, or the engine lost the race in
    // start() and never held it.
    if (requested) return;
    // An engine that ends by itself frees the slot, so that the page can
    // start a new one, and the page learns why.
    {
      std::lock_guard lock(state.mutex);
      // The slot may hold a newer engine by now; only our own handle is cleared.
      if (auto h = weakHandle.lock(); h && state.handle == h) state.handle.reset();
    }
    emit(events, "pikafish:error", "Pikafish " + description);
  };

  auto child = EngineProcess::spawn(executable, std::move(callbacks));
  if (!child.ok()) return Error{"sidecar spawn failed: " + child.error()};
  handle->child = *child;

  // Written before the slot is filled, so this is the first line the engine gets and no line from
  // the page can come ahead of it.
  if (auto nnue = findNnueFile(env)) {
    (void)handle->child->write("setoption name EvalFile value " + nnue->string() + "\n");
    emit(events, "pikafish:output", "info string EvalFile -> " + nnue->string());
  } else {
    // A missing network file does not fail the start: the engine stays up and the page is told.
    emit(events, "pikafish:error", kNnueNotFound);
  }

  std::shared_ptr<EngineHandle> loser;
  {
    std::lock_guard lock(state.mutex);
    if (state.handle) {
      // Another start won the race; ours must not run on unseen.
      loser = handle;
    } else {
      // The child counts as exited before its callback asks for this lock. So either the check
      // below sees the exit, or the callback comes later and finds the handle in the slot.
      state.handle = handle;
      // Gone already: its exit ran before the slot held it.
      if (!handle->child->running()) state.handle.reset();
    }
  }
  if (loser) {
    // Called without the state's lock: terminate() waits for the exited callback, which may itself
    // want that lock.
    loser->child->terminate(std::chrono::milliseconds(0));
    return Error{"Pikafish already running"};
  }
  return okStatus();
}

Status stop(EngineState& state, std::chrono::milliseconds grace) {
  std::shared_ptr<EngineHandle> handle;
  {
    std::lock_guard lock(state.mutex);
    // Taken out under the lock, so of two overlapping stops one ends the engine and the other
    // finds nothing to do.
    handle = std::move(state.handle);
    state.handle.reset();
  }
  if (!handle) return okStatus();
  handle->child->terminate(grace);
  return okStatus();
}

std::vector<std::string> ownNetworkFiles(const EngineEnv* env) {
  std::vector<std::string> own;
  if (!env) return own;
  // The download path counts before the file exists. Once it does, findNnueFile() returns the same
  // path and the list holds it twice.
  if (auto paths = nnueDownloadPaths(env->dataDir); paths.ok()) own.push_back(paths->finalFile.string());
  if (auto found = findNnueFile(*env)) own.push_back(found->string());
  return own;
}

Status send(EngineState& state, std::string_view line, const EngineEnv* env) {
  // Worked out before the lock because it looks at the disk, but reported only after the check for
  // a running engine.
  auto refusal = engineLineRefusal(line, ownNetworkFiles(env));
  std::lock_guard lock(state.mutex);
  if (!state.handle) return Error{"Pikafish not running"};
  if (refusal) return Error{*refusal};
  return state.handle->child->write(asOneLine(line));
}

Status setNetworkPath(EngineState& state, std::string_view path, const EngineEnv* env) {
  std::lock_guard lock(state.mutex);
  if (!state.handle) return Error{"Pikafish not running"};
  // The path becomes part of a one-line command; a line break in it would start a second one.
  if (path.find_first_of("\r\n") != std::string_view::npos) return Error{"path contains a line break"};
  std::string line = "setoption name EvalFile value " + std::string(path);
  if (auto refusal = engineLineRefusal(line, ownNetworkFiles(env))) return Error{*refusal};
  return state.handle->child->write(line + "\n");
}

Result<NnuePaths> nnueDownloadPaths(const Result<fs::path>& dataDir) {
  if (!dataDir.ok()) return Error{dataDir.error()};
  fs::path dir = *dataDir / "pikafish";
  return NnuePaths{dir / kNnueFileName, dir / kNnuePartialName};
}

Result<std::string> ensureNnue(const EngineEnv& env, const std::string& url, std::uint64_t expectedSize,
                               const cdn::GatedDownloadPolicy& policy) {
  auto paths = nnueDownloadPaths(env.dataDir);
  if (!paths.ok()) return Error{paths.error()};
  if (auto made = createPrivateDirs(paths->finalFile.parent_path()); !made.ok()) return Error{made.error()};

  // Overlapping calls take turns: the later one then finds the file complete.
  static std::mutex downloading;
  // The lock is static, so calls for different folders wait for each other as well.
  std::lock_guard turn(downloading);

  std::error_code ec;
  fs::remove(paths->partialFile, ec);
  auto size = fs::file_size(paths->finalFile, ec);
  // Complete means exactly expectedSize bytes. A missing file sets ec, and both that and a wrong
  // size lead to a fresh download.
  if (!ec && size == expectedSize) return paths->finalFile.string();
  fs::remove(paths->finalFile, ec);

  DownloadRequest request;
  request.url = url;
  request.temporaryFile = paths->partialFile;
  // Lets an oversized body fail while it arrives, as Kind::TooLarge, not after it was read in
  // full.
  request.maxBytes = expectedSize;
  request.progressStep = kProgressStep;
  request.onProgress = [&](const DownloadProgress& p) {
    // A declared length below the expected size is ignored. With 1000 expected, a declared 1200
    // gives 1200, while 800 or none gives 1000.
    std::uint64_t total = p.declaredLength && *p.declaredLength >= expectedSize ? *p.declaredLength : expectedSize;
    emit(env.events, "pikafish:nnue-progress", Json{{"bytesWritten", p.bytesWritten}, {"total", total}});
  };
  auto sizeMismatch = [&](std::uint64_t got) {
    fs::remove(paths->partialFile, ec);
    return Error{"Downloaded NNUE size " + std::to_string(got) + " \xE2\x89\xA0 expected " +
                 std::to_string(expectedSize)};
  };

  auto outcome = cdn::gatedDownload(request, policy);
  if (auto* failure = std::get_if<DownloadFailure>(&outcome)) {
    using Kind = DownloadFailure::Kind;
    switch (failure->kind) {
      case Kind::Request: return Error{"NNUE download request failed: " + failure->text};
      case Kind::Http: return Error{"NNUE download HTTP error: " + failure->text};
      case Kind::Stream: return Error{"NNUE download stream error: " + failure->text};
      case Kind::TempCreate: return Error{"NNUE temp file create failed: " + failure->text};
      case Kind::TempWrite: return Error{"NNUE temp write failed: " + failure->text};
      case Kind::TempFlush: return Error{"NNUE temp flush failed: " + failure->text};
      case Kind::TooLarge: return sizeMismatch(failure->bytesWritten);
    }
  }
  // The size is taken from the disk, and one that cannot be read counts as 0.
  auto written = fs::file_size(paths->partialFile, ec);
  if (ec) written = 0;
  if (written != expectedSize) return sizeMismatch(written);
  // Yields a reason on failure and nothing on success. The final name is given only to a file of
  // the full size.
  if (auto why = replaceFileAtomically(paths->partialFile, paths->finalFile)) {
    return Error{"NNUE rename failed: " + *why};
  }
  return paths->finalFile.string();
}

}  // namespace corvessa::pikafish

namespace corvessa {

namespace {
pikafish::EngineEnv engineEnv(const Context& ctx) {
  return pikafish::EngineEnv{ctx.app.resourceDir(), ctx.app.localDataDir(), ctx.app.events};
}
}  // namespace

void registerPikafishCommands(CommandTable& table) {
  // Start and stop take turns in the order the page called them: a stop
  // that overtook an earlier start would leave an engine running after it.
  table.add("pikafish_start", Runs::InOrder,
            [](Args&, const Context& ctx) { return Reply::from(pikafish::start(*ctx.state, engineEnv(ctx))); });
  table.add("pikafish_stop", Runs::InOrder,
            [](Args&, const Context& ctx) { return Reply::from(pikafish::stop(*ctx.state)); });
  // Quick writes that never wait on the engine, so they run inline.
  table.add("pikafish_send", Runs::Inline, [](Args& args, const Context& ctx) {
    auto line = args.text("line");
    if (args.failed()) return args.failure();
    auto env = engineEnv(ctx);
    return Reply::from(pikafish::send(*ctx.state, line, &env));
  });
  table.add("pikafish_set_network_path", Runs::Inline, [](Args& args, const Context& ctx) {
    auto path = args.text("path");
    if (args.failed()) return args.failure();
    auto env = engineEnv(ctx);
    return Reply::from(pikafish::setNetworkPath(*ctx.state, path, &env));
  });
  // Network and disk from start to end: the blocking pool.
  table.add("pikafish_ensure_nnue", Runs::Blocking, [](Args& args, const Context& ctx) {
    auto url = args.text("url");
    auto expectedSize = args.u64("expectedSize");
    if (args.failed()) return args.failure();
    return Reply::from(
        pikafish::ensureNnue(engineEnv(ctx), url, expectedSize, cdn::gatedDownloadPolicyFromEnvironment()));
  });
}

}  // namespace corvessa

#pragma once
// What a command body gets besides its decoded arguments. Commands know
// nothing of Qt, the channel or threads; they read folders, send events and
// reach the engine slot through this.
#include <filesystem>
#include <functional>
#include <string_view>

#include "engine_state.hpp"
#include "events.hpp"
#include "paths.hpp"
#include "reply.hpp"

namespace corvessa {

class TaskRuntime;
class BulkStore;

// The system clipboard's picture, read where the window's clipboard lives
// (the main thread) and handed back as PNG bytes of 8-bit RGBA. The error is
// "clipboard_empty" when there is no readable picture.
class ClipboardImages {
 public:
  virtual ~ClipboardImages() = default;
  virtual Result<Bytes> imageAsPng() = 0;
};

// The host-supplied `app` argument.
struct AppHandle {
  EventSink* events = nullptr;
  ClipboardImages* clipboard = nullptr;  // none without a window

  Result<fs::path> localDataDir() const { return corvessa::localDataDir(); }
  fs::path tempDir() const { return corvessa::tempDir(); }
  fs::path resourceDir() const { return corvessa::resourceDir(); }
  Status emit(std::string_view name, const Json& payload) const { return events->emit(name, payload); }
};

struct Context {
  AppHandle app;
  EngineState* state = nullptr;  // the host-supplied `state` argument
  TaskRuntime* runtime = nullptr;
  // Large bodies between host and page (bulk.hpp), and the loopback origin
  // that takes the page's uploads ("http://127.0.0.1:<port>"); none in tests
  // that do not ask for them.
  BulkStore* bulk = nullptr;
  std::string uploadOrigin;

  // Runs `work` on the blocking pool and waits for its answer. A job that
  // throws or never runs answers "background task failed".
  Reply blocking(std::function<Reply()> work) const;
};

}  // namespace corvessa

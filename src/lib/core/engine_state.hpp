#pragma once
// The one piece of shared state the host keeps for the engine: a mutex around
// the handle of the running engine child process, empty while none runs.
// The engine area defines EngineHandle; everything else only passes the slot on.
#include <memory>
#include <mutex>

namespace corvessa {

struct EngineHandle;

struct EngineState {
  std::mutex mutex;
  std::shared_ptr<EngineHandle> handle;  // empty: no engine running
};

}  // namespace corvessa

#pragma once
// GoogleTest helpers for commands: a private data folder, a recording event
// sink and a harness that dispatches calls the way the window does and waits
// for their answers.
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/command_table.hpp"
#include "core/task_runtime.hpp"

namespace corvessa::testing {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

class RecordingEvents : public EventSink {
 public:
  std::vector<std::pair<std::string, std::string>> sent() const;

 protected:
  void deliver(std::string_view name, std::string payloadJson) override;

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> sent_;
};

// Points XDG_DATA_HOME at a temporary folder for its lifetime, so commands
// resolve their per-user folder there.
class CommandHarness {
 public:
  explicit CommandHarness(const std::function<void(CommandTable&)>& registerCommands);
  ~CommandHarness();

  Reply call(const std::string& command, Json args = Json::object());
  Reply callWithBytesPayload(const std::string& command);
  // A call as the bridge decoded it, answered by the dispatcher.
  Reply dispatch(Call call);

  // The application's per-user folder (inside the temporary home).
  fs::path dataDir() const;
  const fs::path& home() const { return home_.path(); }

  RecordingEvents events;
  EngineState state;
  TaskRuntime runtime;
  CommandTable table;
  Context context;

 private:
  TempDir home_;
  std::string savedXdg_;
  bool hadXdg_ = false;
};

}  // namespace corvessa::testing

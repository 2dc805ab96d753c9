/*
 * Gives command tests a temporary folder, a locked record of sent events and a blocking way to
 * call commands. The harness redirects XDG_DATA_HOME before it registers commands and puts the old
 * value back at the end, while its context points at its own members. Each call goes through a new
 * dispatcher and waits on a future until the answer comes.
 */
#include "command_harness.hpp"

#include <cstdlib>
#include <future>
#include <random>
#include <stdexcept>

#include "core/paths.hpp"

namespace corvessa::testing {

TempDir::TempDir() {
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path p = fs::temp_directory_path() / ("corvessa-test-" + std::to_string(rd()));
    std::error_code ec;
    // True only when this call made the folder, so a name already taken leads to another random
    // number instead of a shared folder.
    if (fs::create_directory(p, ec)) {
      path_ = p;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave folders without permissions behind; give them back first.
  for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // The iterator enters a folder on increment, so the permissions must be back before the loop
    // moves on.
    if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(path_, ec);
}

std::vector<std::pair<std::string, std::string>> RecordingEvents::sent() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

void RecordingEvents::deliver(std::string_view name, std::string payloadJson) {
  std::lock_guard lock(mutex_);
  sent_.emplace_back(std::string(name), std::move(payloadJson));
}

CommandHarness::CommandHarness(const std::function<void(CommandTable&)>& registerCommands) {
  // The text is copied because setenv may invalidate the pointer from getenv.
  if (const char* old = std::getenv("XDG_DATA_HOME")) {
    hadXdg_ = true;
    savedXdg_ = old;
  }
  ::setenv("XDG_DATA_HOME", (home_.path() / ".local" / "share").c_str(), 1);
  context.app.events = &events;
  context.state = &state;
  context.runtime = &runtime;
  if (registerCommands) registerCommands(table);
}

CommandHarness::~CommandHarness() {
  if (hadXdg_) ::setenv("XDG_DATA_HOME", savedXdg_.c_str(), 1);
  else ::unsetenv("XDG_DATA_HOME");
}

fs::path CommandHarness::dataDir() const { return home_.path() / ".local" / "share" / kAppIdentifier; }

Reply CommandHarness::dispatch(Call call) {
  // Both are shared with the callback, so an answer arriving after this method has returned still
  // finds them alive.
  auto promise = std::make_shared<std::promise<Reply>>();
  auto answers = std::make_shared<std::atomic<int>>(0);
  auto future = promise->get_future();
  Dispatcher(table, context).dispatch(std::move(call), [promise, answers](Reply r) {
    if (answers->fetch_add(1) == 0) promise->set_value(std::move(r));
    else throw std::logic_error("a call was answered twice");
  });
  return future.get();
}

Reply CommandHarness::call(const std::string& command, Json args) { return dispatch(Call{command, std::move(args)}); }

Reply CommandHarness::callWithBytesPayload(const std::string& command) { return dispatch(Call{command, std::nullopt}); }

}  // namespace corvessa::testing

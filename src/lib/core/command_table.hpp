#pragma once
// The table of the page's commands: exact, case-sensitive names mapped to a
// plain handler and where it runs. Each area adds its commands from one
// register function (see src/lib/shell/commands.cpp).
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "args.hpp"
#include "context.hpp"
#include "reply.hpp"

namespace corvessa {

enum class Runs {
  Inline,    // on the main thread, before the dispatcher returns; quick work only
  Task,      // on a worker thread; may hand pieces to ctx.blocking()
  Blocking,  // a task whose whole body is file or model work: on the blocking pool
  InOrder,   // a task run one at a time in the order the calls arrived, so that
             // of calls that undo each other (start, stop) the last one decides
};

using Handler = std::function<Reply(Args&, const Context&)>;

class CommandTable {
 public:
  void add(std::string name, Runs runs, Handler handler);

  struct Entry {
    Runs runs;
    Handler handler;
  };
  const Entry* find(const std::string& name) const;

 private:
  std::unordered_map<std::string, Entry> entries_;
};

// One call from the page. `args` is nullopt when the page sent a raw binary
// body instead of an argument object, or when its argument text could not be
// read: `argsError` then says why, and the call is answered with it.
struct Call {
  std::string command;
  std::optional<Json> args;
  std::optional<std::string> argsError = std::nullopt;
  // Arguments too large for the argument text, posted separately (see
  // bulk.hpp), by key.
  BulkArguments bulk = {};
};

// Receives the one answer of a call; may be called from any thread.
using Respond = std::function<void(Reply)>;

class Dispatcher {
 public:
  Dispatcher(const CommandTable& table, const Context& context) : table_(table), context_(context) {}

  // Answers every call exactly once: unknown names and inline commands before
  // returning, tasks from their thread when they finish (or fail in any way).
  void dispatch(Call call, Respond respond) const;

 private:
  const CommandTable& table_;
  const Context& context_;
};

// Runs a handler, turning anything it throws into an error answer.
Reply runGuarded(const Handler& handler, Args& args, const Context& context);

}  // namespace corvessa

/*
 * Routes a page call to its handler and turns the outcome into an answer. dispatch finds the entry
 * by name, refuses unknown commands and unreadable arguments, then either runs the handler on the
 * calling thread or submits it to one of three pools. Both ways go through runGuarded, so a
 * throwing handler still produces a failure reply. Pool jobs keep plain pointers to the entry and
 * the context, so the table and the context must outlive every queued job.
 */
#include "command_table.hpp"

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>

#include "request.hpp"
#include "task_runtime.hpp"

namespace corvessa {
namespace {

constexpr const char* kBackgroundFailed = "background task failed";

// Guarantees one answer per call: the first answer wins, and when the last
// copy dies unanswered (a job dropped at shutdown, a lost task) it answers
// with an error.
class OnceResponder {
 public:
  explicit OnceResponder(Respond respond) : state_(std::make_shared<State>(std::move(respond))) {}
  void operator()(Reply reply) const { state_->answer(std::move(reply)); }

 private:
  struct State {
    explicit State(Respond r) : respond(std::move(r)) {}
    // Runs when the last job copy is gone. After a normal answer the flag is already set and this
    // does nothing.
    ~State() { answer(Reply::failure(kBackgroundFailed)); }
    void answer(Reply reply) {
      // The exchange tests and marks in one step, so two threads cannot both get past it.
      if (answered.exchange(true)) return;
      try {
        respond(std::move(reply));
      } catch (...) {
        // The page is gone or the answer could not be sent; nothing to do.
      }
    }
    Respond respond;
    std::atomic<bool> answered{false};
  };
  std::shared_ptr<State> state_;
};

}  // namespace

void CommandTable::add(std::string name, Runs runs, Handler handler) {
  // emplace leaves an existing entry untouched and reports false, so a duplicate name cannot
  // replace a handler.
  if (!entries_.emplace(name, Entry{runs, std::move(handler)}).second) {
    throw std::logic_error("command registered twice: " + name);
  }
}

const CommandTable::Entry* CommandTable::find(const std::string& name) const {
  auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : &it->second;
}

Reply runGuarded(const Handler& handler, Args& args, const Context& context) {
  try {
    return handler(args, context);
  } catch (const std::exception& e) {
    std::string what = e.what();
    return Reply::failure(what.empty() ? kBackgroundFailed : what);
  } catch (...) {
    return Reply::failure(kBackgroundFailed);
  }
}

void Dispatcher::dispatch(Call call, Respond respond) const {
  const CommandTable::Entry* entry = table_.find(call.command);
  if (!entry) {
    respond(Reply::failure("Command " + call.command + " not found"));
    return;
  }
  if (call.argsError) {
    respond(Reply::failure(argsErrorText(call.command, *call.argsError)));
    return;
  }
  if (entry->runs == Runs::Inline) {
    Args args(std::move(call.command), std::move(call.args), std::move(call.bulk));
    respond(runGuarded(entry->handler, args, context_));
    return;
  }
  ThreadPool& pool = entry->runs == Runs::Task      ? context_.runtime->workers()
                     : entry->runs == Runs::InOrder ? context_.runtime->inOrder()
                                                    : context_.runtime->blocking();
  const Context* context = &context_;
  // std::function needs a copyable job, which is why the responder shares its state between
  // copies. A stopping pool discards the job; destroying it then sends the failure answer.
  pool.submit([entry, context, call = std::move(call), once = OnceResponder(std::move(respond))]() mutable {
    Args args(std::move(call.command), std::move(call.args), std::move(call.bulk));
    once(runGuarded(entry->handler, args, *context));
  });
}

// Call this from outside the blocking pool: the caller's thread waits here, and if every thread of
// that pool waited this way, no job could run to release them.
Reply Context::blocking(std::function<Reply()> work) const {
  auto promise = std::make_shared<std::promise<Reply>>();
  auto future = promise->get_future();
  struct Fulfil {
    std::shared_ptr<std::promise<Reply>> promise;
    bool done = false;
    void set(Reply r) {
      if (done) return;
      done = true;
      promise->set_value(std::move(r));
    }
    ~Fulfil() { set(Reply::failure(kBackgroundFailed)); }
  };
  auto fulfil = std::make_shared<Fulfil>();
  fulfil->promise = promise;
  // The job must own the only reference to `fulfil`. If the pool drops the job, the destructor
  // then sets the failure; a reference left in this frame would keep it alive and get() would wait
  // forever.
  runtime->blocking().submit([work = std::move(work), fulfil = std::move(fulfil)] {
    try {
      fulfil->set(work());
    } catch (...) {
      fulfil->set(Reply::failure(kBackgroundFailed));
    }
  });
  return future.get();
}

}  // namespace corvessa

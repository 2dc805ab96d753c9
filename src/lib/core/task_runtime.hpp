#pragma once
// The task runtime: worker threads for task commands and a separate pool for
// blocking work (files, downloads to disk, model inference), so that a long
// file or model job never starves the workers.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace corvessa {

// A pool that starts threads on demand up to `maxThreads` and keeps them for
// later jobs. Jobs still queued when the pool is destroyed are dropped
// (destroyed without running).
class ThreadPool {
 public:
  explicit ThreadPool(std::size_t maxThreads);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  void submit(std::function<void()> job);

  // No job running or waiting.
  bool idle();

 private:
  void loop();

  std::size_t maxThreads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

class TaskRuntime {
 public:
  TaskRuntime();
  TaskRuntime(std::size_t workers, std::size_t blocking);

  ThreadPool& workers() { return workers_; }
  ThreadPool& blocking() { return blocking_; }
  // One thread: its jobs run one at a time, in the order they were submitted.
  ThreadPool& inOrder() { return inOrder_; }
  bool idle() { return workers_.idle() && blocking_.idle() && inOrder_.idle(); }

 private:
  // Declared in this order so that the workers (which may wait on blocking
  // jobs) are torn down first.
  ThreadPool blocking_;
  ThreadPool inOrder_{1};
  ThreadPool workers_;
};

}  // namespace corvessa

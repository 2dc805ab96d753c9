#include "task_runtime.hpp"

#include <algorithm>

namespace corvessa {

ThreadPool::ThreadPool(std::size_t maxThreads) : maxThreads_(std::max<std::size_t>(1, maxThreads)) {}

ThreadPool::~ThreadPool() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
  // `dropped` dies here, outside the lock: a job's captures may answer
  // their call from their destructor.
}

void ThreadPool::submit(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    queue_.push_back(std::move(job));
    if (idle_ < queue_.size() && threads_.size() < maxThreads_) {
      threads_.emplace_back([this] { loop(); });
    }
  }
  wake_.notify_one();
}

bool ThreadPool::idle() {
  std::lock_guard lock(mutex_);
  return queue_.empty() && idle_ == threads_.size();
}

void ThreadPool::loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (stopping_) return;
    auto job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    job();
    job = nullptr;
    lock.lock();
  }
}

namespace {
std::size_t cores() { return std::max(2u, std::thread::hardware_concurrency()); }
}  // namespace

// Threads start only when work waits with none idle, so generous limits cost
// nothing; they keep a task that waits on a long download from holding up
// the others on a machine with few cores.
TaskRuntime::TaskRuntime() : TaskRuntime(std::max<std::size_t>(16, 2 * cores()), 64) {}

TaskRuntime::TaskRuntime(std::size_t workers, std::size_t blocking) : blocking_(blocking), workers_(workers) {}

}  // namespace corvessa

#include "row_bands.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace corvessa::recognition {

namespace {

// Small enough for the two threads to finish close together, large enough
// that taking a band costs nothing beside its pixels.
constexpr int kBandRows = 16;

// Outlives the call when the helper starts after it has returned; `work` is
// only reached through a band that was taken, and the caller waits for every
// taken band.
struct Bands {
  int rows = 0;
  int count = 0;
  const std::function<void(int, int)>* work = nullptr;
  std::atomic<int> next{0};
  std::mutex mutex;
  std::condition_variable finished;
  int done = 0;

  // Takes and runs bands until none is left.
  void run() {
    for (int band; (band = next.fetch_add(1)) < count;) {
      const int first = band * kBandRows;
      (*work)(first, std::min(first + kBandRows, rows));
      std::lock_guard lock(mutex);
      if (++done == count) finished.notify_all();
    }
  }
};

}  // namespace

void forRowBands(int rows, const std::function<void(int, int)>& work) {
  const int count = (rows + kBandRows - 1) / kBandRows;
  if (count <= 1 || std::thread::hardware_concurrency() < 2) {
    if (rows > 0) work(0, rows);
    return;
  }
  auto bands = std::make_shared<Bands>();
  bands->rows = rows;
  bands->count = count;
  bands->work = &work;
  try {
    std::thread([bands] { bands->run(); }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: this one does it all.
  }
  bands->run();
  std::unique_lock lock(bands->mutex);
  bands->finished.wait(lock, [&] { return bands->done == count; });
}

}  // namespace corvessa::recognition

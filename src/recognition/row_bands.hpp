#pragma once
// Shares the rows of an image between the calling thread and one helper: the
// warps take a few milliseconds each, as long as a model run's share of a
// recognition, and the recognition is given two threads.
#include <functional>

namespace corvessa::recognition {

// Calls `work(first, last)` for bands of rows covering [0, rows), each band
// once, on this thread and on a helper thread that takes bands as soon as it
// runs. Returns when every band is done. A helper that starts late (a busy
// machine) finds nothing left and never delays the caller; on a one-core
// machine everything runs here. `work` must only write the rows it is given.
void forRowBands(int rows, const std::function<void(int first, int last)>& work);

}  // namespace corvessa::recognition

// Per-row work on a page spread over a few threads, one band of rows each.
#pragma once

#include <cstddef>
#include <functional>

namespace kx::imgproc {

// How many threads a page's per-row work takes: at most four, and no more
// than the processors this process may run on; one for a page of fewer than
// about a million pixels, where starting threads costs more than it saves.
int band_threads(size_t pixels);

// The first of `rows` rows split evenly into `bands` bands that lies in band
// `band`; band `bands` gives `rows`.
inline int band_start(int rows, int band, int bands) {
  return static_cast<int>(static_cast<long long>(rows) * band / bands);
}

// Runs work(0) .. work(count - 1), work(0) on the calling thread and each
// other on a thread of its own, and returns when all have finished. The first
// exception a band throws is thrown again once every band has ended; a band
// that no thread can be started for runs on the calling thread.
void run_bands(int count, const std::function<void(int band)>& work);

}  // namespace kx::imgproc

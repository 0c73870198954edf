// Per-row work on a page spread over a few threads, in bands of rows.
#pragma once

#include <cstddef>
#include <functional>

namespace kx::imgproc {

// How many threads a page's per-row work takes: at most four, and no more
// than the processors this process may run on; one for a page of fewer than
// about a million pixels, where starting threads costs more than it saves.
int band_threads(size_t pixels);

// How many bands `rows` rows are split into for `threads` threads: a few per
// thread, so that a thread held up by other work on the machine takes fewer
// of them and the others take the rest; one band for one thread.
int band_count(int threads, int rows);

// The first of `rows` rows split evenly into `bands` bands that lies in band
// `band`; band `bands` gives `rows`.
inline int band_start(int rows, int band, int bands) {
  return static_cast<int>(static_cast<long long>(rows) * band / bands);
}

// Runs work(0) .. work(bands - 1) on `threads` threads, the calling one among
// them, each thread taking the next band no thread has taken yet, and returns
// when all have finished. The first exception a band throws is thrown again
// once every thread has ended (bands not yet taken are then left undone); when
// no more threads can be started, those running take the rest.
void run_bands(int threads, int bands, const std::function<void(int band)>& work);

}  // namespace kx::imgproc

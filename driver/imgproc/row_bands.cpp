// Threads for the bands of a page's per-row work, joined before the work returns.
#include "imgproc/row_bands.h"

#include <sched.h>

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace kx::imgproc {
namespace {

constexpr int most_threads = 4;
constexpr size_t least_pixels = size_t{1} << 20;

int usable_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  return static_cast<int>(std::thread::hardware_concurrency());
}

// Joins every thread started, whatever way the scope is left.
class joined_threads {
 public:
  ~joined_threads() {
    for (auto& t : threads_) t.join();
  }
  std::vector<std::thread>& operator*() { return threads_; }

 private:
  std::vector<std::thread> threads_;
};

}  // namespace

int band_threads(size_t pixels) {
  if (pixels < least_pixels) return 1;
  return std::clamp(usable_processors(), 1, most_threads);
}

void run_bands(int count, const std::function<void(int band)>& work) {
  if (count <= 1) {
    if (count == 1) work(0);
    return;
  }
  std::vector<std::exception_ptr> failures(static_cast<size_t>(count));
  const auto guarded = [&](int band) {
    try {
      work(band);
    } catch (...) {
      failures[static_cast<size_t>(band)] = std::current_exception();
    }
  };
  {
    joined_threads threads;
    (*threads).reserve(static_cast<size_t>(count - 1));
    int started = 1;
    try {
      for (; started < count; ++started) (*threads).emplace_back(guarded, started);
    } catch (const std::system_error&) {
      // No more threads to be had: the caller does the rest.
    }
    guarded(0);
    for (int band = started; band < count; ++band) guarded(band);
  }
  for (const auto& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

}  // namespace kx::imgproc

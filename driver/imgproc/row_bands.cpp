// Threads for the bands of a page's per-row work, joined before the work returns.
#include "imgproc/row_bands.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace kx::imgproc {
namespace {

constexpr int most_threads = 4;
// Having more bands than threads lets a thread that finishes early take another.
constexpr int bands_per_thread = 3;
constexpr size_t least_pixels = size_t{1} << 20;

// Counts the processors this thread may run on, which can be fewer than the machine has. The
// fallback may give 0, which band_threads raises to 1.
int usable_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  return static_cast<int>(std::thread::hardware_concurrency());
}

// Joins every thread started, whatever way the scope is left.
class joined_threads {
 public:
  // Destroying a std::thread that is still joinable ends the process.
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

// Four threads give 12 bands for 1000 rows but 5 for 5 rows; no rows still give one band.
int band_count(int threads, int rows) {
  return std::clamp(threads > 1 ? threads * bands_per_thread : 1, 1, std::max(rows, 1));
}

void run_bands(int threads, int bands, const std::function<void(int band)>& work) {
  if (bands <= 0) return;
  threads = std::clamp(threads, 1, bands);
  if (threads == 1) {
    for (int band = 0; band < bands; ++band) work(band);
    return;
  }
  // Each worker draws its next band from this counter, so no band is run twice.
  std::atomic<int> next{0};
  std::vector<std::exception_ptr> failures(static_cast<size_t>(threads));
  const auto worker = [&](int id) {
    try {
      for (int band = next++; band < bands; band = next++) work(band);
    } catch (...) {
      failures[static_cast<size_t>(id)] = std::current_exception();
      // Stops the others from drawing further bands; those already begun run to their end.
      next = bands;
    }
  };
  {
    // The inner scope joins the threads before failures is read and before the locals they use by
    // reference go away.
    joined_threads started;
    (*started).reserve(static_cast<size_t>(threads - 1));
    try {
      for (int id = 1; id < threads; ++id) (*started).emplace_back(worker, id);
    } catch (const std::system_error&) {
      // No more threads to be had: those running take the rest.
    }
    // The calling thread works too, so the bands get done even if no thread could be started.
    worker(0);
  }
  // Only the failure with the lowest worker number reaches the caller.
  for (const auto& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

}  // namespace kx::imgproc

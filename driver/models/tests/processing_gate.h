// A gate the tests' stand-in image pipelines pass before each record: while
// it is held a scan cannot end, though its reading loop may have.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/kx_scanner_object.h"
#include "sanitizer_timing.h"

namespace model_test {

class processing_gate {
 public:
  static processing_gate& instance() {
    static processing_gate g;
    return g;
  }
  void hold() {
    std::lock_guard<std::mutex> lock(lock_);
    held_ = true;
    stopped_ = 0;
  }
  void release() {
    std::lock_guard<std::mutex> lock(lock_);
    held_ = false;
    changed_.notify_all();
  }
  // Waits while the gate is held; the limit only keeps a failed test from
  // hanging.
  void pass() {
    std::unique_lock<std::mutex> lock(lock_);
    if (!held_) return;
    ++stopped_;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::seconds(300 * timing_slack), [this] { return !held_; });
  }
  // Waits until a record is stopped at the held gate, which keeps its scan
  // from ending; false after the limit.
  bool wait_record_held(std::chrono::milliseconds limit = std::chrono::seconds(300 * timing_slack)) {
    std::unique_lock<std::mutex> lock(lock_);
    return changed_.wait_for(lock, limit, [this] { return stopped_ > 0; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool held_ = false;
  int stopped_ = 0;  // records that came to the gate since it was held
};

// Waits until the reading loop of the scan has ended; false after the limit.
inline bool wait_reading_done(kx_scanner* scanner,
                              std::chrono::milliseconds limit = std::chrono::seconds(300 * timing_slack)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!scanner->is_reading_done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace model_test

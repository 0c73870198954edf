// A gate the tests' stand-in image pipelines pass before each record (while
// it is held a scan cannot end, though its reading loop may have), and the
// late host stop the family tests make against it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/kx_scanner_object.h"
#include "front_end_events.h"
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

// A host stop that comes late, with the scan's first record held at the
// gate: a stop while the device still feeds when asked, another once the
// reading loop has ended; neither may end the scan before the gate opens.
inline void stop_late_then_release(kx_scanner* scanner, bool first_stop_mid_scan) {
  processing_gate& gate = processing_gate::instance();
  ASSERT_TRUE(gate.wait_record_held());
  if (first_stop_mid_scan) {
    EXPECT_EQ(kx_scanner_stop(scanner), SCANNER_ERR_DEVICE_STOPPED);
  }
  ASSERT_TRUE(wait_reading_done(scanner));
  EXPECT_EQ(kx_scanner_stop(scanner), SCANNER_ERR_DEVICE_STOPPED);
  EXPECT_TRUE(front_end_events::instance().finished().empty());
  gate.release();
  ASSERT_TRUE(front_end_events::instance().wait_finished());
}

}  // namespace model_test

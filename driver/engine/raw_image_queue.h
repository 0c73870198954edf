// The raw images waiting for the image-process thread. The USB thread puts,
// only the image-process thread takes.
#pragma once

#include "engine/raw_image.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

class raw_image_queue {
 public:
  struct entry {
    uint64_t bytes = 0;
    uint32_t id = 0;
    usb_image buffer;
    // Keeps the scan open until this image has been processed.
    std::shared_ptr<void> scan_hold;
  };

  raw_image_queue() = default;
  raw_image_queue(const raw_image_queue&) = delete;
  raw_image_queue& operator=(const raw_image_queue&) = delete;

  // False (and nothing kept) after release.
  bool put(entry e);
  // The front entry; false when the queue is empty or released.
  bool take(entry* e);
  // Waits until an entry is queued, the queue is released or the time is up.
  void wait(std::chrono::milliseconds limit);
  // Drops every entry; their scan holds go outside the lock.
  void clear();
  // Drops every entry and refuses further puts, waking every waiter.
  void release();

  size_t size();
  uint64_t bytes();

 private:
  std::mutex lock_;
  std::condition_variable cond_;
  std::deque<entry> queue_;
  uint64_t bytes_ = 0;
  bool released_ = false;
};

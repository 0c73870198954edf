// The raw images queue between the USB thread and the image-process thread.
#include "engine/raw_image_queue.h"

#include "platform/scanner_log.h"

// Passes images from one thread to another in arrival order, keeping a running byte total under
// the same mutex as the queue. A consumer waits and then takes; wait does not say why it returned,
// so the answer of take decides. After release, put and take return false and wait no longer
// blocks.
bool raw_image_queue::put(entry e) {
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (released_) return false;
    bytes_ += e.bytes;
    queue_.push_back(std::move(e));
  }
  cond_.notify_all();
  return true;
}

bool raw_image_queue::take(entry* e) {
  std::lock_guard<std::mutex> lock(lock_);
  if (released_ || queue_.empty()) return false;
  *e = std::move(queue_.front());
  queue_.pop_front();
  // Stops at 0, since the unsigned total would otherwise wrap.
  bytes_ = bytes_ >= e->bytes ? bytes_ - e->bytes : 0;
  return true;
}

void raw_image_queue::wait(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(lock_);
  cond_.wait_for(lock, limit, [this] { return released_ || !queue_.empty(); });
}

void raw_image_queue::clear() {
  // Declared outside the locked block so that the dropped images are freed after the mutex is let
  // go.
  std::deque<entry> dropped;
  {
    std::lock_guard<std::mutex> lock(lock_);
    dropped.swap(queue_);
    bytes_ = 0;
  }
}

void raw_image_queue::release() {
  std::deque<entry> dropped;
  {
    std::lock_guard<std::mutex> lock(lock_);
    released_ = true;
    dropped.swap(queue_);
    bytes_ = 0;
  }
  cond_.notify_all();
  log_printf(LOG_LEVEL_DEBUG, "blocking queue release\n");
}

size_t raw_image_queue::size() {
  std::lock_guard<std::mutex> lock(lock_);
  return queue_.size();
}

uint64_t raw_image_queue::bytes() {
  std::lock_guard<std::mutex> lock(lock_);
  return bytes_;
}

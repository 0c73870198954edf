// The driver object's queue of received pages: each entry holds one
// reference of its image and counts the image's stored size, and the queue
// carries the memory limit (MB) above which a new page waits a little.
#pragma once

#include <cstddef>

#include "platform/ref_holder.h"
#include "safe_queue.h"
#include "scanned_img.h"

class safe_img_queue : public safe_queue<ref_holder<scanned_img>> {
 public:
  safe_img_queue() = default;
  ~safe_img_queue() override;

  size_t memory_limit_mb() const { return limit_mb_; }
  void set_memory_limit_mb(size_t mb) { limit_mb_ = mb; }
  // The queued bytes in whole MB are above the limit.
  bool over_limit() { return (bytes() >> 20) > limit_mb_; }

  // The oldest image with one more reference for the caller, or null.
  scanned_img* first_with_ref();
  // Runs fn(const scanned_img&) on the oldest image while it cannot be
  // discarded; false when the queue is empty.
  template <class Fn>
  bool inspect_first(Fn&& fn) {
    return with_first([&](const ref_holder<scanned_img>& img) { fn(*img); });
  }
  // Removes the oldest image and drops the queue's reference.
  bool discard_first();
  // Drops every image (each release may delete the image and its file).
  void clear();

 private:
  size_t limit_mb_ = 1024;
};

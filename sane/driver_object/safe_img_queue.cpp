// The driver object's queue of received pages.
#include "safe_img_queue.h"

#include "scanned_img.h"

safe_img_queue::~safe_img_queue() { clear(); }

scanned_img* safe_img_queue::first_with_ref() {
  ref_holder<scanned_img> found;
  with_first([&](const ref_holder<scanned_img>& img) { found = img; });
  return found.detach();
}

// The releases, which may delete images and their files, run after the
// images left the queue, outside its mutex.
bool safe_img_queue::discard_first() {
  ref_holder<scanned_img> img = take();
  return static_cast<bool>(img);
}

void safe_img_queue::clear() { take_all(); }

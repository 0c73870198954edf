#include "safe_img_queue.h"

#include "scanned_img.h"

safe_img_queue::~safe_img_queue() { clear(); }

scanned_img* safe_img_queue::first_with_ref() {
  scanned_img* found = nullptr;
  with_first([&](scanned_img* img) {
    img->add_ref();
    found = img;
  });
  return found;
}

bool safe_img_queue::discard_first() {
  scanned_img* img = take();
  if (!img) return false;
  img->release();
  return true;
}

void safe_img_queue::clear() {
  for (auto& entry : take_all()) entry.second->release();
}

// The process-wide image-id counter.
#include "engine/image_id.h"

#include <mutex>

namespace {

constexpr uint32_t first_image_id = 0x80000000u;

std::mutex id_lock;
uint32_t id_counter = first_image_id;

}  // namespace

uint32_t next_image_id() {
  std::lock_guard<std::mutex> lock(id_lock);
  // Returns the value before the step, so the first id is first_image_id itself; after 0xFFFFFFFF
  // the count wraps to 0.
  return id_counter++;
}

void reset_image_id() {
  std::lock_guard<std::mutex> lock(id_lock);
  id_counter = first_image_id;
}

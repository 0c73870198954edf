// The atomic reference count of the driver object and its pages.
#include "refer.h"

int32_t refer::add_ref() { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }

int32_t refer::release() {
  int32_t left = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

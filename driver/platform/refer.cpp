// The reference count of shared objects.
#include "refer.h"

int refer::add_ref() {
  std::lock_guard<std::mutex> lock(ref_lock_);
  return ++ref_;
}

int refer::release() {
  int now;
  {
    std::lock_guard<std::mutex> lock(ref_lock_);
    now = --ref_;
  }
  // The mutex is a member: it must be let go before the object goes.
  if (now == 0) delete this;
  return now;
}

// The reference count of scheme objects.
#include "scheme_refer.h"

namespace gb {

refer::~refer() = default;

int refer::add_ref() { return ++count_; }

int refer::release() {
  int left = --count_;
  if (left == 0) delete this;
  return left;
}

}  // namespace gb

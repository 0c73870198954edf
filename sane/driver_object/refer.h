// The one implementation of IRef: an atomic count that starts at 1; the
// release that reaches 0 deletes the object through its virtual destructor.
#pragma once

#include <atomic>
#include <cstdint>

#include "sane_invoker.h"

class refer : public virtual IRef {
 public:
  refer() = default;
  refer(const refer&) = delete;
  refer& operator=(const refer&) = delete;

  int32_t add_ref() override;
  int32_t release() override;

 protected:
  ~refer() override = default;

 private:
  std::atomic<int32_t> count_{1};
};

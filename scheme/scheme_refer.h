// Reference counting shared by every scheme object.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace gb {

// Objects start with one reference, owned by their creator; the last release
// deletes. Always created on the heap, never copied.
class refer {
 public:
  refer() = default;
  refer(const refer&) = delete;
  refer& operator=(const refer&) = delete;

  int add_ref();
  int release();

 protected:
  virtual ~refer();

 private:
  std::atomic<int32_t> count_{1};
};

// Holds one reference and drops it on scope exit.
template <class T>
struct releaser {
  void operator()(T* p) const {
    if (p) p->release();
  }
};
template <class T>
using ref_ptr = std::unique_ptr<T, releaser<T>>;

}  // namespace gb

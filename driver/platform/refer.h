// Reference-counted base of objects shared between threads; the count starts
// at 1 and the last release deletes the object.
#pragma once

#include <mutex>

class refer {
 public:
  refer(const refer&) = delete;
  refer& operator=(const refer&) = delete;

  // Both answer the count after the change.
  int add_ref();
  int release();

 protected:
  refer() = default;
  virtual ~refer() = default;

 private:
  int ref_ = 1;
  std::mutex ref_lock_;
};

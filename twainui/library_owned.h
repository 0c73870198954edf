// The holder of each object the library's threads share: made on first use,
// freed with the library when the host unloads it.
#pragma once

#include "gui_host.h"

namespace twainui {

template <class T>
class library_owned {
 public:
  library_owned() : object_(new T) {}
  library_owned(const library_owned&) = delete;
  library_owned& operator=(const library_owned&) = delete;
  // Runs when the host unloads the library or the process ends. While a
  // thread of ours may still use the object it stays: the pointer kept here
  // leaves it to the process. Otherwise nothing can reach it any more.
  ~library_owned() {
    if (!library_kept()) delete object_;
  }
  T& get() { return *object_; }

 private:
  T* object_;
};

}  // namespace twainui

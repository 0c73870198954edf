// The one lock of the option model: it guards every scanner's option document
// and option state and the process-wide value-name tables. Recursive, because
// handlers set other options through the option setter. Lock order: the
// device list, then this lock, then a scanner's io lock.
#pragma once

#include <mutex>

class option_mutex {
 public:
  void lock();
  void unlock();
  bool try_lock();

  // Lets go of every level this thread holds, for a call that must run
  // without the lock (a language switch notifies under the device-list
  // lock, which comes first in the lock order); takes them back at the end.
  class release_scope {
   public:
    explicit release_scope(option_mutex& m);
    ~release_scope();
    release_scope(const release_scope&) = delete;
    release_scope& operator=(const release_scope&) = delete;

   private:
    option_mutex& m_;
    int depth_;
  };

 private:
  std::recursive_mutex m_;
};

option_mutex& option_lock();

using option_guard = std::lock_guard<option_mutex>;

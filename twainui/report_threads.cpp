// The library's short report threads: started for a report that must come
// later or from outside the export that causes it, joined by the library.
#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "gui_host.h"

namespace twainui {

namespace {

struct report_thread {
  std::thread thread;
  bool done = false;
};

struct report_threads {
  std::mutex lock;  // guards list and the done flags
  std::condition_variable changed;
  std::list<report_thread> list;

  // Joins the threads that have ended; lock held.
  void reap() {
    for (auto it = list.begin(); it != list.end();) {
      if (it->done) {
        it->thread.join();
        it = list.erase(it);
      } else {
        ++it;
      }
    }
  }
};

// Never destroyed: a thread still running at exit is left to the process.
report_threads& threads() {
  static report_threads* all = new report_threads;
  return *all;
}

}  // namespace

void run_report_thread(std::function<void()> fn) {
  report_threads& all = threads();
  std::lock_guard<std::mutex> guard(all.lock);
  all.reap();
  all.list.emplace_back();
  report_thread* slot = &all.list.back();
  slot->thread = std::thread([fn = std::move(fn), slot, &all] {
    fn();
    std::lock_guard<std::mutex> done_guard(all.lock);
    slot->done = true;
    all.changed.notify_all();
  });
}

void join_report_threads(int limit_ms) {
  report_threads& all = threads();
  std::unique_lock<std::mutex> guard(all.lock);
  all.changed.wait_for(guard, std::chrono::milliseconds(limit_ms), [&all] {
    for (const report_thread& t : all.list)
      if (!t.done) return false;
    return true;
  });
  all.reap();
}

}  // namespace twainui

// The library's short report threads: started for a report that must come
// later or from outside the export that causes it, joined by the library.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "gui_host.h"
#include "library_owned.h"

namespace twainui {

namespace {

// How long the host's unload waits for the report threads to end.
constexpr auto end_limit = std::chrono::milliseconds(1000);

struct report_thread {
  std::thread thread;
  bool done = false;
};

struct report_threads {
  std::mutex lock;  // guards list and the done flags
  std::condition_variable changed;
  std::list<report_thread> list;

  // Only once every thread's work has finished (see library_owned): the
  // joins wait for the threads' last steps out of our code.
  ~report_threads() {
    for (report_thread& t : list)
      if (t.thread.joinable()) t.thread.join();
  }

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

// Counts the threads whose work has not finished; the last step of each.
std::atomic<int> running{0};

// Kept to the end while a thread still runs: it is left to the process.
report_threads& threads() {
  static library_owned<report_threads> all;
  return all.get();
}

}  // namespace

void run_report_thread(std::function<void()> fn) {
  report_threads& all = threads();
  std::lock_guard<std::mutex> guard(all.lock);
  all.reap();
  all.list.emplace_back();
  report_thread* slot = &all.list.back();
  ++running;
  slot->thread = std::thread([fn = std::move(fn), slot, &all] {
    fn();
    {
      std::lock_guard<std::mutex> done_guard(all.lock);
      slot->done = true;
      all.changed.notify_all();
    }
    --running;
  });
}

bool report_threads_running() { return running > 0; }

bool join_report_threads(int limit_ms) {
  report_threads& all = threads();
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock<std::mutex> guard(all.lock);
  all.changed.wait_for(guard, std::chrono::milliseconds(limit_ms), [&all, self] {
    for (const report_thread& t : all.list)
      if (!t.done && t.thread.get_id() != self) return false;
    return true;
  });
  all.reap();
  return all.list.empty();
}

void end_report_threads() {
  if (!join_report_threads(static_cast<int>(end_limit.count()))) pin_library();
}

}  // namespace twainui

// The status of an instance's latest call on each of the application's threads.
#pragma once

#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <twain/twain_types.h>

namespace Twpp {

// An application may call its source from several threads: a windowed one
// hands every window message to the source from its window thread while its
// transfer thread transfers. DAT_STATUS tells each thread the status of its
// own latest call, which a call of another thread in between does not
// replace; a thread that has made no call yet is told the latest status of
// any thread, TWCC_BUMMER before the first.
class ThreadStatus {
 public:
  void store(const TW_STATUS& status) {
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard<std::mutex> hold(m_lock);
    m_latest = status;
    for (auto& entry : m_threads)
      if (entry.first == self) {
        entry.second = status;
        return;
      }
    // An application calls from a few threads; one that spawns a thread per
    // call must not make the list grow for ever.
    if (m_threads.size() == kThreads) m_threads.erase(m_threads.begin());
    m_threads.emplace_back(self, status);
  }

  TW_STATUS current() const {
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard<std::mutex> hold(m_lock);
    for (const auto& entry : m_threads)
      if (entry.first == self) return entry.second;
    return m_latest;
  }

 private:
  static constexpr size_t kThreads = 8;
  mutable std::mutex m_lock;  // the two members below
  std::vector<std::pair<std::thread::id, TW_STATUS>> m_threads;  // oldest caller first
  TW_STATUS m_latest{TWCC_BUMMER, 0};
};

}  // namespace Twpp

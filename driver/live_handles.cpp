// The list of live scanner handles, under its own lock.
#include "live_handles.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {
std::mutex& handles_lock() {
  static std::mutex lock;
  return lock;
}
std::vector<kx_scanner*>& handles() {
  // Allocated and never deleted, so the list outlives static destruction and a late call at exit
  // still finds it.
  static std::vector<kx_scanner*>* list = new std::vector<kx_scanner*>;
  return *list;
}
}  // namespace

void add_live_handle(kx_scanner* handle) {
  std::lock_guard<std::mutex> lock(handles_lock());
  handles().push_back(handle);
}

// Search and erase share one lock, so of two threads removing the same handle only one gets true.
bool remove_live_handle(kx_scanner* handle) {
  std::lock_guard<std::mutex> lock(handles_lock());
  auto& list = handles();
  auto at = std::find(list.begin(), list.end(), handle);
  if (at == list.end()) return false;
  list.erase(at);
  return true;
}

// Compares addresses without dereferencing; the answer can go stale once the lock is released.
bool is_live_handle(kx_scanner* handle) {
  if (!handle) return false;
  std::lock_guard<std::mutex> lock(handles_lock());
  const auto& list = handles();
  return std::find(list.begin(), list.end(), handle) != list.end();
}

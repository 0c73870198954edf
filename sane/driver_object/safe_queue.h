// A queue of {bytes, item} pairs guarded by its own mutex, with a running
// byte total so that a memory check costs one read. Every operation takes the
// mutex briefly and calls nothing else while holding it.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>

template <class T>
class safe_queue {
 public:
  safe_queue() = default;
  safe_queue(const safe_queue&) = delete;
  safe_queue& operator=(const safe_queue&) = delete;
  virtual ~safe_queue() = default;

  size_t count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_.size();
  }
  size_t bytes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return total_;
  }
  void put(T item, size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    items_.emplace_back(bytes, std::move(item));
    total_ += bytes;
  }
  // The oldest item, or the empty value.
  T first() {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_.empty() ? T{} : items_.front().second;
  }
  // Removes the oldest item; the empty value when there is none.
  T take() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (items_.empty()) return T{};
    T item = std::move(items_.front().second);
    total_ -= items_.front().first;
    items_.pop_front();
    return item;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    items_.clear();
    total_ = 0;
  }

 protected:
  // Runs fn(item) on the oldest item under the queue's mutex; false when empty.
  template <class Fn>
  bool with_first(Fn&& fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (items_.empty()) return false;
    fn(items_.front().second);
    return true;
  }
  // Moves every item out and sets the total to 0.
  std::deque<std::pair<size_t, T>> take_all() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::deque<std::pair<size_t, T>> all;
    all.swap(items_);
    total_ = 0;
    return all;
  }

 private:
  std::mutex mutex_;
  std::deque<std::pair<size_t, T>> items_;
  size_t total_ = 0;
};

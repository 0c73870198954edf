// The last open failure's text, kept under its own lock.
#include "open_failure_text.h"

#include <mutex>

namespace {

std::mutex& text_lock() {
  static std::mutex lock;
  return lock;
}

std::string& stored() {
  static std::string* text = new std::string;
  return *text;
}

}  // namespace

void set_open_failure_text(const std::string& text) {
  std::lock_guard<std::mutex> lock(text_lock());
  stored() = text;
}

std::string get_open_failure_text() {
  std::lock_guard<std::mutex> lock(text_lock());
  return stored();
}

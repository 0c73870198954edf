// The one recursive lock of the option model, counting the levels this thread holds.
#include "engine/option_lock.h"

namespace {
// Levels of the one option lock that this thread holds.
thread_local int held_levels = 0;
}  // namespace

void option_mutex::lock() {
  m_.lock();
  ++held_levels;
}

void option_mutex::unlock() {
  --held_levels;
  m_.unlock();
}

bool option_mutex::try_lock() {
  if (!m_.try_lock()) return false;
  ++held_levels;
  return true;
}

option_mutex::release_scope::release_scope(option_mutex& m) : m_(m), depth_(held_levels) {
  for (int i = 0; i < depth_; ++i) m_.unlock();
}

option_mutex::release_scope::~release_scope() {
  for (int i = 0; i < depth_; ++i) m_.lock();
}

option_mutex& option_lock() {
  static option_mutex lock;
  return lock;
}

// A signal stack per thread, so the crash handler runs even after a stack overflow.
#ifndef KXBASE_ALT_STACK_H
#define KXBASE_ALT_STACK_H

#include <cstddef>

namespace kxbase {

// A signal stack for the calling thread, so the crash handler still runs after
// the thread's own stack has overflowed.
class AltStack {
 public:
  AltStack();
  ~AltStack();
  AltStack(const AltStack&) = delete;
  AltStack& operator=(const AltStack&) = delete;

 private:
  void* memory_ = nullptr;
};

// Gives the calling thread a signal stack for the rest of its life when it has none.
void ensureAltStack();

constexpr std::size_t kAltStackSize = 64 * 1024;

}  // namespace kxbase

#endif

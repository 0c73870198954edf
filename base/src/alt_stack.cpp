// The per-thread signal stack the crash handler runs on.
#include "alt_stack.h"

#include <signal.h>
#include <sys/mman.h>

namespace kxbase {

namespace {

bool hasAltStack() {
  stack_t current{};
  return sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE);
}

void* installAltStack() {
  void* memory = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (memory == MAP_FAILED) return nullptr;
  stack_t stack{};
  stack.ss_sp = memory;
  stack.ss_size = kAltStackSize;
  if (sigaltstack(&stack, nullptr) != 0) {
    munmap(memory, kAltStackSize);
    return nullptr;
  }
  return memory;
}

}  // namespace

AltStack::AltStack() {
  if (!hasAltStack()) memory_ = installAltStack();
}

AltStack::~AltStack() {
  if (!memory_) return;
  stack_t off{};
  off.ss_flags = SS_DISABLE;
  sigaltstack(&off, nullptr);
  munmap(memory_, kAltStackSize);
}

void ensureAltStack() {
  // Kept for the life of the thread: a thread that is not ours may crash at any time.
  if (!hasAltStack()) installAltStack();
}

}  // namespace kxbase

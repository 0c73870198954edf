// One emulated DS-500 behind the real driver, and the layer started over it.
#pragma once

#include <gtest/gtest.h>

#include <sane/sane.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <string>

#include "sane_ex.h"

namespace sane_test {

// Plugs the emulated device once per process (bus 71: no other test uses it).
void plug_device(int sheets);

// A buffer of `size` bytes whose end touches an inaccessible page: reading or
// writing one byte past it faults.
class guarded_buffer {
 public:
  explicit guarded_buffer(size_t size) : page_(static_cast<size_t>(sysconf(_SC_PAGESIZE))) {
    base_ = static_cast<char*>(mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE,
                                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(base_ + page_, page_, PROT_NONE);
    data_ = base_ + page_ - size;
  }
  ~guarded_buffer() { munmap(base_, 2 * page_); }
  guarded_buffer(const guarded_buffer&) = delete;
  guarded_buffer& operator=(const guarded_buffer&) = delete;
  char* data() { return data_; }

 private:
  size_t page_;
  char* base_;
  char* data_;
};

class manager_test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The option number of a name, -1 when the device has none.
  int number_of(const char* name);
  const SANE_Option_Descriptor* descriptor(const char* name);
  std::string get_text(const char* name);
  SANE_Word get_word(const char* name);
  SANE_Status set_text(const char* name, const char* text, SANE_Int* info = nullptr);
  SANE_Status set_word(const char* name, SANE_Word value, SANE_Int* info = nullptr);
  int option_count();

  SANE_Handle handle_ = nullptr;
};

}  // namespace sane_test

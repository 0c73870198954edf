// One emulated DS-500 behind the real driver, and the layer started over it.
#pragma once

#include <gtest/gtest.h>

#include <sane/sane.h>

#include <string>

#include "sane_ex.h"

namespace sane_test {

// Plugs the emulated device once per process (bus 71: no other test uses it).
void plug_device(int sheets);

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

/*
 * Puts an emulated scanner in place and drives the layer over it through the exported sane_rysane
 * functions. plug_device prepares the environment once per process, then replaces the emulated
 * device on each call. SetUp plugs, initialises and opens in that order, and TearDown closes
 * before it exits the layer. The value helpers turn an option name into its current number on each
 * call, so they stay right when the option list changes.
 */
#include "manager_fixture.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "edition.h"
#include "sim.h"

namespace sane_test {

void plug_device(int sheets) {
  // The static initialiser runs on the first call only. It has to come before the driver starts,
  // because these settings are read then.
  static const bool configured = [] {
    setenv("KX_USB_BACKEND", "sim", 1);
    setenv("KX_TIME_SCALE", "0.05", 1);
    // The driver takes the language from its configuration when it starts,
    // so its own texts follow too.
    const char* data = getenv("XDG_DATA_HOME");
    EXPECT_NE(data, nullptr);
    // XDG_DATA_HOME must be set by whoever runs the tests, as the whole configuration path is
    // built on it.
    const std::string folder = std::string(data) + "/" + kx::edition::product_folder_word;
    mkdir(folder.c_str(), 0755);
    mkdir((folder + "/config").c_str(), 0755);
    std::ofstream(folder + "/config/debug.cfg") << "[language]\ncode-page=20127\n";
    return true;
  }();
  (void)configured;
  // A fresh stack each time: the emulated feeder runs ahead of the host.
  kxsim::remove("fremo1");
  // The USB ids come from the first row of the supported devices, so the emulated scanner is one
  // the driver accepts.
  const auto& row = kx::edition::supported_devices().front();
  const nlohmann::json entry = {
      {"id", "fremo1"},       {"model", "fremo"}, {"vendor_id", row.vendor_id},
      {"product_id", row.product_id}, {"ports", {2}}, {"bus", 71},
      {"serial", "DN500SIM00000071"}, {"firmware", "GT303C0601DN00000001"},
      {"paper", {{"sheets", sheets}, {"size", "A4"}, {"dpi", 200}}}};
  std::string error;
  EXPECT_TRUE(kxsim::plug(entry, &error)) << error;
}

void manager_test::SetUp() {
  plug_device(3);
  SANE_Int version = 0;
  ASSERT_EQ(sane_rysane_init(&version, nullptr), SANE_STATUS_GOOD);
  ASSERT_EQ(sane_rysane_open("", &handle_), SANE_STATUS_GOOD);
  ASSERT_NE(handle_, nullptr);
}

void manager_test::TearDown() {
  // The handle is null when opening failed, but the layer still has to be shut down.
  if (handle_) sane_rysane_close(handle_);
  sane_rysane_exit();
}

// Option 0 holds the count and is itself included in it, so the last valid number is the count
// minus one.
int manager_test::option_count() {
  SANE_Int count = 0;
  EXPECT_EQ(sane_rysane_control_option(handle_, 0, SANE_ACTION_GET_VALUE, &count, nullptr),
            SANE_STATUS_GOOD);
  return count;
}

int manager_test::number_of(const char* name) {
  const int count = option_count();
  for (int i = 1; i < count; ++i) {
    const SANE_Option_Descriptor* d = sane_rysane_get_option_descriptor(handle_, i);
    if (d && d->name && strcmp(d->name, name) == 0) return i;
  }
  return -1;
}

const SANE_Option_Descriptor* manager_test::descriptor(const char* name) {
  const int n = number_of(name);
  return n > 0 ? sane_rysane_get_option_descriptor(handle_, n) : nullptr;
}

std::string manager_test::get_text(const char* name) {
  const SANE_Option_Descriptor* d = descriptor(name);
  if (!d) return std::string();
  // One byte more than the option's size, kept zero, ends the text even if the value fills the
  // whole size.
  std::vector<char> buffer(static_cast<size_t>(d->size) + 1, '\0');
  EXPECT_EQ(sane_rysane_control_option(handle_, number_of(name), SANE_ACTION_GET_VALUE, buffer.data(),
                                       nullptr),
            SANE_STATUS_GOOD);
  return buffer.data();
}

SANE_Word manager_test::get_word(const char* name) {
  // An unlikely start value, so a read that wrote nothing does not pass for a real 0.
  SANE_Word value = -12345;
  EXPECT_EQ(sane_rysane_control_option(handle_, number_of(name), SANE_ACTION_GET_VALUE, &value, nullptr),
            SANE_STATUS_GOOD);
  return value;
}

SANE_Status manager_test::set_text(const char* name, const char* text, SANE_Int* info) {
  const SANE_Option_Descriptor* d = descriptor(name);
  if (!d) return SANE_STATUS_INVAL;
  std::vector<char> buffer(static_cast<size_t>(d->size) + 1, '\0');
  // A longer text is cut to the option's size; the spare zero byte still ends it.
  strncpy(buffer.data(), text, static_cast<size_t>(d->size));
  return sane_rysane_control_option(handle_, number_of(name), SANE_ACTION_SET_VALUE, buffer.data(), info);
}

// The value is passed by copy, so a value corrected by the driver does not reach the caller. Tests
// that need it call the export directly.
SANE_Status manager_test::set_word(const char* name, SANE_Word value, SANE_Int* info) {
  return sane_rysane_control_option(handle_, number_of(name), SANE_ACTION_SET_VALUE, &value, info);
}

}  // namespace sane_test

// A usb_manager over the emulator with one device plugged and opened.
#pragma once

#include <gtest/gtest.h>

#include "event_log.h"
#include "sanitizer_timing.h"
#include "kx_scanner.h"
#include "sim_devices.h"
#include "usb/usb_io.h"
#include "usb/usb_manager.h"

inline void record_usb_event(int event, usbscan::libusb_device* dev, int vid, int pid,
                             void* user) {
  static_cast<event_log*>(user)->add(event, dev, uint32_t(vid), uint32_t(pid));
}

class manager_fixture : public ::testing::Test {
 protected:
  void SetUp() override { use_emulator(); }
  void TearDown() override {
    if (io_) io_->release();
    usb_manager::clear();
    kxsim::reset();
  }
  // Starts the manager and waits for the arrival of `id`; the device of
  // that arrival.
  usbscan::libusb_device* start_with(const nlohmann::json& entry) {
    EXPECT_TRUE(kxsim::plug(entry));
    usb_manager::instance()->register_hotplug(&record_usb_event, &log_);
    EXPECT_TRUE(log_.wait_for(1));
    return log_.size() ? log_.events()[0].dev : nullptr;
  }
  void open_device(const nlohmann::json& entry) {
    usbscan::libusb_device* dev = start_with(entry);
    ASSERT_NE(dev, nullptr);
    ASSERT_EQ(usb_manager::instance()->open(dev, &io_), 0);
  }
  event_log log_;
  usb_io* io_ = nullptr;
};

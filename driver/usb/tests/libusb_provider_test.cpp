// The libusb provider: over the real library on a machine without USB, and
// over a fake libusb whose hot-plug callbacks must never see I/O.
#include <gtest/gtest.h>

#include "event_log.h"
#include "fake_libusb.h"
#include "kx_scanner.h"
#include "usb/usb_manager.h"
#include "usb/usbscan_context.h"

using namespace usbscan;
using namespace std::chrono_literals;

namespace {

TEST(libusb_provider, real_library_starts_finds_nothing_and_stops) {
  unsetenv("KX_USB_BACKEND");
  int error = 0;
  auto p = make_libusb_provider(&error);
  ASSERT_NE(p, nullptr) << libusb_error_name(error);
  std::vector<usb_device_info> found;
  EXPECT_EQ(p->enumerate(found), 0);
  EXPECT_TRUE(found.empty());
  p.reset();

  // The whole manager over it: both threads start and are joined.
  usb_manager* m = usb_manager::instance();
  EXPECT_EQ(m->init_result(), 0);
  event_log log;
  m->register_hotplug(
      [](int e, libusb_device* d, int vid, int pid, void* u) {
        static_cast<event_log*>(u)->add(e, d, uint32_t(vid), uint32_t(pid));
      },
      &log);
  usb_manager::clear();
  EXPECT_EQ(log.size(), 0u);
}

// Like the device manager: opens and talks to an arrived device from the
// callback of the back end.
int open_and_talk(libusb_context*, libusb_device* dev, int event, void* user) {
  if (event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED) {
    libusb_device_handle* h = nullptr;
    if (libusb_open(dev, &h) == 0) {
      uint8_t data[4];
      libusb_control_transfer(h, 0xC0, 2, 0, 0, data, 4, 1000);
      int moved;
      libusb_bulk_transfer(h, 0x05, data, 4, &moved, 1000);
      libusb_close(h);
    }
  }
  libusb_device_descriptor d;
  libusb_get_device_descriptor(dev, &d);
  static_cast<event_log*>(user)->add(event, dev, d.idVendor, d.idProduct);
  return 0;
}

TEST(libusb_provider, hot_plug_callback_only_posts) {
  fake_libusb::reset();
  fake_libusb::add_device(0x3a7d, 0x0101, 2, {1, 3}, 5, false);
  libusb_context* ctx = nullptr;
  ASSERT_EQ(libusb_init_with(fake_libusb::make_provider(), &ctx), 0);
  event_log log;
  libusb_hotplug_callback_handle h;
  libusb_hotplug_register_callback(ctx, &open_and_talk, &log, &h);
  std::thread monitor([ctx] { libusb_handle_events(ctx); });
  ASSERT_TRUE(ctx->wait_monitoring(30s));
  EXPECT_TRUE(fake_libusb::registered());
  EXPECT_EQ(fake_libusb::register_flags(), 0);  // no ENUMERATE
  ASSERT_TRUE(log.wait_for(1));                 // the start-up scan
  EXPECT_EQ(log.events()[0].path, "usb#vid_3a7d&pid_0101#2-1.3#{libusb}");

  fake_libusb::add_device(0x3a7d, 0x0102, 2, {2}, 6, true);
  ASSERT_TRUE(log.wait_for(2));
  fake_libusb::remove_device(2, 6, true);
  ASSERT_TRUE(log.wait_for(3));
  auto ev = log.events();
  EXPECT_EQ(ev[1].pid, 0x0102u);
  EXPECT_EQ(ev[2].code, LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT);
  EXPECT_EQ(ev[2].dev, ev[1].dev);
  EXPECT_EQ(fake_libusb::callbacks_run(), 2);
  EXPECT_EQ(fake_libusb::calls_inside_callback(), 0);
  // Interfaces are claimed by their number; the write pipe is reset.
  EXPECT_EQ(fake_libusb::claimed_interfaces(), (std::vector<int>{4, 4}));
  EXPECT_EQ(fake_libusb::cleared_endpoints(), (std::vector<int>{0x05, 0x05}));

  ctx->stop();
  monitor.join();
  EXPECT_FALSE(fake_libusb::registered());
  libusb_exit(ctx);
  EXPECT_FALSE(fake_libusb::context_alive());  // the last device let go of it
  fake_libusb::reset();
}

}  // namespace

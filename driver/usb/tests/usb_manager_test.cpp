// usb_manager over the emulator: when and on which thread events arrive,
// the back end's choice, and exclusive use across processes.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "manager_fixture.h"
#include "usb/tests/holder_process.h"

extern char** environ;

using namespace std::chrono_literals;

namespace {

class usb_manager_test : public manager_fixture {};

TEST_F(usb_manager_test, device_present_at_start_is_seen_within_100_ms) {
  ASSERT_TRUE(kxsim::plug(registers_entry("dev")));
  auto t0 = std::chrono::steady_clock::now();
  usb_manager::instance()->register_hotplug(&record_usb_event, &log_);
  ASSERT_TRUE(log_.wait_for(1, 1000ms));
  auto ev = log_.events()[0];
  EXPECT_LT(ev.when - t0, limit_ms(100));
  EXPECT_EQ(ev.code, USB_EVENT_DEVICE_ARRIVED);
  EXPECT_EQ(ev.vid, kx::edition::brand_vendor_id);
  EXPECT_EQ(usb_manager::instance()->init_result(), 0);
}

TEST_F(usb_manager_test, early_events_on_the_reporting_thread_later_ones_on_the_pnp_thread) {
  auto created = std::chrono::steady_clock::now();
  usb_manager::instance()->register_hotplug(&record_usb_event, &log_);
  // Within the first second: handed over at once by the thread that reports.
  ASSERT_TRUE(kxsim::plug(registers_entry("dev")));
  ASSERT_TRUE(log_.wait_for(1));
  ASSERT_TRUE(kxsim::unplug("dev"));
  ASSERT_TRUE(log_.wait_for(2));
  auto early = log_.events();
  EXPECT_LT(early[1].when - created, 1000ms);
  EXPECT_NE(early[1].thread, std::this_thread::get_id());

  // After two seconds: queued for the PnP thread, an arrival 50 ms late.
  std::this_thread::sleep_until(created + 2000ms);
  auto plugged = std::chrono::steady_clock::now();
  ASSERT_TRUE(kxsim::replug("dev"));
  ASSERT_TRUE(log_.wait_for(3));
  ASSERT_TRUE(kxsim::unplug("dev"));
  ASSERT_TRUE(log_.wait_for(4));
  auto late = log_.events();
  EXPECT_EQ(late[2].code, USB_EVENT_DEVICE_ARRIVED);
  EXPECT_GE(late[2].when - plugged, 50ms);
  EXPECT_NE(late[2].thread, early[0].thread);
  EXPECT_NE(late[2].thread, early[1].thread);
  EXPECT_EQ(late[3].code, USB_EVENT_DEVICE_LEFT);
  EXPECT_EQ(late[2].thread, late[3].thread);
  EXPECT_EQ(late[2].dev, early[0].dev);  // the same object, refreshed
}

TEST(usb_manager_choice, unknown_back_end_fails_loudly_with_no_devices) {
  setenv("KX_USB_BACKEND", "nonsense", 1);
  event_log log;
  usb_manager::instance()->register_hotplug(&record_usb_event, &log);
  EXPECT_EQ(usb_manager::instance()->init_result(), SCANNER_ERR_USB_INIT_FAILED);
  usb_io* io = nullptr;
  EXPECT_EQ(usb_manager::instance()->open(nullptr, &io), SCANNER_ERR_DEVICE_NOT_FOUND);
  EXPECT_EQ(usb_manager::instance()->open(nullptr, nullptr), SCANNER_ERR_INVALID_PARAMETER);
  usb_manager::clear();
  EXPECT_EQ(log.size(), 0u);
}


TEST_F(usb_manager_test, second_process_is_refused_with_the_holders_text) {
  holder first;
  ASSERT_EQ(first.answer(), "open");
  usbscan::libusb_device* dev = start_with(registers_entry("shared"));
  ASSERT_NE(dev, nullptr);
  std::string text;
  usb_io* io = nullptr;
  EXPECT_EQ(usb_manager::instance()->open(dev, &io, &text), SCANNER_ERR_OPENED_BY_OTHER_PROCESS);
  EXPECT_EQ(io, nullptr);
  EXPECT_NE(text.find("usb_holder(pid: " + std::to_string(first.pid()) + ")"), std::string::npos)
      << text;
  first.stop();
  EXPECT_EQ(usb_manager::instance()->open(dev, &io_), 0);
  holder second;
  EXPECT_EQ(second.answer(), "0x" + [] {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", unsigned(SCANNER_ERR_OPENED_BY_OTHER_PROCESS));
    return std::string(hex);
  }());
}

}  // namespace

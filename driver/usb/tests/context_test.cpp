// The back end's device list over the emulator: dedup, refresh, departures,
// open rules, true counts.
#include <gtest/gtest.h>

#include "event_log.h"
#include "sanitizer_timing.h"
#include "sim_devices.h"
#include "usb/usbscan_context.h"
#include "usb/usbscan_device.h"

using namespace usbscan;
using namespace std::chrono_literals;

namespace {

// Reads the ids back through the descriptor, so a test compares what the back end reports for the
// device. `user` must be an event_log that outlives the registration. Returning 0 follows the
// libusb convention for a callback that wants to stay registered.
int record(libusb_context*, libusb_device* dev, int event, void* user) {
  libusb_device_descriptor d;
  libusb_get_device_descriptor(dev, &d);
  static_cast<event_log*>(user)->add(event, dev, d.idVendor, d.idProduct);
  return 0;
}

// Runs libusb_handle_events on a thread of its own while the test body drives the emulator and
// waits on log_. The members outlive that thread because TearDown joins it before they are
// destroyed.
class context_test : public ::testing::Test {
 protected:
  void SetUp() override { use_emulator(); }
  // Registers the callback before the thread starts, so arrivals from the first scan reach log_. A
  // failed ASSERT here only leaves this function, which is why callers wrap it in
  // ASSERT_NO_FATAL_FAILURE.
  void start() {
    ASSERT_EQ(libusb_init(&ctx_), 0);
    libusb_hotplug_register_callback(ctx_, &record, &log_, &handle_);
    monitor_ = std::thread([this] { libusb_handle_events(ctx_); });
    ASSERT_TRUE(ctx_->wait_monitoring(30s));
  }
  // The order matters: stop() lets libusb_handle_events return, the join ends the last use of ctx_
  // by the thread, and only then is the context released. The checks cover a start() that failed
  // part way.
  void TearDown() override {
    if (ctx_) ctx_->stop();
    if (monitor_.joinable()) monitor_.join();
    libusb_exit(ctx_);
    kxsim::reset();
  }
  libusb_context* ctx_ = nullptr;
  libusb_hotplug_callback_handle handle_ = 0;
  std::thread monitor_;
  event_log log_;
};

// The device is plugged before the context exists, so its arrival comes from the first scan and
// not from a later change. t0 is taken before start(), so the bound includes initialisation and
// thread start.
TEST_F(context_test, present_devices_found_by_the_start_up_scan) {
  ASSERT_TRUE(kxsim::plug(loopback_entry("a")));
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(log_.wait_for(1, 2000ms));
  // At once, with room for a loaded machine.
  EXPECT_LT(log_.events()[0].when - t0, limit_ms(500));
  EXPECT_EQ(log_.events()[0].code, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED);
  EXPECT_EQ(log_.events()[0].path, kxsim::device_path("a"));
}

// The extra notify_arrival must add nothing to the log. If it got through, it would satisfy
// wait_for(2) and ev[1] would be an arrival instead of the departure.
TEST_F(context_test, duplicate_arrival_dropped_and_replug_is_the_same_object) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(kxsim::plug(loopback_entry("a")));
  ASSERT_TRUE(log_.wait_for(1));
  libusb_device* first = log_.events()[0].dev;
  // Read before the unplug, because the same object carries a different address after it returns.
  int first_address = libusb_get_device_address(first);
  ASSERT_TRUE(kxsim::notify_arrival("a"));
  ASSERT_TRUE(kxsim::unplug("a"));
  ASSERT_TRUE(log_.wait_for(2));
  ASSERT_TRUE(kxsim::replug("a"));  // was unplugged: plug again at the same port
  ASSERT_TRUE(log_.wait_for(3));
  auto ev = log_.events();
  ASSERT_EQ(ev.size(), 3u);
  EXPECT_EQ(ev[1].code, LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT);
  EXPECT_EQ(ev[1].dev, first);
  EXPECT_EQ(ev[2].code, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED);
  EXPECT_EQ(ev[2].dev, first);
  EXPECT_TRUE(first->online());
  EXPECT_NE(libusb_get_device_address(first), first_address);
}

// One replug call yields a departure and an arrival, so the wait goes from 1 event to 3. Ports {3,
// 2} on bus 1 appear in the path as "1-3.2".
TEST_F(context_test, replug_on_another_port_is_another_device) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(kxsim::plug(loopback_entry("a")));
  ASSERT_TRUE(log_.wait_for(1));
  ASSERT_TRUE(kxsim::replug("a", {3, 2}));
  ASSERT_TRUE(log_.wait_for(3));
  auto ev = log_.events();
  EXPECT_EQ(ev[1].code, LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT);
  EXPECT_EQ(ev[2].code, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED);
  EXPECT_NE(ev[2].dev, ev[0].dev);
  EXPECT_NE(ev[2].path.find("#1-3.2#"), std::string::npos);
}

// Nothing was plugged, so the single logged event is the departure itself, carrying the ids 0 and
// 0 passed in.
TEST_F(context_test, departure_of_unknown_device_still_reported) {
  ASSERT_NO_FATAL_FAILURE(start());
  kxsim::notify_departure("sim#vid_0000#9-9#{sim}", 0, 0);
  ASSERT_TRUE(log_.wait_for(1));
  EXPECT_EQ(log_.events()[0].code, LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT);
  EXPECT_EQ(log_.events()[0].vid, 0u);
  EXPECT_EQ(log_.events()[0].pid, 0u);
}

TEST_F(context_test, callbacks_in_registration_order_and_deregistered) {
  std::vector<int> order;
  std::mutex lock;
  struct tag {
    int n;
    std::vector<int>* order;
    std::mutex* lock;
  } one{1, &order, &lock}, two{2, &order, &lock};
  // It captures nothing, so it converts to a plain function pointer; the tag passed as `user`
  // tells the two registrations apart.
  auto cb = [](libusb_context*, libusb_device*, int, void* user) {
    auto* t = static_cast<tag*>(user);
    std::lock_guard<std::mutex> g(*t->lock);
    t->order->push_back(t->n);
    return 0;
  };
  ASSERT_NO_FATAL_FAILURE(start());
  libusb_hotplug_callback_handle h1, h2;
  libusb_hotplug_register_callback(ctx_, cb, &one, &h1);
  libusb_hotplug_register_callback(ctx_, cb, &two, &h2);
  ASSERT_TRUE(kxsim::plug(loopback_entry("a")));
  ASSERT_TRUE(log_.wait_for(1));
  libusb_hotplug_deregister_callback(ctx_, h1);
  ASSERT_TRUE(kxsim::unplug("a"));
  ASSERT_TRUE(log_.wait_for(2));
  ctx_->stop();  // every callback has returned
  std::lock_guard<std::mutex> g(lock);
  // The plug runs both callbacks, giving 1 then 2; with h1 gone, the unplug adds only another 2.
  EXPECT_EQ(order, (std::vector<int>{1, 2, 2}));
}

TEST_F(context_test, polling_notices_plug_and_unplug) {
  // Set before start(), so the context comes up without hot-plug.
  kxsim::set_hotplug(false);
  ASSERT_NO_FATAL_FAILURE(start());
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(kxsim::plug(loopback_entry("a")));
  // One rescan a second: a change is seen at the next one, which a loaded
  // machine may run a little late, never a whole period later.
  ASSERT_TRUE(log_.wait_for(1, limit_ms(5000)));
  EXPECT_LT(log_.events()[0].when - t0, limit_ms(2000));
  auto t1 = std::chrono::steady_clock::now();
  ASSERT_TRUE(kxsim::unplug("a"));
  ASSERT_TRUE(log_.wait_for(2, limit_ms(5000)));
  EXPECT_LT(log_.events()[1].when - t1, limit_ms(2000));
  EXPECT_EQ(log_.events()[1].code, LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT);
}

TEST_F(context_test, open_rules_and_true_counts) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(kxsim::plug(loopback_entry("a")));
  ASSERT_TRUE(log_.wait_for(1));
  libusb_device* dev = log_.events()[0].dev;
  libusb_device_handle* h = nullptr;
  ASSERT_EQ(libusb_open(dev, &h), 0);
  libusb_device_handle* second = nullptr;
  EXPECT_EQ(libusb_open(dev, &second), LIBUSB_ERROR_BUSY);
  EXPECT_EQ(second, nullptr);

  uint8_t out[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  int moved = 0;
  ASSERT_EQ(libusb_bulk_transfer(h, 0x05, out, 10, &moved, 1000), 0);
  EXPECT_EQ(moved, 10);
  // The ten bytes written to 0x05 come back on 0x86. The fault ends the first read after 4 of
  // them, so the next read must deliver the other 6, beginning with the value 5: a timeout loses
  // no data.
  kxsim::fault f;
  f.kind = kxsim::fault_kind::partial_timeout;
  f.endpoint = 0x86;
  f.bytes = 4;
  kxsim::inject("a", f);
  uint8_t in[64];
  EXPECT_EQ(libusb_bulk_transfer(h, 0x86, in, 64, &moved, 1000), LIBUSB_ERROR_TIMEOUT);
  EXPECT_EQ(moved, 4);  // what really arrived, not the length asked
  EXPECT_EQ(libusb_bulk_transfer(h, 0x86, in, 64, &moved, 1000), 0);
  EXPECT_EQ(moved, 6);
  EXPECT_EQ(in[0], 5);

  // The handle is still open when the device goes. Transfers then fail, but the handle must still
  // be closed, and dev remains usable enough for a new open to be refused.
  ASSERT_TRUE(kxsim::unplug("a"));
  ASSERT_TRUE(log_.wait_for(2));
  EXPECT_EQ(libusb_bulk_transfer(h, 0x86, in, 64, &moved, 1000), LIBUSB_ERROR_NO_DEVICE);
  libusb_close(h);
  EXPECT_EQ(libusb_open(dev, &h), LIBUSB_ERROR_NO_DEVICE);
}

TEST(backend_choice, unknown_name_is_an_error_never_a_fallback) {
  setenv("KX_USB_BACKEND", "simulator", 1);
  // A non-null start value proves that a failed init writes null itself. The name is compared
  // whole, so "simulator" does not pass for "sim".
  libusb_context* ctx = reinterpret_cast<libusb_context*>(1);
  EXPECT_EQ(libusb_init(&ctx), LIBUSB_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(ctx, nullptr);
  setenv("KX_USB_BACKEND", "sim", 1);
  ASSERT_EQ(libusb_init(&ctx), 0);
  EXPECT_EQ(backend_name(ctx), "SIMULATED");
  libusb_exit(ctx);
}

}  // namespace

// Emulator time under KX_TIME_SCALE: a scenario's waits and a device's
// time-outs shrink with the scale.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/clock.h"
#include "sim_watch.h"

using namespace std::chrono_literals;

namespace {

// Sets the time scale during static initialisation, before the test body first asks the clock for
// it, then checks the clock's conversion, a bulk time-out and a sleep against real time.
const bool scaled = [] {
  setenv("KX_TIME_SCALE", "0.05", 1);
  return true;
}();

TEST(sim_scaled, time_outs_and_delays_follow_the_scale) {
  ASSERT_TRUE(scaled);
  EXPECT_DOUBLE_EQ(kx::clock::scale(), 0.05);
  EXPECT_EQ(kx::clock::scaled(1000ms), std::chrono::steady_clock::duration(50ms));
  sim_watch watch;
  ASSERT_TRUE(kxsim::plug(nlohmann::json{{"id", "a"}, {"model", "loopback"},
                                         {"vendor_id", 1}, {"product_id", 2}}));
  usbscan::usb_device_info info;
  info.device_path = kxsim::device_path("a");
  std::unique_ptr<usbscan::device_handle> h;
  ASSERT_EQ(watch.provider().open(info, h), 0);
  uint8_t b[8];
  int moved = 0;
  auto t0 = std::chrono::steady_clock::now();
  // Nothing was written to the loopback, so the read can end only by its time-out: 2000 ms at 0.05
  // is 100 ms of real waiting.
  EXPECT_EQ(h->bulk(0x86, b, 8, &moved, 2000), usbscan::LIBUSB_ERROR_TIMEOUT);
  auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(took, 100ms);
  EXPECT_LT(took, 1000ms);
  auto since = kx::clock::now();
  kx::clock::sleep_for(400ms);
  // The same interval is measured twice: at least 400 ms on the scaled clock, but about 20 ms of
  // real time.
  EXPECT_GE(kx::clock::elapsed_since(since), 400ms);
  EXPECT_LT(std::chrono::steady_clock::now() - since, 300ms);
}

}  // namespace

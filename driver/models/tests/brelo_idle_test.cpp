// The reading loop's 30-second limit, at a twentieth of the driver's clock:
// a device that feeds nothing ends the scan with a time-out, also after a
// calibration request the family cannot carry out.
#include "brelo_fixture.h"

#include <cstdlib>

namespace brelo_test {
namespace {

const bool time_scaled = setenv("KX_TIME_SCALE", "0.05", 1) == 0;

TEST_F(brelo_scan, idle_device_times_out_even_after_a_calibration_request) {
  ASSERT_TRUE(time_scaled);
  // The sheet takes far longer to feed than the limit.
  ASSERT_NO_FATAL_FAILURE(
      plug_and_open({{"feed_ms", 3600000}, {"paper", {{"sheets", 1}, {"size", "A6"}}}}));
  int value = 1;
  unsigned len = sizeof(value);
  EXPECT_EQ(kx_scanner_control(handle_, IO_CTRL_CODE_SET_AUTO_FLAT, &value, &len),
            SCANNER_ERR_DEVICE_NOT_SUPPORT);
  EXPECT_EQ(scan(), SCANNER_ERR_TIMEOUT);
  EXPECT_TRUE(events::instance().pages().empty());
  expect_no_violations();
}

}  // namespace
}  // namespace brelo_test

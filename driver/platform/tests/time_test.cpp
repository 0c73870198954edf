#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cwchar>
#include <fstream>

#include "kx_scanner.h"
#include "platform/driver_config.h"
#include "time_stamp.h"

namespace {

TEST(CurrentTime, TextAndBrokenDownTime) {
  char text[64];
  memset(text, 'z', sizeof(text));
  struct tm t {};
  kx_get_current_time(text, &t);
  EXPECT_TRUE(is_time_stamp_at(text, 0)) << text;
  EXPECT_EQ(strlen(text), 23u);
  char expected[32];
  strftime(expected, sizeof(expected), "%Y-%m-%d %H:%M:%S--->", &t);
  EXPECT_STREQ(text, expected);

  wchar_t wide[40];
  kx_get_current_time_w(wide, &t);
  EXPECT_EQ(wcslen(wide), 23u);
  EXPECT_EQ(wide[22], L'>');
  kx_get_current_time(nullptr, nullptr);
  kx_get_current_time_w(nullptr, nullptr);
}

// Seconds between what kx_get_current_time gives and plain local time.
long offset_from_local_time() {
  struct tm got {};
  kx_get_current_time(nullptr, &got);
  const time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  return static_cast<long>(timegm(&got) - timegm(&local));
}

// In a child process: the correction is recorded at the first call. Records
// the bias of UTC+8, then moves to UTC-5 and reports the offset in the exit
// code (0: none, 1: the recorded bias was added, 2: anything else).
void time_zone_moves(const char* adjust) {
  const std::string file = std::string(getenv("KX_TEST_ROOT")) + "/time-" + adjust + ".cfg";
  std::ofstream(file) << "[time]\nadjust=" << adjust << "\n";
  set_config_file(file);
  setenv("TZ", "CST-8", 1);
  kx_get_current_time(nullptr, nullptr);
  setenv("TZ", "EST5", 1);
  tzset();
  const long offset = offset_from_local_time();
  _exit(labs(offset) <= 2 ? 0 : labs(offset + 8 * 3600) <= 2 ? 1 : 2);
}

TEST(CurrentTimeDeathTest, AdjustNoGivesPlainLocalTime) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(time_zone_moves("no"), ::testing::ExitedWithCode(0), "");
  // Only exactly "no" switches the correction off.
  EXPECT_EXIT(time_zone_moves("No"), ::testing::ExitedWithCode(1), "");
}

}  // namespace

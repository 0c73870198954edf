// The engine's long waits, run at a hundredth of their length.
#include "test_scanner.h"

#include <cstdlib>

namespace engine_test {
namespace {

// Before anything reads the clock's scale.
const bool scaled = [] { return setenv("KX_TIME_SCALE", "0.01", 1) == 0; }();

class ScaledTime : public engine_fixture {};

TEST_F(ScaledTime, TheMemoryWaitGivesUpAfterTwentyStepsAndLosesNothing) {
  ASSERT_TRUE(scaled);
  test_scanner s;
  s.set_memory_limit(1);
  scan_script script;
  script.images = 6;
  script.width = 1000;
  script.height = 600;
  s.set_script(script);
  const auto t = clock_type::now();
  s.start(IO_CTRL_CODE_START, nullptr, nullptr);
  // Nothing is read: every image over the limit waits 20 steps of 5 ms.
  ASSERT_TRUE(recorder::instance().wait_for(SCANNER_EVENT_SCAN_FINISHED, 1));
  EXPECT_GE(ms_since(t), 3 * 20 * 5 - 20);
  EXPECT_EQ(drain(s).size(), 6u);
}

TEST_F(ScaledTime, AWakeWhileTheLastScanIsStillProcessedIsRefused) {
  pipeline().delay_ms = 300;
  test_scanner s;
  s.set_async(true);
  scan_script script;
  script.images = 1;
  s.set_script(script);
  s.start(IO_CTRL_CODE_START, nullptr, nullptr);
  // Once the image is being processed the scan holder outlives the reader.
  const auto t = clock_type::now();
  while (pipeline().decodes == 0 && ms_since(t) < 5000) std::this_thread::yield();
  ASSERT_EQ(pipeline().decodes, 1);
  s.start(IO_CTRL_CODE_START, nullptr, nullptr);  // refused after 30 ms

  ASSERT_TRUE(recorder::instance().wait_for(SCANNER_EVENT_SCAN_FINISHED, 1));
  EXPECT_EQ(recorder::instance().count(SCANNER_EVENT_WORKING), 1u);
  EXPECT_EQ(recorder::instance().count(SCANNER_EVENT_IMAGE_OK), 1u);

  pipeline().delay_ms = 0;
  s.start(IO_CTRL_CODE_START, nullptr, nullptr);
  ASSERT_TRUE(recorder::instance().wait_for(SCANNER_EVENT_SCAN_FINISHED, 2));
  EXPECT_EQ(recorder::instance().count(SCANNER_EVENT_WORKING), 2u);
  EXPECT_EQ(recorder::instance().count(SCANNER_EVENT_IMAGE_OK), 2u);
}

}  // namespace
}  // namespace engine_test

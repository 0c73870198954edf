/*
 * Opens one emulated scanner before the program's first test and closes it after the last, keeping
 * it in a single static object that the helpers reach through device(), and turns the log file
 * into plain text.
 */
#include "option_test_device.h"

#include <sys/stat.h>

#include "sane_paths.h"

#include "test_support.h"
#include "twain_log.h"

namespace option_test {

namespace {

opened the_device;

class device_environment : public ::testing::Environment {
 public:
  void SetUp() override {
    kxsim::reset();
    ASSERT_TRUE(kxsim::plug(harness::fremo_device("fremo-options", 2, 3)));
    // Level 0: the line of every write reaches the TWAIN log.
    const std::string config = layer_data_folder() + "config/";
    mkdir(config.c_str(), 0700);
    sane_test::write_file(config + "debug.cfg", "[log]\ntwain-level=0\n");
    ASSERT_EQ(initialize(0), 0);
    const int id = harness::device_id(harness::ds500);
    // Polls for at most 30 seconds; on expiry the assertion returns from SetUp, so the open below
    // is not tried.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!is_scanner_online(id)) {
      ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the emulated device was never listed";
      std::this_thread::yield();
    }
    ASSERT_EQ(open_scanner(id, &the_device.invoker, false), 0);
    // A second view of the same object, not another reference: only the invoker is released.
    the_device.object = dynamic_cast<scanner*>(the_device.invoker);
    ASSERT_NE(the_device.object, nullptr);
  }
  void TearDown() override {
    // Still null when SetUp stopped before the open. The release comes before uninitialize().
    if (the_device.invoker) the_device.invoker->release();
    the_device = opened{};
    uninitialize(0);
    kxsim::reset();
  }
};

// Registered during static initialization, ahead of main; googletest owns and deletes the
// environment.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new device_environment);

}  // namespace

opened& device() { return the_device; }

std::string twain_log_text() {
  const std::string bytes = sane_test::read_file(twain_log::path());
  // Bytes 41 00 0A 00 give "A\n"; a pair with a non-zero high byte, such as a leading FF FE, is
  // dropped, and so is an odd last byte.
  std::string text;
  // The log's lines are ASCII here: every other byte.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    if (bytes[i + 1] == 0) text += bytes[i];
  return text;
}

}  // namespace option_test

// The emulator started from the environment: a scenario file and a control
// socket driven from another process (kxsim-ctl).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>

#include "sim_watch.h"

using namespace std::chrono_literals;

namespace {

std::string root() {
  const char* r = std::getenv("KX_TEST_ROOT");
  return r ? r : "/tmp";
}

// Short, whatever the checkout folder: a socket's path holds about a hundred bytes.
std::string socket_path() {
  const char* s = std::getenv("KX_TEST_SOCKETS");
  return (s ? std::string(s) : root()) + "/sim.sock";
}

// Before the emulator first starts: the scenario and the socket it reads.
const bool environment_ready = [] {
  std::string scenario = root() + "/scenario.json";
  std::ofstream(scenario) << R"({
    "hotplug": true,
    "devices": [
      {"id": "one", "model": "registers", "vendor_id": "0x3a7d", "product_id": 257,
       "ports": [1], "registers": {"5": 77}},
      {"id": "later", "model": "loopback", "vendor_id": "0x3a7d", "product_id": 258,
       "ports": [2], "present": false},
      {"id": "stepped", "model": "loopback", "vendor_id": "0x3a7d", "product_id": 259,
       "ports": [3], "present": false}
    ],
    "steps": [ {"at_ms": 200, "command": "plug stepped"} ]
  })";
  setenv("KX_SIM_SCENARIO", scenario.c_str(), 1);
  setenv("KX_SIM_CONTROL", socket_path().c_str(), 1);
  return true;
}();

int ctl(const std::string& line, std::string* answer = nullptr) {
  std::string cmd = std::string(KXSIM_CTL) + " " + socket_path() + " " + line;
  FILE* out = popen(cmd.c_str(), "r");
  if (!out) return -1;
  char buf[256] = {};
  size_t n = fread(buf, 1, sizeof buf - 1, out);
  int status = pclose(out);
  if (answer) *answer = std::string(buf, n);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(sim_remote, scenario_devices_steps_and_control_socket) {
  ASSERT_TRUE(environment_ready);
  sim_watch watch;  // starts the emulator
  std::vector<usbscan::usb_device_info> present;
  watch.provider().enumerate(present);
  ASSERT_GE(present.size(), 1u);
  EXPECT_EQ(present[0].product_id, 257u);

  // The timed step plugs "stepped".
  ASSERT_TRUE(watch.wait_for(1));
  EXPECT_EQ(watch.events()[0].first.product_id, 259u);

  // The initial register value of the scenario.
  usbscan::usb_device_info info;
  info.device_path = kxsim::device_path("one");
  std::unique_ptr<usbscan::device_handle> h;
  ASSERT_EQ(watch.provider().open(info, h), 0);
  uint8_t v[4] = {};
  ASSERT_EQ(h->control(0xC0, 0x02, 5, 0, v, 4, 1000), 4);
  EXPECT_EQ(v[0], 77);

  // Another process plugs and unplugs through the socket.
  std::string answer;
  EXPECT_EQ(ctl("plug later", &answer), 0) << answer;
  ASSERT_TRUE(watch.wait_for(2));
  EXPECT_EQ(watch.events()[1].first.product_id, 258u);
  EXPECT_EQ(ctl("stall one ctl always"), 0);
  EXPECT_EQ(h->control(0xC0, 0x02, 5, 0, v, 4, 1000), usbscan::LIBUSB_ERROR_PIPE);
  EXPECT_EQ(ctl("unplug later io"), 0);
  ASSERT_TRUE(watch.wait_for(3));
  EXPECT_FALSE(watch.events()[2].second);
  EXPECT_EQ(ctl("violations one", &answer), 0);
  EXPECT_EQ(answer, "ok 0\n");
  EXPECT_EQ(ctl("unplug nobody", &answer), 1);
  EXPECT_EQ(answer.rfind("error", 0), 0u);
}

}  // namespace

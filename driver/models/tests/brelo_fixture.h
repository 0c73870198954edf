// A Brelo-family device on the emulator, driven through the driver's
// exported functions, with a stand-in image pipeline that decodes the
// device's block record so the delivered pages carry the sheets' markers.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "front_end_events.h"
#include "kx_scanner.h"

namespace brelo_test {

using events = model_test::front_end_events;
using model_test::page;

class brelo_scan : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Plugs "brelo1" with these scenario fields, then opens it.
  void plug_and_open(const nlohmann::json& fields);
  int set_text(const char* name, const std::string& value);
  int control_int(unsigned code, int& value);
  // Starts, waits for the end; the final status.
  int scan();
  // Bulk OUT command blocks the host wrote, in order (command numbers).
  std::vector<uint32_t> commands_sent();
  void expect_no_violations();

  kx_scanner* handle_ = nullptr;
};

}  // namespace brelo_test

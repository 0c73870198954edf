// A Brelo-family device on the emulator, driven through the driver's
// exported functions, with a stand-in image pipeline that decodes the
// device's block record so the delivered pages carry the sheets' markers.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kx_scanner.h"

namespace brelo_test {

struct page {
  int sheet = -1;  // -1: no marker found
  int side = -1;
  int image_status = 0;
};

// Events as the front end's callback saw them.
class events {
 public:
  static events& instance();
  static int callback(kx_scanner* handle, int code, void* data, unsigned* len, void*);

  void clear();
  std::vector<page> pages();
  std::vector<std::string> messages();
  int finished_count();
  int arrivals();
  int final_status();
  std::string final_text();
  // Waits for the n-th event of a kind, failing the test after the limit.
  bool wait_pages(size_t n, std::chrono::milliseconds limit = std::chrono::seconds(60));
  bool wait_finished(int n = 1, std::chrono::milliseconds limit = std::chrono::seconds(60));
  bool wait_arrivals(int n, std::chrono::milliseconds limit = std::chrono::seconds(30));

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<page> pages_;
  std::vector<std::string> messages_;
  int finished_ = 0;
  int arrivals_ = 0;
  int status_ = -1;
  std::string text_;
};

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

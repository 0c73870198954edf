#include "kx_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

TEST(ErrName, NamesOfTheTable) {
  const struct {
    int code;
    const char* name;
  } rows[] = {
      {0, "SANE_STATUS_GOOD"},
      {5, "SANE_STATUS_EOF"},
      {11, "SANE_STATUS_ACCESS_DENIED"},
      {0x100, "SCANNER_ERR_INVALID_PARAMETER"},
      {0x113, "SCANNER_ERR_OPENED_BY_OTHER_PROCESS"},
      {0x116, "SCANNER_ERR_RELOAD_OPT_PARAM"},
      {0x5B02, "SCANNER_ERR_USB_CLAIM_INTERFACE_FAILED"},
      {0xDE00, "SCANNER_ERR_DEVICE_NOT_FOUND"},
      {0xDE11, "SCANNER_ERR_DEVICE_PC_BUSY"},
      {0xDE1A, "SCANNER_ERR_DEVICE_UNKNOWN_STATUS"},
      {0xDE15, "Unknown error: 0xDE15"},
      {12, "Unknown error: 0xC"},
      {-7, "Unknown error: 0xFFFFFFF9"},
  };
  for (const auto& r : rows) EXPECT_STREQ(kx_scanner_err_name(r.code), r.name) << r.code;
}

TEST(ErrName, UnknownBufferIsPerThread) {
  const char* mine = kx_scanner_err_name(0xDE14);
  std::thread([] { kx_scanner_err_name(0xDE16); }).join();
  EXPECT_STREQ(mine, "Unknown error: 0xDE14");
}

}  // namespace

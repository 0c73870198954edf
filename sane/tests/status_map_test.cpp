/*
 * Pins the translation between driver error codes and SANE statuses in both directions, the
 * narrower translation for the plain exports, and the four numbers of the driver version. The two
 * table tests walk rows that pair a driver code with a status, one feeding the driver column, the
 * other the SANE column. The tables are not mirror images: several driver codes share one status,
 * so going to SANE and back can change a code.
 */
#include <gtest/gtest.h>

#include "kx_scanner.h"
#include "sane_ex.h"
#include "sane_status_map.h"

namespace {

// Both columns are plain int because the sane column may also hold a driver code, for codes that
// pass through unchanged.
struct status_row {
  int driver;
  int sane;
};

TEST(StatusMap, DriverToSane) {
  const status_row rows[] = {
      {SCANNER_ERR_OK, SANE_STATUS_GOOD},
      {SCANNER_ERR_IO_PENDING, SANE_STATUS_GOOD},
      {SCANNER_ERR_NOT_EXACT, SANE_STATUS_GOOD},
      {SCANNER_ERR_CONFIGURATION_CHANGED, SANE_STATUS_GOOD},
      {SCANNER_ERR_RELOAD_IMAGE_PARAM, SANE_STATUS_GOOD},
      {SCANNER_ERR_RELOAD_OPT_PARAM, SANE_STATUS_GOOD},
      {SCANNER_ERR_INVALID_PARAMETER, SANE_STATUS_INVAL},
      {SCANNER_ERR_OUT_OF_RANGE, SANE_STATUS_INVAL},
      {SCANNER_ERR_INSUFFICIENT_MEMORY, SANE_STATUS_NO_MEM},
      {SCANNER_ERR_ACCESS_DENIED, SANE_STATUS_ACCESS_DENIED},
      {SCANNER_ERR_NO_DATA, SANE_STATUS_EOF},
      {SCANNER_ERR_IO, SANE_STATUS_IO_ERROR},
      {SCANNER_ERR_TIMEOUT, SANE_STATUS_IO_ERROR},
      {SCANNER_ERR_DEVICE_NOT_SUPPORT, SANE_STATUS_UNSUPPORTED},
      {SCANNER_ERR_DEVICE_BUSY, SANE_STATUS_DEVICE_BUSY},
      {SCANNER_ERR_DEVICE_COVER_OPENNED, SANE_STATUS_COVER_OPEN},
      {SCANNER_ERR_DEVICE_NO_PAPER, SANE_STATUS_NO_DOCS},
      {SCANNER_ERR_DEVICE_PAPER_JAMMED, SANE_STATUS_JAMMED},
      // Without a SANE meaning: unchanged for the TWAIN road.
      {SCANNER_ERR_DEVICE_NOT_FOUND, SCANNER_ERR_DEVICE_NOT_FOUND},
      {SCANNER_ERR_DEVICE_DOUBLE_FEEDING, SCANNER_ERR_DEVICE_DOUBLE_FEEDING},
  };
  for (const status_row& r : rows) EXPECT_EQ(to_sane_status(r.driver), r.sane) << std::hex << r.driver;
}

// Where several driver codes share a status, the way back picks one: SANE_STATUS_IO_ERROR becomes
// SCANNER_ERR_IO, so a SCANNER_ERR_TIMEOUT sent through both functions returns as SCANNER_ERR_IO.
// A value without a counterpart, such as 0xDE07, comes back as it went in.
TEST(StatusMap, SaneToDriver) {
  const status_row rows[] = {
      {SCANNER_ERR_OK, SANE_STATUS_GOOD},
      {SCANNER_ERR_DEVICE_NOT_SUPPORT, SANE_STATUS_UNSUPPORTED},
      {SCANNER_ERR_DEVICE_BUSY, SANE_STATUS_DEVICE_BUSY},
      {SCANNER_ERR_INVALID_PARAMETER, SANE_STATUS_INVAL},
      {SCANNER_ERR_NO_DATA, SANE_STATUS_EOF},
      {SCANNER_ERR_DEVICE_PAPER_JAMMED, SANE_STATUS_JAMMED},
      {SCANNER_ERR_DEVICE_NO_PAPER, SANE_STATUS_NO_DOCS},
      {SCANNER_ERR_DEVICE_COVER_OPENNED, SANE_STATUS_COVER_OPEN},
      {SCANNER_ERR_IO, SANE_STATUS_IO_ERROR},
      {SCANNER_ERR_INSUFFICIENT_MEMORY, SANE_STATUS_NO_MEM},
      {SCANNER_ERR_ACCESS_DENIED, SANE_STATUS_ACCESS_DENIED},
      {SANE_STATUS_CANCELLED, SANE_STATUS_CANCELLED},  // 2 passes
      {0xDE07, 0xDE07},
  };
  for (const status_row& r : rows) EXPECT_EQ(to_driver_status(r.sane), r.driver) << r.sane;
}

TEST(StatusMap, PlainExportsAnswerOnlyStandardStatuses) {
  // The second argument changes the answer for the same code: a device not found is
  // SANE_STATUS_INVAL with true and SANE_STATUS_IO_ERROR without it.
  EXPECT_EQ(to_plain_sane_status(SCANNER_ERR_DEVICE_NOT_FOUND, true), SANE_STATUS_INVAL);
  EXPECT_EQ(to_plain_sane_status(SCANNER_ERR_DEVICE_NOT_FOUND), SANE_STATUS_IO_ERROR);
  EXPECT_EQ(to_plain_sane_status(SCANNER_ERR_USER_CANCELED), SANE_STATUS_CANCELLED);
  EXPECT_EQ(to_plain_sane_status(SCANNER_ERR_DEVICE_DOUBLE_FEEDING), SANE_STATUS_JAMMED);
  EXPECT_EQ(to_plain_sane_status(SCANNER_ERR_OPENED_BY_OTHER_PROCESS, true), SANE_STATUS_DEVICE_BUSY);
  EXPECT_EQ(to_plain_sane_status(SCANNER_ERR_DEVICE_STAPLE_ON), SANE_STATUS_IO_ERROR);
  for (int fault : {SCANNER_ERR_DEVICE_STAPLE_ON, SCANNER_ERR_DEVICE_DOUBLE_FEEDING, SCANNER_ERR_DEVICE_NOT_FOUND,
                    SCANNER_ERR_DEVICE_PAPER_JAMMED, SCANNER_ERR_OPENED_BY_OTHER_PROCESS, SCANNER_ERR_TIMEOUT})
    EXPECT_TRUE(is_fault(fault)) << std::hex << fault;
  // Running out of paper or a cancel ends a scan without being a fault, although neither code
  // translates to SANE_STATUS_GOOD.
  for (int end : {SCANNER_ERR_OK, SCANNER_ERR_NO_DATA, SCANNER_ERR_DEVICE_NO_PAPER, SCANNER_ERR_USER_CANCELED,
                  SCANNER_ERR_NOT_EXACT})
    EXPECT_FALSE(is_fault(end)) << std::hex << end;
  EXPECT_EQ(to_plain_sane_status(SCANNER_ERR_DEVICE_NO_PAPER), SANE_STATUS_NO_DOCS);
  EXPECT_EQ(to_plain_sane_status(SCANNER_ERR_OK), SANE_STATUS_GOOD);
  // The step of 7 samples 9363 codes from 0 to 65534, to check that an unknown code does not pass
  // through here as it does in to_sane_status.
  for (int code = 0; code < 0x10000; code += 7) {
    const int s = to_plain_sane_status(code);
    EXPECT_TRUE(s >= SANE_STATUS_GOOD && s <= SANE_STATUS_ACCESS_DENIED) << std::hex << code;
  }
}

TEST(DriverVersion, SplitsTheFourFields) {
  int major = 0, minor = 0, build = 0, revision = 0;
  EXPECT_EQ(sane_ex_get_driver_version(&major, &minor, &build, &revision), SANE_STATUS_GOOD);
  EXPECT_EQ(major, 4);
  EXPECT_EQ(minor, 51);
  EXPECT_EQ(build, 20100);
  EXPECT_EQ(revision, 23249);
  // Null is accepted for the fields a caller does not want.
  EXPECT_EQ(sane_ex_get_driver_version(nullptr, &minor, nullptr, nullptr), SANE_STATUS_GOOD);
}

}  // namespace

// The io-control dispatcher against the recording test family.
#include "test_scanner.h"

#include "engine/image_format_records.h"

namespace engine_test {
namespace {

// Sends control codes through device_io_control and checks the status, the data or length written
// back, and the family operation that the recording scanner noted in calls, last_int or last_text.
// GoogleTest builds a new fixture for each test, so the scanner's state carries over between the
// steps of one test but not between tests. Several reads follow a two-step protocol: a buffer that
// is too short is refused and len receives the size needed, after which the call can be repeated.
// As len is both input and output, most steps set it again before the next call.
class IoControl : public engine_fixture {
 protected:
  test_scanner s;
};

// Codes that hand the call to one family operation, with an int argument.
TEST_F(IoControl, PassesEachCodeToItsOperation) {
  // A row holds the control code, the int passed in, the operation number expected in calls, and
  // the status expected back.
  struct row {
    unsigned code;
    int in;
    unsigned operation;
    int answer;
  } rows[] = {
      {IO_CTRL_CODE_START_ONE_PAPER_TEST, 0, 0xC0DE111, 0},
      {IO_CTRL_CODE_SET_ROLLER_NUM, 0, 0xC0DE11A, 0},
      {IO_CTRL_CODE_GET_HISTORY_COUNT, 0, 0xC0DE11B, 0},
      {IO_CTRL_CODE_DEVICE_ACTION2, 0, 0xC0DE12D, 0},
      {IO_CTRL_CODE_SET_FEED_STRENGTH, 2, 0xC0DE12F, 0},
      {IO_CTRL_CODE_SET_SKEW_CHECK_LEVEL, 3, 0xC0DE131, 0},
      {IO_CTRL_CODE_SET_DEVICE_WORD2, 5, 0xC0DE134, 0},
      {IO_CTRL_CODE_SET_DEVICE_WORD3, 6, 0xC0DE13C, 0},
      {IO_CTRL_CODE_SET_DEVICE_WORD1, 7, 0xC0DE140, 0},
      {IO_CTRL_CODE_SET_AUTO_FLAT, 1, 0xC0DE13D, 0},
      {IO_CTRL_CODE_SET_CIS_RAW_TEST, 1, 0xC0DE136, 0},
      {IO_CTRL_CODE_SET_SKEW_CHECK, 1, 0xC0DE130, 0},
      {IO_CTRL_CODE_SET_ULTRASONIC_CHECK, 1, 0xC0DE133, 0},
  };
  for (const row& r : rows) {
    // The scanner is shared by all rows, so the record must be emptied for the size check below to
    // count this row's call alone.
    s.calls.clear();
    int value = r.in;
    unsigned len = sizeof(value);
    EXPECT_EQ(s.device_io_control(r.code, &value, &len), r.answer) << std::hex << r.code;
    ASSERT_EQ(s.calls.size(), 1u) << std::hex << r.code;
    EXPECT_EQ(s.calls[0], r.operation);
    // Rows with 0 or 1 check only which operation was reached; the forwarded value is compared
    // just for larger inputs.
    if (r.in > 1) {
      EXPECT_EQ(s.last_int, r.in) << std::hex << r.code;
    }
  }
}

TEST_F(IoControl, ReadsIntsFromTheFamilyAndRefusesShortBuffers) {
  struct row {
    unsigned code;
    int expect;
    int answer;
  } rows[] = {
      {IO_CTRL_CODE_GET_PAPER_ON, 1, 0},
      {IO_CTRL_CODE_GET_SCANNED_NUM, 1234, 0},
      {IO_CTRL_CODE_GET_ROLLER_NUM, 77, SCANNER_ERR_DEVICE_BUSY},  // written whatever the status
      {IO_CTRL_CODE_GET_DEVICE_WORD2, 22, 0},
      {IO_CTRL_CODE_GET_DEVICE_WORD1, 11, 0},
      {0xC0DE117, 0, 0},
  };
  for (const row& r : rows) {
    // No row expects -5, so a call that returns without writing is noticed, even in the row that
    // expects 0.
    int value = -5;
    unsigned len = sizeof(value);
    EXPECT_EQ(s.device_io_control(r.code, &value, &len), r.answer) << std::hex << r.code;
    EXPECT_EQ(value, r.expect) << std::hex << r.code;
    // Two bytes cannot hold an int. The refusal must report the 4 bytes needed and leave the
    // caller's buffer as it was.
    uint8_t small[2] = {9, 9};
    len = sizeof(small);
    EXPECT_EQ(s.device_io_control(r.code, small, &len), SCANNER_ERR_INSUFFICIENT_MEMORY);
    EXPECT_EQ(len, 4u);
    EXPECT_EQ(small[0], 9);
  }
}

TEST_F(IoControl, SleepChoices) {
  struct row {
    int model;
    int index;
    int seconds;  // 0: set_sleep_time is not called
    unsigned operation;
  } rows[] = {
      {kx::edition::model_code::cindra, 0, 0x7FFFFFFF, 0xC0DE11E},
      {kx::edition::model_code::dulvar, 0, 0x7FFFFFFF, 0xC0DE11E},
      {kx::edition::model_code::fremo, 0, -1, 0xC0DE11E},
      {kx::edition::model_code::fremo, 4, 1800, 0xC0DE11E},
      {kx::edition::model_code::fremo, 7, 14400, 0xC0DE11E},
      {kx::edition::model_code::fremo, 8, -1, 0xC0DE11E},
      {kx::edition::model_code::fremo, 11, -1, 0xC0DE11E},
      {kx::edition::model_code::fremo, 9, 0, 0xC0DE11E + 0x1000},
      {kx::edition::model_code::fremo, 10, 0, 0xC0DE13C},
  };
  // The meaning of an index depends on the model: index 0 gives 0x7FFFFFFF for cindra and dulvar
  // but -1 for fremo. On fremo, index 4 gives 1800 seconds and index 7 gives 14400, while 9 and 10
  // go to other operations instead of setting a time.
  for (const row& r : rows) {
    test_scanner t(0, r.model);
    int index = r.index;
    unsigned len = sizeof(index);
    EXPECT_EQ(t.device_io_control(IO_CTRL_CODE_SET_SLEEP_TIME, &index, &len), 0);
    ASSERT_EQ(t.calls.size(), 1u);
    EXPECT_EQ(t.calls[0], r.operation) << r.index;
    if (r.seconds) {
      EXPECT_EQ(t.last_int, r.seconds) << r.index;
    }
    // This row has seconds set to 0, which skips the check above; its operation receives the index
    // itself, not a time.
    if (r.index == 10) {
      EXPECT_EQ(t.last_int, 10);
    }
  }

  int seconds = 0;
  unsigned len = 4;
  // Unlike the other int reads, this one needs 8 bytes, so a plain int buffer is refused.
  EXPECT_EQ(s.device_io_control(IO_CTRL_CODE_GET_SLEEP_TIME, &seconds, &len),
            SCANNER_ERR_INSUFFICIENT_MEMORY);
  EXPECT_EQ(len, 8u);
  int64_t both = 0;
  len = 8;
  EXPECT_EQ(s.device_io_control(IO_CTRL_CODE_GET_SLEEP_TIME, &both, &len), SCANNER_ERR_OK);
  // The cast keeps the low 32 bits, which hold the seconds; the upper half is not checked here.
  EXPECT_EQ(static_cast<int>(both), 600);
}

TEST_F(IoControl, FinalImageFormat) {
  int format = 0;
  unsigned len = 4;
  // A 4-byte buffer is enough to receive the format number alone; the full record takes 24 bytes,
  // as the null query below reports.
  EXPECT_EQ(s.device_io_control(IO_CTRL_CODE_GET_FINAL_IMAGE_FORMAT, &format, &len), 0);
  EXPECT_EQ(format, 2);
  EXPECT_EQ(s.device_io_control(IO_CTRL_CODE_GET_FINAL_IMAGE_FORMAT, nullptr, &len),
            SCANNER_ERR_INSUFFICIENT_MEMORY);
  EXPECT_EQ(len, 24u);

  for (int set : {100, 0, 10, 101, 102}) {
    len = 4;
    EXPECT_EQ(s.device_io_control(IO_CTRL_CODE_SET_FINAL_IMAGE_FORMAT, &set, &len),
              SCANNER_ERR_INVALID_PARAMETER);
  }
  struct row {
    int set, get;
  } rows[] = {{13, 13}, {7, 7}, {2, 2}, {55, 2}};
  // A successful set does not mean the number is kept: 55 is accepted with status 0 but reads back
  // as 2.
  for (const row& r : rows) {
    int set = r.set;
    len = 4;
    ASSERT_EQ(s.device_io_control(IO_CTRL_CODE_SET_FINAL_IMAGE_FORMAT, &set, &len), 0);
    final_image_format got{};
    len = sizeof(got);
    ASSERT_EQ(s.device_io_control(IO_CTRL_CODE_GET_FINAL_IMAGE_FORMAT, &got, &len), 0);
    EXPECT_EQ(static_cast<int>(got.format), r.get) << r.set;
  }
}

TEST_F(IoControl, CustomGammaNeedsTheWholeTable) {
  // The 8 spare bytes keep the 0xEE fill, so the check of table[1312] shows a write past the end
  // of the table.
  std::vector<uint8_t> table(kx_scanner::custom_gamma_size + 8, 0xEE);
  unsigned len = static_cast<unsigned>(kx_scanner::custom_gamma_size);
  ASSERT_EQ(s.device_io_control(IO_CTRL_CODE_GET_CUSTOM_GAMMA, table.data(), &len), 0);
  // 1312 is a 32-byte head plus five tables of 256 bytes: 32 + 5 * 256.
  EXPECT_EQ(len, 1312u);
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[31], 0);
  EXPECT_EQ(table[32], 0);
  // The default tables map each checked level to itself: entry 200 of the first holds 200, and the
  // last entry of the fifth, at byte 1311, holds 255.
  EXPECT_EQ(table[32 + 200], 200);
  EXPECT_EQ(table[32 + 4 * 256 + 255], 255);
  EXPECT_EQ(table[1312], 0xEE);

  len = 100;
  EXPECT_EQ(s.device_io_control(IO_CTRL_CODE_GET_CUSTOM_GAMMA, table.data(), &len),
            SCANNER_ERR_INSUFFICIENT_MEMORY);
  EXPECT_EQ(len, 1312u);
  len = 100;
  // Setting demands the full size too; a partial table is refused, not merged into the current
  // one.
  EXPECT_EQ(s.device_io_control(IO_CTRL_CODE_SET_CUSTOM_GAMMA, table.data(), &len),
            SCANNER_ERR_INSUFFICIENT_MEMORY);

  std::vector<uint8_t> mine(1312, 7);
  len = 1312;
  ASSERT_EQ(s.device_io_control(IO_CTRL_CODE_SET_CUSTOM_GAMMA, mine.data(), &len), 0);
  ASSERT_EQ(s.device_io_control(IO_CTRL_CODE_GET_CUSTOM_GAMMA, table.data(), &len), 0);
  EXPECT_TRUE(std::equal(mine.begin(), mine.end(), table.begin()));
}

TEST_F(IoControl, TextsFollowTheLengthPlusOneRule) {
  char buf[32];
  for (unsigned code : {IO_CTRL_CODE_GET_SERIAL_NUM, IO_CTRL_CODE_GET_VENDOR_SERIAL_NUM,
                        IO_CTRL_CODE_GET_FIRMWARE_VERSION}) {
    s.set_online(true);
    unsigned len = 6;  // the text's length, without room for the zero
    // The fill shows whether a refused call wrote part of the text before giving up.
    memset(buf, 'x', sizeof(buf));
    EXPECT_EQ(s.device_io_control(code, buf, &len), SCANNER_ERR_INSUFFICIENT_MEMORY) << std::hex << code;
    EXPECT_EQ(len, 7u);
    EXPECT_EQ(buf[0], 'x');
    len = sizeof(buf);
    EXPECT_EQ(s.device_io_control(code, buf, &len), SCANNER_ERR_OK);
    EXPECT_STREQ(buf, "SN0123");
  }
  // Being offline stops the serial number read with its own error. The scanner stays offline for
  // the steps below, where the cleared text gives SCANNER_ERR_NO_DATA for the other two codes.
  s.set_online(false);
  unsigned len = sizeof(buf);
  EXPECT_EQ(s.device_io_control(IO_CTRL_CODE_GET_SERIAL_NUM, buf, &len),
            SCANNER_ERR_DEVICE_NOT_FOUND);
  s.serial.clear();
  EXPECT_EQ(s.device_io_control(IO_CTRL_CODE_GET_FIRMWARE_VERSION, buf, &len), SCANNER_ERR_NO_DATA);
  EXPECT_EQ(s.device_io_control(IO_CTRL_CODE_GET_VENDOR_SERIAL_NUM, buf, &len), SCANNER_ERR_NO_DATA);

  // The base family has no ip address: the "device not supported" text.
  len = sizeof(buf);
  EXPECT_EQ(s.device_io_control(IO_CTRL_CODE_GET_IP, buf, &len), SCANNER_ERR_OK);
  EXPECT_STREQ(buf, "设备不支持");

  char sn[] = "NEW-SN";
  // The text is passed without a length, and still has to arrive whole.
  EXPECT_EQ(s.device_io_control(IO_CTRL_CODE_SET_SERIAL_NUM, sn, nullptr), 0);
  EXPECT_EQ(s.last_text, "NEW-SN");
}

TEST_F(IoControl, DeviceLogNeverRunsPastTheBuffer) {
  unsigned len = 0;
  char small[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(s.device_io_control(IO_CTRL_CODE_GET_DEVICE_LOG, small, &len),
            SCANNER_ERR_INSUFFICIENT_MEMORY);
  // The size counts the terminating zero: the log text has 15 characters, so 16 bytes are needed.
  EXPECT_EQ(len, 16u);
  len = 4;
  EXPECT_EQ(s.device_io_control(IO_CTRL_CODE_GET_DEVICE_LOG, small, &len),
            SCANNER_ERR_INSUFFICIENT_MEMORY);
  // A buffer that is too short but not empty gets a terminator in its first byte, so the caller
  // reads an empty string; the bytes after it stay as they were.
  EXPECT_EQ(small[0], '\0');
  EXPECT_EQ(small[1], 'x');
  char buf[16];
  len = sizeof(buf);
  EXPECT_EQ(s.device_io_control(IO_CTRL_CODE_GET_DEVICE_LOG, buf, &len), SCANNER_ERR_OK);
  EXPECT_STREQ(buf, "device log text");
  EXPECT_EQ(s.device_io_control(IO_CTRL_CODE_GET_DEVICE_LOG, buf, nullptr),
            SCANNER_ERR_DEVICE_NOT_SUPPORT);
}

TEST_F(IoControl, PaperSizeOfANameLeavesTheCallersTextAlone) {
  char a5[] = "A5";
  unsigned len = 0;
  ASSERT_EQ(s.device_io_control(IO_CTRL_CODE_GET_PAPER_SIZE, a5, &len), 0);
  // The answer comes back through len, not through the text buffer: the longer side in millimetres
  // in the upper 16 bits and the shorter in the lower 16. A5 is therefore 210 * 65536 + 148.
  EXPECT_EQ(len, 210u * 65536 + 148);
  char unknown[] = "no such paper";
  ASSERT_EQ(s.device_io_control(IO_CTRL_CODE_GET_PAPER_SIZE, unknown, &len), 0);
  EXPECT_EQ(len, 297u * 65536 + 210);  // A4, the fallback of an unknown name
  EXPECT_STREQ(unknown, "no such paper");
}

TEST_F(IoControl, WaitScanAndHoleRemoval) {
  uint8_t on = 1;
  unsigned len = 1;
  EXPECT_EQ(s.device_io_control(IO_CTRL_CODE_SET_WAIT_SCAN, &on, &len),
            SCANNER_ERR_DEVICE_NOT_SUPPORT);
  // Without wait-paper support the caller's flag is cleared as well as refused, and the family is
  // not called.
  EXPECT_EQ(on, 0);
  EXPECT_TRUE(s.calls.empty());

  s.set_wait_paper_support(true);
  on = 1;
  EXPECT_EQ(s.device_io_control(IO_CTRL_CODE_SET_WAIT_SCAN, &on, &len), 0);
  EXPECT_EQ(s.last_int, 1);
  uint8_t got = 0;
  len = 0;
  EXPECT_EQ(s.device_io_control(IO_CTRL_CODE_GET_WAIT_SCAN, &got, &len),
            SCANNER_ERR_INSUFFICIENT_MEMORY);
  EXPECT_EQ(len, 1u);
  // len is not set again here: the refused call above left the needed size of 1 in it.
  EXPECT_EQ(s.device_io_control(IO_CTRL_CODE_GET_WAIT_SCAN, &got, &len), 0);
  EXPECT_EQ(got, 1);
  EXPECT_EQ(s.device_io_control(IO_CTRL_CODE_GET_WAIT_SCAN, &got, nullptr),
            SCANNER_ERR_INVALID_PARAMETER);

  int holes = -1;
  len = 4;
  EXPECT_EQ(s.device_io_control(IO_CTRL_CODE_GET_HOLE_REMOVAL, &holes, &len), 0);
  EXPECT_EQ(holes, 0);
  int one = 1;
  EXPECT_EQ(s.device_io_control(IO_CTRL_CODE_SET_HOLE_REMOVAL, &one, &len), 0);
  EXPECT_EQ(s.device_io_control(IO_CTRL_CODE_GET_HOLE_REMOVAL, &holes, &len), 0);
  EXPECT_EQ(holes, 1);
}

TEST_F(IoControl, QueueCountAndTheEndOfTheScan) {
  scan_script script;
  script.images = 2;
  s.set_script(script);
  s.start(IO_CTRL_CODE_START, nullptr, nullptr);
  ASSERT_TRUE(recorder::instance().wait_for(SCANNER_EVENT_SCAN_FINISHED, 1));
  // The end event comes from the thread that lets go last; wait for both to rest.
  const auto t = clock_type::now();
  while (!s.both_threads_waiting() && ms_since(t) < 5000) std::this_thread::sleep_for(milliseconds(1));
  unsigned len = 0;
  // The count arrives in len although the status is SCANNER_ERR_NO_DATA, so a caller must not
  // judge this code by its status alone. Both pages are still queued because nothing has read
  // them.
  EXPECT_EQ(s.device_io_control(IO_CTRL_CODE_GET_IMAGE_QUEUE_COUNT, nullptr, &len),
            SCANNER_ERR_NO_DATA);
  EXPECT_EQ(len, 2u);
}

TEST_F(IoControl, UnlistedCodesAreNotSupported) {
  for (unsigned code : {0xC0DE110u, 0xC0DE112u, 0xC0DE118u, 0xC0DE11Cu, 0xC0DE128u, 0xC0DE129u,
                        0xC0DE12Au, 0xC0DE14Cu, 0u, 0xFFFFFFFFu}) {
    unsigned len = 4;
    int v = 0;
    EXPECT_EQ(s.device_io_control(code, &v, &len), SCANNER_ERR_DEVICE_NOT_SUPPORT) << std::hex << code;
  }
  unsigned len = 4;
  // This code answers 0 even with no data buffer, unlike the codes in the list above.
  EXPECT_EQ(s.device_io_control(0xC0DE122, nullptr, &len), 0);
}

TEST_F(IoControl, OptionCodesGoThroughTheOptionSetter) {
  // A family without option texts: no option has these names.
  char mode[] = "24位彩色";
  unsigned len = sizeof(mode);
  EXPECT_NE(s.device_io_control(IO_CTRL_CODE_SET_COLOR_MODE, mode, &len), SCANNER_ERR_OK);
  unsigned n = 0;
  // With n at 0 the call succeeds and leaves 0, as this family has no options; index 1 is then out
  // of range.
  EXPECT_EQ(s.device_io_control(IO_CTRL_CODE_GET_DEFAULT_VALUE, nullptr, &n), 0);
  EXPECT_EQ(n, 0u);
  n = 1;
  int v;
  EXPECT_EQ(s.device_io_control(IO_CTRL_CODE_GET_DEFAULT_VALUE, &v, &n), SCANNER_ERR_OUT_OF_RANGE);
}

TEST_F(IoControl, ConversionRestoresTheCallersThreshold) {
  image_format_conversion request{};
  // The request carries no image, so the conversion fails; the threshold of 33 must still be in
  // place afterwards, on this error path too.
  request.dst.compression_detail[0] = 33;
  EXPECT_EQ(s.device_io_control(IO_CTRL_CODE_CONVERT_IMAGE_FORMAT, &request, nullptr),
            SCANNER_ERR_INVALID_PARAMETER);
  EXPECT_EQ(request.dst.compression_detail[0], 33);
  EXPECT_EQ(s.device_io_control(IO_CTRL_CODE_FREE_BUFFER, nullptr, nullptr), 0);
}

}  // namespace
}  // namespace engine_test

// Identity, counters, sleeping, counting mode, distortion, device files and
// the firmware update of the Fremo family over the emulated device, through
// the driver's exported interface.
#include "fremo_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

#include "fremo/fremo_model.h"
#include "models/kx_scanner_fremo.h"

using namespace fremo_host;

namespace {

// These are paths on the device, used as keys into the emulated device's file map; they are not
// opened on the host.
const char* const boot_time_file = "/usr/local/tavrin/PC_TIMES.txt";
const char* const scanner_info_file = "/usr/local/tavrin/scannerinfo.json";
const char* const vendor_serial_file = "/home/linaro/dornell_sn";

// ASSERT_TRUE returns from this helper only, so after a failed lookup the calling test goes on
// unless it checks for fatal failures. The cast is to a reference, so a model of another family
// throws std::bad_cast instead of giving a null pointer.
template <typename F>
void with_fremo(F fn) {
  ASSERT_TRUE(kxsim::with_model(device_id, [&](kxsim::model& m) {
    fn(dynamic_cast<kxsim::fremo::fremo_model&>(m));
  }));
}

std::string device_file(const std::string& path) {
  // The marker stays when the path is not in the map, so an absent file can be told from an empty
  // one.
  std::string text = "<missing>";
  with_fremo([&](kxsim::fremo::fremo_model& f) {
    auto it = f.files().find(path);
    if (it != f.files().end()) text = it->second;
  });
  return text;
}

std::string read_file(const std::string& path) {
  // A file that cannot be opened reads as an empty string, the same as an empty file.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class fremo_device : public fremo_test {
 protected:
  // A failed call gives an empty string, so comparing with a non-empty text also checks that the
  // call succeeded. A caller that must tell a failure from an empty answer passes status.
  std::string text(unsigned code, int* status = nullptr) {
    char buf[256] = {};
    unsigned len = sizeof buf;
    const int ret = kx_scanner_control(handle_, code, buf, &len);
    if (status) *status = ret;
    return ret == 0 ? std::string(buf) : std::string();
  }
  int number(unsigned code) {
    // Starting at -1 keeps a call that writes nothing from looking like a counter of 0.
    int value = -1;
    unsigned len = sizeof value;
    EXPECT_EQ(kx_scanner_control(handle_, code, &value, &len), 0) << std::hex << code;
    return value;
  }
  int control_text_in(unsigned code, const std::string& value) {
    std::vector<char> data(value.begin(), value.end());
    // The terminating null is sent and counted in the length, so an empty value still goes in as
    // one byte, not as a zero length.
    data.push_back('\0');
    unsigned len = static_cast<unsigned>(data.size());
    return kx_scanner_control(handle_, code, data.data(), &len);
  }
  // The trace holds what went over the wire; an equal count before and after a call shows that the
  // call sent nothing.
  size_t transfers() { return kxsim::trace(device_id).size(); }
  // KX_TEST_ROOT has to be set, since a std::string cannot be built from a null pointer.
  std::string root() { return getenv("KX_TEST_ROOT"); }
};

TEST_F(fremo_device, identity_and_counters_read_what_the_device_holds) {
  // A fatal failure inside open only leaves open itself; the wrapper makes it end the test too.
  ASSERT_NO_FATAL_FAILURE(open({{"paper", paper(3)},
                                {"firmware", "GT303C0601DN00000001"},
                                {"device_serial", "DN500SIM00000042"},
                                {"ip", "10.1.2.3"},
                                {"total_count", 1234},
                                {"roller_count", 56}}));
  EXPECT_EQ(text(IO_CTRL_CODE_GET_FIRMWARE_VERSION), "GT303C0601DN00000001");
  EXPECT_EQ(text(IO_CTRL_CODE_GET_SERIAL_NUM), "DN500SIM00000042");
  EXPECT_EQ(text(IO_CTRL_CODE_GET_IP), "10.1.2.3");
  EXPECT_EQ(number(IO_CTRL_CODE_GET_SCANNED_NUM), 1234);
  EXPECT_EQ(number(IO_CTRL_CODE_GET_ROLLER_NUM), 56);

  simplex();
  const scan_events e = scan();
  EXPECT_EQ(e.status, 0);
  EXPECT_EQ(e.pages.size(), 3u);
  // The three pages add three to each preset counter: 1234 becomes 1237 and 56 becomes 59.
  EXPECT_EQ(number(IO_CTRL_CODE_GET_SCANNED_NUM), 1237);
  EXPECT_EQ(number(IO_CTRL_CODE_GET_ROLLER_NUM), 59);

  // The roller reset is a read of register 84.
  unsigned len = 0;
  EXPECT_EQ(kx_scanner_control(handle_, IO_CTRL_CODE_SET_ROLLER_NUM, nullptr, &len), 0);
  EXPECT_EQ(number(IO_CTRL_CODE_GET_ROLLER_NUM), 0);
  EXPECT_TRUE(violations().empty()) << violations().front();
}

TEST_F(fremo_device, a_serial_length_of_40_keeps_30_characters) {
  const std::string serial(40, 'S');
  ASSERT_NO_FATAL_FAILURE(open({{"device_serial", serial}}));
  // The longer serial is cut to its first 30 characters without an error; an error would make
  // text() answer an empty string.
  EXPECT_EQ(text(IO_CTRL_CODE_GET_SERIAL_NUM), serial.substr(0, 30));
}

TEST_F(fremo_device, first_use_time_is_stamped_once_and_read_back) {
  ASSERT_NO_FATAL_FAILURE(open({}));
  // The open alone has to write the stamp, as nothing else is asked of the device before the file
  // is read.
  const std::string stamped = device_file(boot_time_file);
  // regex_match needs the whole string to fit, so anything after the seconds fails.
  EXPECT_TRUE(std::regex_match(stamped, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")))
      << "the time alone, no log prefix: " << stamped;
  char buf[64] = {};
  int len = sizeof buf;
  EXPECT_EQ(kx_scanner_get_parameter(handle_, "initial-boot-time", buf, &len, nullptr), 0);
  EXPECT_EQ(std::string(buf), stamped);

  // A later open reads it and writes nothing.
  kx_scanner_close(handle_, true);
  handle_ = nullptr;
  // The arrival count is taken before the replug, so the arrival that the replug causes can be
  // told from earlier ones.
  const int arrived = recorder::get().snapshot().arrived;
  // The first open's own stamping must not be in the trace that is searched below.
  kxsim::clear_trace();
  ASSERT_TRUE(kxsim::replug(device_id));
  ASSERT_NO_FATAL_FAILURE(open_after_arrival(arrived));
  EXPECT_EQ(device_file(boot_time_file), stamped);
  // Equal text would not reveal a rewrite with the same time, so the trace is searched for the
  // request itself.
  for (const auto& t : kxsim::trace(device_id))
    EXPECT_FALSE(t.kind == kxsim::transfer_kind::control && t.bRequest == 100 && t.wValue == 44);
}

// A device stamped by an earlier driver, with the log's prefix after the
// time, shows the time alone.
TEST_F(fremo_device, a_first_use_time_stamped_with_the_log_prefix_reads_without_it) {
  ASSERT_NO_FATAL_FAILURE(open({{"boot_time", "2026-12-16 22:00:00--->"}}));
  char buf[64] = {};
  int len = sizeof buf;
  EXPECT_EQ(kx_scanner_get_parameter(handle_, "initial-boot-time", buf, &len, nullptr), 0);
  EXPECT_STREQ("2026-12-16 22:00:00", buf);
  EXPECT_EQ(device_file(boot_time_file), "2026-12-16 22:00:00--->") << "the device's file is left as it is";
}

TEST_F(fremo_device, vendor_serial_round_trips_and_an_empty_one_sends_nothing) {
  ASSERT_NO_FATAL_FAILURE(open({{"vendor_serial", "VSN-OLD"}}));
  EXPECT_EQ(text(IO_CTRL_CODE_GET_VENDOR_SERIAL_NUM), "VSN-OLD");
  EXPECT_EQ(control_text_in(IO_CTRL_CODE_SET_VENDOR_SERIAL_NUM, "VSN-NEW-42"), 0);
  EXPECT_EQ(device_file(vendor_serial_file), "VSN-NEW-42");
  EXPECT_EQ(text(IO_CTRL_CODE_GET_VENDOR_SERIAL_NUM), "VSN-NEW-42");
  // The count is taken after the last read, so only the call with the empty serial can change it.
  // That call carries a single null byte, so it is refused for its empty text and not for a zero
  // length.
  const size_t before = transfers();
  EXPECT_EQ(control_text_in(IO_CTRL_CODE_SET_VENDOR_SERIAL_NUM, ""), SCANNER_ERR_NO_DATA);
  EXPECT_EQ(transfers(), before);
  EXPECT_TRUE(violations().empty()) << violations().front();
}

// The reset is reached through the history count code, called with no buffer. In the first row
// 1234 becomes 0, the other fields keep their values and the whitespace goes; without a
// TotalScanned field, or with text that is not JSON, the call fails and the file stays as it was.
TEST_F(fremo_device, galtu_total_count_reset_rewrites_scannerinfo_compactly) {
  const struct {
    std::string content;
    std::string after;
    int status;
  } rows[] = {
      {R"({"Model": "DS-500",
           "TotalScanned": 1234, "Zone": [1, 2]})",
       R"({"Model":"DS-500","TotalScanned":0,"Zone":[1,2]})", 0},
      {R"({"Model":"DS-500"})", R"({"Model":"DS-500"})", SCANNER_ERR_INVALID_PARAMETER},
      {"{not json", "{not json", SCANNER_ERR_INVALID_PARAMETER},
  };
  int port = 6;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.content);
    // The handle is closed while its device still exists, before the emulator is reset. Clearing
    // it leaves no closed handle behind if the next open fails.
    if (handle_) kx_scanner_close(handle_, true);
    handle_ = nullptr;
    kxsim::reset();
    ASSERT_NO_FATAL_FAILURE(
        open({{"files", {{scanner_info_file, row.content}}}, {"ports", {port++}}}));
    unsigned len = 0;
    EXPECT_EQ(kx_scanner_control(handle_, IO_CTRL_CODE_GET_HISTORY_COUNT, nullptr, &len),
              row.status);
    EXPECT_EQ(device_file(scanner_info_file), row.after);
  }
}

TEST_F(fremo_device, device_log_goes_to_a_private_file_in_pieces) {
  // At no more than 512 KiB a piece, 1300 KiB needs at least three: 512 + 512 + 276.
  const size_t size = 1300 * 1024;
  ASSERT_NO_FATAL_FAILURE(open({{"syslog_bytes", size}}));
  char path[512] = {};
  unsigned len = sizeof path;
  ASSERT_EQ(kx_scanner_control(handle_, IO_CTRL_CODE_GET_DEVICE_LOG, path, &len), 0);
  const std::string file = path;
  // "/device.log" has 11 characters, so finding it at size - 11 means the path ends with it.
  EXPECT_EQ(file.rfind("/device.log"), file.size() - 11);
  EXPECT_EQ(read_file(file), device_file("/var/log/syslog"));
  struct stat st {};
  // lstat describes a link itself where stat would follow it, so the regular file check below
  // would fail on a link.
  ASSERT_EQ(lstat(file.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  size_t pieces = 0;
  for (const auto& t : kxsim::trace(device_id))
    if (t.kind == kxsim::transfer_kind::bulk && t.endpoint == 0x86 && t.transferred > 0) {
      ++pieces;
      EXPECT_LE(t.transferred, 512 * 1024);
    }
  EXPECT_GE(pieces, 3u);

  // A link put in place of the file is not followed.
  const std::string target = root() + "/victim.txt";
  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // driver is called again.
  std::ofstream(target) << "keep";
  // symlink fails on a name that exists, so the real log has to go first.
  unlink(file.c_str());
  ASSERT_EQ(symlink(target.c_str(), file.c_str()), 0);
  // The length is passed by pointer and states the buffer size, so it is set again before each
  // call.
  len = sizeof path;
  EXPECT_EQ(kx_scanner_control(handle_, IO_CTRL_CODE_GET_DEVICE_LOG, path, &len),
            SCANNER_ERR_CREATE_FILE_FAILED);
  EXPECT_EQ(read_file(target), "keep");
  // With the link gone, the access check below can only find a file that the next call creates.
  unlink(file.c_str());

  // An empty log: success and no file.
  with_fremo([](kxsim::fremo::fremo_model& f) {
    // The cast is needed because files() is read-only here. Only the content is cleared; the entry
    // stays, so the device has an empty log, not a missing one.
    const_cast<std::map<std::string, std::string>&>(f.files())["/var/log/syslog"].clear();
  });
  len = sizeof path;
  EXPECT_EQ(kx_scanner_control(handle_, IO_CTRL_CODE_GET_DEVICE_LOG, path, &len), 0);
  EXPECT_NE(access(file.c_str(), F_OK), 0);
  EXPECT_TRUE(violations().empty()) << violations().front();
}

// Whether the host sent the start command (0 to register 0).
bool start_command_sent() {
  for (const auto& t : kxsim::trace(device_id))
    if (t.kind == kxsim::transfer_kind::control && t.bmRequestType == 0x40 && t.wValue == 0 &&
        t.data.size() == 4 && t.data[0] == 0)
      return true;
  return false;
}

// A sleeping device is never started: the start wakes it where the firmware
// can be woken and answers "sleeping"; the next start scans.
TEST_F(fremo_device, a_sleeping_device_is_woken_and_the_start_refused) {
  // The two firmware strings differ in a single letter, and that decides whether the refused start
  // also wakes the device.
  const struct {
    const char* firmware;
    bool wakes;
  } rows[] = {{"GT303C0601DN00000001", true}, {"GT303B0601DN00000001", false}};
  int port = 20;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.firmware);
    if (handle_) kx_scanner_close(handle_, true);
    handle_ = nullptr;
    kxsim::reset();
    ASSERT_NO_FATAL_FAILURE(
        open({{"sleeping", true}, {"firmware", row.firmware}, {"paper", paper(1)}, {"ports", {port++}}}));
    kxsim::clear_trace();
    EXPECT_EQ(kx_scanner_start(handle_), SCANNER_ERR_DEVICE_SLEEPING);
    EXPECT_FALSE(start_command_sent());
    // Both rows get the same error, so only the model's state shows whether the wake took place.
    with_fremo([&](kxsim::fremo::fremo_model& f) { EXPECT_EQ(f.sleeping(), !row.wakes); });
    // The device that stays asleep would refuse again, so the second start is tried only on the
    // woken one.
    if (row.wakes) {
      const scan_events e = scan();
      EXPECT_EQ(e.status, 0) << kx_scanner_err_name(e.status);
      EXPECT_FALSE(e.pages.empty());
    }
    EXPECT_TRUE(violations().empty()) << violations().front();
  }
}

TEST_F(fremo_device, counting_mode_refuses_the_start) {
  const struct {
    bool counting;
    uint8_t scan_mode;  // the io control's answer: 1 normal, 0 counting
  } rows[] = {{true, 0}, {false, 1}};
  int port = 24;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.counting);
    if (handle_) kx_scanner_close(handle_, true);
    handle_ = nullptr;
    kxsim::reset();
    ASSERT_NO_FATAL_FAILURE(open({{"counting_mode", row.counting}, {"paper", paper(1)}, {"ports", {port++}}}));
    // 0xFF is neither of the two answers, so a call that leaves the buffer alone fails the
    // comparison.
    uint8_t mode = 0xFF;
    unsigned len = 1;
    EXPECT_EQ(kx_scanner_control(handle_, IO_CTRL_CODE_GET_SCAN_MODE, &mode, &len), 0);
    EXPECT_EQ(mode, row.scan_mode);
    if (row.counting) {
      kxsim::clear_trace();
      EXPECT_EQ(kx_scanner_start(handle_), SCANNER_ERR_DEVICE_COUNT_MODE);
      EXPECT_FALSE(start_command_sent());
    }
  }
}

// The distortion value goes to the register of the scan's resolution class
// on firmware that has them, else to the one general register.
TEST_F(fremo_device, distortion_value_register_by_firmware_and_resolution) {
  const struct {
    const char* firmware;
    int dpi;
    uint16_t write_register;
  } rows[] = {{"GT303C0601DN00000001", 200, 90},
              {"GT303C0601DN00000001", 300, 94},
              {"GT303C0601DN00000001", 600, 98},
              {"FM303A0101DN00000001", 300, 27}};
  int port = 28;
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.firmware) + " " + std::to_string(row.dpi));
    if (handle_) kx_scanner_close(handle_, true);
    handle_ = nullptr;
    kxsim::reset();
    ASSERT_NO_FATAL_FAILURE(open({{"firmware", row.firmware}, {"ports", {port++}}}));
    int dpi = row.dpi;
    int len = sizeof dpi;
    // The resolution has to be set before the value is written, because it selects the register:
    // 300 dpi leads to 94 on the first firmware but to 27 on the last.
    kx_scanner_set_parameter(handle_, "resolution", &dpi, &len);
    float value = 0.75f;
    unsigned size = sizeof value;
    ASSERT_EQ(kx_scanner_control(handle_, IO_CTRL_CODE_SET_DISTORTION_CHECK_VAL, &value, &size), 0);
    uint32_t bits = 0;
    // The register holds the float's bit pattern, not a converted number, so the bits are
    // compared: 0.75f is 0x3F400000.
    std::memcpy(&bits, &value, sizeof bits);
    with_fremo([&](kxsim::fremo::fremo_model& f) { EXPECT_EQ(f.distortion(row.write_register), bits); });
    float back = 0;
    size = sizeof back;
    ASSERT_EQ(kx_scanner_control(handle_, IO_CTRL_CODE_GET_DISTORTION_CHECK_VAL, &back, &size), 0);
    // An exact comparison works because 0.75 has an exact binary form and only its bits travel.
    EXPECT_EQ(back, 0.75f);
    EXPECT_TRUE(violations().empty()) << violations().front();
  }
}

class fremo_firmware : public fremo_device {
 protected:
  std::string firmware_file(size_t size) {
    std::string bytes(size, '\0');
    // i * 7 alone repeats every 256 bytes; i / 1000 shifts the pattern along the file, so swapped
    // or repeated pieces show. Byte 0 is 0, while byte 524288, halfway through 1 MiB, is 524 &
    // 0xFF = 12.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 1000) & 0xFF);
    const std::string path = root() + "/firmware.bin";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

TEST_F(fremo_firmware, update_outcomes) {
  // States 2, 3 and 6 each end the update with success, while a device that stays at 1 runs into
  // the time-out. A status of -1 stands for any error. The refusal in the fourth row comes after
  // all the data has arrived; the one in the fifth cuts the transfer short.
  const struct {
    const char* name;
    nlohmann::json update;
    int status;
    bool all_bytes;
  } rows[] = {
      {"accepted, state 6", {{"states", {1, 1, 6}}}, 0, true},
      {"state 2", {{"states", {1, 2}}}, 0, true},
      {"state 3", {{"states", {1, 3}}}, 0, true},
      {"refused by the device", {{"refuse", true}}, fremo::status_firmware_refused, true},
      {"second piece refused", {{"refuse_piece", 2}}, -1, false},
      {"never a final state", {{"states", {1}}}, SCANNER_ERR_TIMEOUT, true},
  };
  const std::string path = firmware_file(1024 * 1024);
  const std::string bytes = read_file(path);
  int port = 7;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (handle_) kx_scanner_close(handle_, true);
    handle_ = nullptr;
    kxsim::reset();
    ASSERT_NO_FATAL_FAILURE(open({{"firmware_update", row.update}, {"ports", {port++}}}));
    const int ret = control_text_in(IO_CTRL_CODE_UPDATE_FIRMWARE, path);
    if (row.status >= 0) {
      EXPECT_EQ(ret, row.status) << kx_scanner_err_name(ret);
    } else {
      EXPECT_NE(ret, 0);
    }
    with_fremo([&](kxsim::fremo::fremo_model& f) {
      if (row.all_bytes) {
        EXPECT_EQ(f.firmware_pieces(), 2);
        // Comparing the content as well as the piece count catches data that arrives complete but
        // in the wrong order.
        EXPECT_TRUE(f.firmware_received() == std::vector<uint8_t>(bytes.begin(), bytes.end()));
      } else {
        EXPECT_LT(f.firmware_received().size(), bytes.size());
      }
    });
    // The row that accepts any error is left out of the protocol check.
    if (row.status >= 0) {
      EXPECT_TRUE(violations().empty()) << violations().front();
    }
  }
}

TEST_F(fremo_firmware, a_missing_file_sends_nothing) {
  ASSERT_NO_FATAL_FAILURE(open({}));
  // Opening the device causes transfers of its own, so the count starts after it.
  const size_t before = transfers();
  EXPECT_EQ(control_text_in(IO_CTRL_CODE_UPDATE_FIRMWARE, root() + "/none.bin"),
            SCANNER_ERR_OPEN_FILE_FAILED);
  EXPECT_EQ(transfers(), before);
}

}  // namespace

// The hand-written golden exchanges of the Fremo family, checked against
// what the driver's Fremo class puts on the wire of the emulated device.
#include "fremo_fixture.h"

#include <fstream>
#include <sstream>

#include "golden_file.h"

using namespace fremo_host;

namespace {

constexpr int libusb_timeout = -7;

golden::file load_golden(const std::string& name) {
  std::ifstream in(std::string(FREMO_GOLDEN_DIR) + "/" + name);
  std::stringstream s;
  s << in.rdbuf();
  golden::file f;
  std::string error;
  EXPECT_TRUE(golden::parse(s.str(), f, &error)) << name << ": " << error;
  return f;
}

constexpr size_t block_size = 4308;

// The bytes of the image-settings block the family itself fills (size check,
// rotation, sides, pixel type, resolution, contrast, brightness, page count,
// hardware checks); the rest follows the option state of the engine.
bool family_field(size_t at) {
  return at == 2 || (at >= 4 && at < 9) || at == 12 || (at >= 24 && at < 28) ||
         (at >= 36 && at < 44) || at == 80 || at == 81 || (at >= 85 && at < 89);
}

// Compares the bytes of one transfer with the step's pattern; the trace
// keeps at most the first 4096 bytes of a transfer.
bool bytes_match(const golden::step& s, const kxsim::trace_entry& t, std::string& why) {
  const bool block = s.kind == golden::step::bulk && t.transferred == int(block_size);
  size_t at = 0;
  for (const golden::token& tok : s.bytes) {
    switch (tok.kind) {
      case golden::token::byte:
        if (at < t.data.size() && t.data[at] != tok.b && (!block || family_field(at))) {
          why = "byte " + std::to_string(at) + " differs";
          return false;
        }
        ++at;
        break;
      case golden::token::any: ++at; break;
      case golden::token::capture:
      case golden::token::value: at += 4; break;
      case golden::token::jpeg:
        return t.data.size() >= 2 && t.data[0] == 0xFF && t.data[1] == 0xD8;
      case golden::token::timeout:
        if (t.result != libusb_timeout) why = "no time-out";
        return t.result == libusb_timeout;
    }
  }
  if (static_cast<size_t>(t.transferred) != at) {
    why = std::to_string(t.transferred) + " bytes moved, " + std::to_string(at) + " expected";
    return false;
  }
  return true;
}

bool step_matches(const golden::step& s, const kxsim::trace_entry& t, std::string& why) {
  switch (s.kind) {
    case golden::step::control:
      if (t.kind != kxsim::transfer_kind::control || t.bmRequestType != s.request_type ||
          t.bRequest != s.request || t.wValue != s.value || t.wIndex != s.index) {
        why = "another control request (register " + std::to_string(t.wValue) + ")";
        return false;
      }
      break;
    case golden::step::bulk:
    case golden::step::interrupt: {
      const auto kind =
          s.kind == golden::step::bulk ? kxsim::transfer_kind::bulk : kxsim::transfer_kind::interrupt;
      if (t.kind != kind || t.endpoint != s.endpoint) {
        why = "another transfer";
        return false;
      }
      break;
    }
  }
  return bytes_match(s, t, why);
}

// An interrupt read that timed out and the status read after it: what the
// scan loop does while the device has nothing to say.
bool idle_poll(const std::vector<kxsim::trace_entry>& trace, size_t at) {
  return trace[at].kind == kxsim::transfer_kind::interrupt && trace[at].result == libusb_timeout;
}

// Every step of the file, in order, from the start of the trace. Idle polls
// the file does not show are skipped.
void expect_exchange(const golden::file& f, const std::vector<kxsim::trace_entry>& trace) {
  size_t t = 0;
  for (const golden::step& s : f.steps) {
    std::string why;
    while (t < trace.size() && !step_matches(s, trace[t], why) && idle_poll(trace, t)) {
      ++t;
      if (t < trace.size() && trace[t].kind == kxsim::transfer_kind::control && trace[t].wValue == 1)
        ++t;
    }
    ASSERT_LT(t, trace.size()) << "line " << s.line << ": the host stopped before it";
    ASSERT_TRUE(step_matches(s, trace[t], why)) << "line " << s.line << ": " << why;
    ++t;
  }
}

class fremo_golden : public fremo_test {
 protected:
  void open_golden(const golden::file& f) {
    nlohmann::json fields = f.device;
    ASSERT_NO_FATAL_FAILURE(open(fields));
    kxsim::clear_trace();
  }
  void set_paper(const char* name) {
    const int ret = set_text("paper", name);
    EXPECT_TRUE(ret == 0 || ret == SCANNER_ERR_CONFIGURATION_CHANGED || ret == SCANNER_ERR_RELOAD_OPT_PARAM)
        << kx_scanner_err_name(ret);
  }
};

TEST_F(fremo_golden, start_drains_leftovers_and_sends_configuration_and_block) {
  const golden::file f = load_golden("start.golden");
  ASSERT_NO_FATAL_FAILURE(open_golden(f));
  set_paper("A4");
  scan();
  expect_exchange(f, kxsim::trace(device_id));
}

TEST_F(fremo_golden, one_page_scan) {
  const golden::file f = load_golden("scan-one-page.golden");
  ASSERT_NO_FATAL_FAILURE(open_golden(f));
  set_paper("A6");
  simplex();
  const scan_events e = scan();
  EXPECT_EQ(e.status, 0);
  EXPECT_EQ(e.pages, expected_pages(1, 1, false));
  expect_exchange(f, kxsim::trace(device_id));
}

TEST_F(fremo_golden, paper_jam_after_the_first_page) {
  const golden::file f = load_golden("jam.golden");
  ASSERT_NO_FATAL_FAILURE(open_golden(f));
  set_paper("A6");
  simplex();
  const scan_events e = scan();
  EXPECT_EQ(e.status, SCANNER_ERR_DEVICE_PAPER_JAMMED);
  EXPECT_EQ(e.pages, expected_pages(1, 1, false));
  expect_exchange(f, kxsim::trace(device_id));
}

// The firmware file of the exchanges, sent in one piece; the outcome of each.
TEST_F(fremo_golden, firmware_updates) {
  const std::string path = std::string(getenv("KX_TEST_ROOT")) + "/firmware.bin";
  std::ofstream(path, std::ios::binary) << "FREMO-FW-IMAGE01";
  const struct {
    const char* file;
    int status;
  } rows[] = {{"firmware.golden", 0}, {"firmware-state2.golden", 0}, {"firmware-refused.golden", 0xDE14}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    if (handle_) kx_scanner_close(handle_, true);
    handle_ = nullptr;
    kxsim::reset();
    const golden::file f = load_golden(row.file);
    ASSERT_NO_FATAL_FAILURE(open_golden(f));
    std::vector<char> text(path.begin(), path.end());
    text.push_back('\0');
    unsigned len = static_cast<unsigned>(text.size());
    EXPECT_EQ(kx_scanner_control(handle_, IO_CTRL_CODE_UPDATE_FIRMWARE, text.data(), &len), row.status);
    expect_exchange(f, kxsim::trace(device_id));
    EXPECT_TRUE(violations().empty()) << violations().front();
  }
}

}  // namespace

// The family's golden exchanges replayed against the model class: the host's
// bulk transfers during an operation must be, byte for byte, the host's side
// of the transcript. A transcript may go on past the host's last step (what
// the device would answer to a later poll); the table says how many steps
// the host plays. The configuration word is checked by the option tests.
#include "brelo_fixture.h"

#include <cstring>
#include <functional>
#include <map>

#include "golden_transcript.h"
#include "sim.h"

namespace brelo_test {
namespace {

struct host_transfer {
  bool in = false;
  std::vector<uint8_t> data;
  int transferred = 0;
};

// Reduces the trace to successful bulk transfers in both directions, in order. Failed ones are
// left out and so can't upset the comparison.
std::vector<host_transfer> host_transfers() {
  std::vector<host_transfer> out;
  for (const auto& t : kxsim::trace("brelo1")) {
    if (t.kind != kxsim::transfer_kind::bulk || t.result != 0) continue;
    out.push_back({(t.endpoint & 0x80) != 0, t.data, t.transferred});
  }
  return out;
}

uint32_t le32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}

// Configuration words follow the options; compared by the option tests.
bool same_bytes(const std::vector<uint8_t>& want, std::vector<uint8_t> got) {
  // Overwrites the word in "got", which is a copy, so the recorded transfer stays untouched. The
  // command and the last four bytes are still compared.
  if (want.size() == 12 && got.size() == 12 && le32(want.data()) == 9 && le32(got.data()) == 9)
    memcpy(got.data() + 4, want.data() + 4, 4);
  return got == want;
}

// Matches the host's transfers against the first `steps` steps, starting at
// the host's first transfer that equals the first step. Empty when equal.
std::string match(const kxsim::golden::transcript& t, size_t steps,
                  const std::vector<host_transfer>& host) {
  using kind = kxsim::golden::step::kind;
  // Values of the transcript's variables, shared by all steps: once bound, a variable must have
  // the same value wherever it appears again.
  std::map<std::string, uint32_t> vars;
  // Builds a step's bytes from its literals and variables. With "bind" set, an unknown variable
  // takes the four bytes of "got" at its own position: after 4 literal bytes, that is bytes 4 to
  // 7. Otherwise it sets "why" and returns the bytes built so far.
  auto expected = [&](const kxsim::golden::step& s, bool bind, const std::vector<uint8_t>& got,
                      std::string& why) {
    std::vector<uint8_t> bytes;
    for (const auto& tok : s.tokens) {
      if (tok.variable.empty()) {
        bytes.insert(bytes.end(), tok.bytes.begin(), tok.bytes.end());
        continue;
      }
      auto it = vars.find(tok.variable);
      if (it == vars.end()) {
        if (!bind || got.size() < bytes.size() + 4) {
          why = "unbound " + tok.variable;
          return bytes;
        }
        vars[tok.variable] = le32(got.data() + bytes.size());
        it = vars.find(tok.variable);
      }
      const uint8_t* v = reinterpret_cast<const uint8_t*>(&it->second);
      bytes.insert(bytes.end(), v, v + 4);
    }
    return bytes;
  };

  size_t h = 0;
  std::string why;
  const auto& first = t.steps.front();
  // Binding is off during this search, so the first step has to be a host-to-device one made of
  // literal bytes.
  while (h < host.size() &&
         (host[h].in || !same_bytes(expected(first, false, host[h].data, why), host[h].data)))
    ++h;
  if (h == host.size()) return "the host never sent line " + std::to_string(first.line);

  for (size_t k = 0; k < steps; ++k) {
    const auto& s = t.steps[k];
    const std::string at = "line " + std::to_string(s.line) + ": ";
    // The host may split image data into reads of any size, so only the sum counts. For a count of
    // 1000, reads of 512 and 488 pass, while 512 and 512 stop at 1024 and fail. The count must
    // have been bound by an earlier step.
    if (s.what == kind::data) {
      const uint32_t count = vars[s.count];
      uint32_t total = 0;
      while (total < count && h < host.size() && host[h].in)
        total += static_cast<uint32_t>(host[h++].transferred);
      if (total != count) return at + "image bytes read " + std::to_string(total);
      continue;
    }
    if (h == host.size()) return at + "the host stopped early";
    const host_transfer& x = host[h++];
    // Checked before the bytes are built, so a transfer in the wrong direction can't bind a
    // variable.
    if (x.in != (s.what == kind::in)) return at + "the host's transfer goes the other way";
    // Only device-to-host transfers may bind: the device supplies new values, and the host has to
    // send back ones already seen.
    std::vector<uint8_t> want = expected(s, x.in, x.data, why);
    if (!why.empty()) return at + why;
    if (!same_bytes(want, x.data)) return at + "bytes differ";
  }
  // Additional successful transfers count as a mismatch too, so the step count in the table must
  // be exact.
  if (h != host.size()) return "the host went on after the transcript's last step";
  return "";
}

using operation = std::function<void(kx_scanner*)>;

// Waits only if the start succeeded, as no end of scan can be expected after a refused one. The
// status isn't checked here; the test judges the transfers.
void scan_op(kx_scanner* h) {
  const size_t before = events::instance().finished().size();
  if (kx_scanner_start(h) == SCANNER_ERR_OK) events::instance().wait_finished(before + 1);
}

// The order of the calls decides the order of the transfers, so it has to follow the transcript.
// The length is set again before each call because it is passed by pointer and may have been
// changed.
void information_op(kx_scanner* h) {
  char text[64];
  unsigned len = sizeof(text);
  kx_scanner_control(h, IO_CTRL_CODE_GET_FIRMWARE_VERSION, text, &len);
  len = sizeof(text);
  kx_scanner_control(h, IO_CTRL_CODE_GET_SERIAL_NUM, text, &len);
  for (unsigned code : {IO_CTRL_CODE_GET_SCANNED_NUM, IO_CTRL_CODE_GET_ROLLER_NUM,
                        IO_CTRL_CODE_GET_PAPER_ON, IO_CTRL_CODE_GET_SLEEP_TIME}) {
    int64_t value = 0;
    len = sizeof(value);
    kx_scanner_control(h, code, &value, &len);
  }
}

// Ties a transcript to the operation that should reproduce it and to the number of steps to
// compare.
struct golden_case {
  const char* file;
  int steps;  // host steps; -1 all
  operation op;
};

class brelo_golden_host : public brelo_scan, public ::testing::WithParamInterface<golden_case> {};

TEST_P(brelo_golden_host, host_plays_its_side) {
  const golden_case& c = GetParam();
  kxsim::golden::transcript t;
  std::string error;
  ASSERT_TRUE(kxsim::golden::load(std::string(BRELO_GOLDEN_DIR) + "/" + c.file, t, &error)) << error;
  SCOPED_TRACE(t.title);
  // The transcript brings its own device fields, so the emulator starts in the state the exchange
  // was written for.
  ASSERT_NO_FATAL_FAILURE(plug_and_open(t.device));
  // Leaves the transfers made while opening out of the comparison.
  kxsim::clear_trace();
  c.op(handle_);
  const size_t steps = c.steps < 0 ? t.steps.size() : static_cast<size_t>(c.steps);
  // An empty result means equal; otherwise the text names the mismatch, usually with its
  // transcript line.
  EXPECT_EQ(match(t, steps, host_transfers()), "");
  expect_no_violations();
}

const golden_case golden_cases[] = {
    {"scan_duplex_continuous.txt", 16, scan_op},
    {"condition_jam.txt", 8, scan_op},
    {"condition_message.txt", -1, scan_op},
    {"condition_cover_open_first.txt", -1, scan_op},
    {"condition_double_feed_first.txt", -1, scan_op},
    {"condition_no_paper_at_start.txt", 2, scan_op},
    {"device_information.txt", 12, information_op},
};

INSTANTIATE_TEST_SUITE_P(golden, brelo_golden_host, ::testing::ValuesIn(golden_cases),
                         [](const auto& info) {
                           std::string name = info.param.file;
                           // Cuts the name at the dot, which a test name can't contain:
                           // "condition_jam.txt" becomes "condition_jam".
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace brelo_test

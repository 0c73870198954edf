// Replays the host's side of every golden exchange against the emulator and
// checks the device's side byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "golden_file.h"
#include "sim_host.h"

namespace {

using fremo_test::host;

// A file that cannot be opened gives an empty text, which golden::parse then refuses with "no
// device line".
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Low byte first whatever the machine's own order: 200 becomes C8 00 00 00.
std::vector<uint8_t> le(uint32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// Checks received bytes against a pattern; fills captures.
void match(const golden::step& s, const std::vector<uint8_t>& got,
           std::map<std::string, uint32_t>& captures) {
  // Index of the next unread byte. It never passes got.size(), because each case checks what is
  // left before moving on, so the subtractions below cannot wrap. A failed ASSERT leaves match
  // only; replay goes on with the next step.
  size_t at = 0;
  for (const auto& t : s.bytes) {
    switch (t.kind) {
      case golden::token::jpeg:
        ASSERT_GE(got.size() - at, 4u) << "line " << s.line;
        EXPECT_TRUE(got[at] == 0xFF && got[at + 1] == 0xD8) << "line " << s.line << ": no JPEG start";
        EXPECT_TRUE(got[got.size() - 2] == 0xFF && got.back() == 0xD9) << "line " << s.line << ": no JPEG end";
        // The image takes all remaining bytes, so jpeg has to be the last token of its pattern.
        at = got.size();
        break;
      case golden::token::capture:
        ASSERT_GE(got.size() - at, 4u) << "line " << s.line;
        // A name captured again takes the newer value for the steps that follow.
        captures[t.name] = fremo_test::word_at(got, at);
        at += 4;
        break;
      case golden::token::any:
        ASSERT_LT(at, got.size()) << "line " << s.line;
        ++at;
        break;
      case golden::token::byte:
        ASSERT_LT(at, got.size()) << "line " << s.line << ": device sent only " << got.size() << " bytes";
        EXPECT_EQ(got[at], t.b) << "line " << s.line << ", byte " << at;
        ++at;
        break;
      default:
        // Reached by a timeout token that is not the sole token of an interrupt step; replay
        // handles that one itself.
        FAIL() << "line " << s.line << ": pattern not allowed here";
    }
  }
  EXPECT_EQ(at, got.size()) << "line " << s.line << ": device sent more bytes";
}

// Builds the bytes to send, with four for each $name. A name that no earlier IN step captured
// makes at() throw.
std::vector<uint8_t> expand(const golden::step& s, const std::map<std::string, uint32_t>& captures) {
  std::vector<uint8_t> out;
  for (const auto& t : s.bytes) {
    if (t.kind == golden::token::value) {
      auto v = le(captures.at(t.name));
      out.insert(out.end(), v.begin(), v.end());
    } else {
      out.push_back(t.b);
    }
  }
  return out;
}

// Runs the steps in file order over one capture map, so a $name can be used only after the IN step
// that fills it.
void replay(host& h, const golden::file& g) {
  std::map<std::string, uint32_t> captures;
  for (const auto& s : g.steps) {
    SCOPED_TRACE("line " + std::to_string(s.line));
    // Lets a size the device reported in an earlier step decide how much this read asks for.
    const int asked = s.length_name.empty() ? s.length : int(captures.at(s.length_name));
    if (s.kind == golden::step::control) {
      if (s.host_to_device) {
        auto d = expand(s, captures);
        ASSERT_EQ(h.h().control(s.request_type, s.request, s.value, s.index, d.data(),
                                uint16_t(d.size()), 1000),
                  int(d.size()));
      } else {
        std::vector<uint8_t> d(static_cast<size_t>(asked));
        int rc = h.h().control(s.request_type, s.request, s.value, s.index, d.data(), uint16_t(asked), 1000);
        // Must come before the resize: a negative error code cast to size_t would be a huge size.
        // A short answer is cut to what arrived, so match sees no padding.
        ASSERT_GE(rc, 0);
        d.resize(size_t(rc));
        match(s, d, captures);
      }
    } else if (s.host_to_device) {
      auto d = expand(s, captures);
      // Takes every OUT step that is not control. The step's endpoint is not handed on, here or to
      // bulk_read, so only the interrupt read uses the number in the file.
      ASSERT_EQ(h.bulk_write(d), int(d.size()));
    } else if (s.kind == golden::step::interrupt) {
      // The device is expected to stay silent only when timeout is the whole pattern. That wait
      // always runs to its end, hence 100 ms; a real packet gets up to 5000 ms.
      const bool timeout = s.bytes.size() == 1 && s.bytes[0].kind == golden::token::timeout;
      std::vector<uint8_t> p(static_cast<size_t>(asked));
      int moved = 0;
      int rc = h.h().interrupt(s.endpoint, p.data(), asked, &moved, timeout ? 100 : 5000);
      if (timeout) {
        EXPECT_EQ(rc, usbscan::LIBUSB_ERROR_TIMEOUT);
        continue;
      }
      ASSERT_EQ(rc, 0);
      p.resize(size_t(moved));
      match(s, p, captures);
    } else {
      match(s, h.bulk_read(size_t(asked)), captures);
    }
  }
}

// An entry with nullptr has an empty check, which the test skips; for it the replay and the
// violations test are all there is.
struct golden_case {
  const char* file;
  std::function<void(kxsim::fremo::fremo_model&)> check;
};

// The simulator's state is reached through free functions and outlives a test, so it is reset on
// both sides to keep one case from affecting the next.
class golden_test : public ::testing::TestWithParam<golden_case> {
 protected:
  void SetUp() override { kxsim::reset(); }
  void TearDown() override { kxsim::reset(); }
};

// A file that does not parse stops the test before anything is plugged in. The device is set up
// from the file's own JSON, so each file carries its starting state.
TEST_P(golden_test, device_side_matches_byte_for_byte) {
  const std::string path = std::string(FREMO_GOLDEN_DIR) + "/" + GetParam().file;
  golden::file g;
  std::string error;
  ASSERT_TRUE(golden::parse(read_file(path), g, &error)) << path << ": " << error;
  host h;
  ASSERT_TRUE(h.plug(g.device));
  replay(h, g);
  // The streamed message is evaluated only on failure, so front() is never called on an empty
  // list.
  EXPECT_TRUE(kxsim::violations(fremo_test::device_id).empty())
      << kxsim::violations(fremo_test::device_id).front();
  // Runs after the whole exchange and looks at model state that the replayed bytes alone do not
  // prove.
  if (GetParam().check) h.with(GetParam().check);
}

using model = kxsim::fremo::fremo_model;

INSTANTIATE_TEST_SUITE_P(
    files, golden_test,
    ::testing::Values(
        golden_case{"start.golden",
                    [](model& m) {
                      EXPECT_EQ(m.configuration().paper_code(), 1);
                      EXPECT_TRUE(m.configuration().color());
                      EXPECT_EQ(m.block().pixtype(), 2);
                      EXPECT_TRUE(m.block().duplex());
                      EXPECT_EQ(m.block().scannum(), 0xFFFF);
                      EXPECT_EQ(m.block().value("resolution_dst"), 200.0);
                      EXPECT_EQ(m.block().value("dogeardistabce"), 50);
                      // A start counted twice would show here even if every answer matched.
                      EXPECT_EQ(m.starts(), 1);
                    }},
        golden_case{"scan-one-page.golden",
                    [](model& m) {
                      // ASSERT leaves the lambda, so the last image is read only when exactly one
                      // was delivered.
                      ASSERT_EQ(m.delivered().size(), 1u);
                      // Starting values differ from the expected 1 and 0, so a marker that was not
                      // read cannot pass by chance.
                      int sheet = 0, side = -1;
                      EXPECT_TRUE(kxsim::fremo::read_page_marker(m.last_delivered_bytes(), sheet, side));
                      EXPECT_EQ(sheet, 1);
                      EXPECT_EQ(side, 0);
                      EXPECT_FALSE(m.scanning());
                    }},
        golden_case{"jam.golden",
                    [](model& m) {
                      EXPECT_EQ(m.delivered().size(), 1u);
                      EXPECT_FALSE(m.scanning());
                    }},
        golden_case{"firmware.golden",
                    [](model& m) {
                      // Compared as text so that a mismatch prints readably.
                      EXPECT_EQ(std::string(m.firmware_received().begin(), m.firmware_received().end()),
                                "FREMO-FW-IMAGE01");
                      EXPECT_EQ(m.firmware_pieces(), 1);
                    }},
        golden_case{"firmware-refused.golden", nullptr},
        golden_case{"firmware-state2.golden", nullptr},
        golden_case{"identity.golden", nullptr},
        golden_case{"device-files.golden",
                    [](model& m) { EXPECT_EQ(m.files().at("/home/linaro/dornell_sn"), "VSN-0042"); }}),
    [](const ::testing::TestParamInfo<golden_case>& i) {
      // Test names allow only letters, digits and underscores: "scan-one-page.golden" becomes
      // "scan_one_page". Names must also be unique, so two files may not differ only after the
      // first dot or in "-" against "_".
      std::string n = i.param.file;
      n = n.substr(0, n.find('.'));
      for (char& c : n)
        if (c == '-') c = '_';
      return n;
    });

}  // namespace

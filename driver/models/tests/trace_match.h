// Checks what a host really sent and read (the emulator's transfer trace)
// against a golden transcript, step by step.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "golden_transcript.h"
#include "sim.h"

namespace cindra_host_test {

// The cast keeps a top byte of 0x80 or more from shifting into the sign bit of an int. Bytes 10 02
// 00 00 give 528.
inline uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// Empty when the bulk transfers of the trace are the transcript's steps.
inline std::string match_trace(const kxsim::golden::transcript& t,
                               const std::vector<kxsim::trace_entry>& trace) {
  using kxsim::golden::step;
  std::vector<const kxsim::trace_entry*> bulk;
  for (const auto& e : trace)
    if (e.kind == kxsim::transfer_kind::bulk && e.result == 0) bulk.push_back(&e);
  // Values the device answered, by name: the first IN step naming one stores it, and later uses
  // must repeat it.
  std::map<std::string, uint32_t> vars;
  size_t at = 0;
  for (const step& s : t.steps) {
    const std::string where = "line " + std::to_string(s.line) + ": ";
    if (s.what == step::kind::data) {
      const uint32_t want = vars[s.count];
      uint32_t got = 0;
      // A data step may span several transfers: 1024 wanted bytes match 512 + 512, while 600 + 600
      // overshoots and fails below.
      while (got < want && at < bulk.size() && bulk[at]->endpoint == s.endpoint)
        got += uint32_t(bulk[at++]->transferred);
      if (got != want)
        return where + "read " + std::to_string(got) + " of " + std::to_string(want) + " bytes";
      continue;
    }
    if (at >= bulk.size()) return where + "the host stopped here";
    const kxsim::trace_entry& e = *bulk[at++];
    if (e.endpoint != s.endpoint) return where + "transfer on another endpoint";
    std::vector<uint8_t> want;
    size_t offset = 0;
    for (const auto& tok : s.tokens) {
      if (tok.variable.empty()) {
        want.insert(want.end(), tok.bytes.begin(), tok.bytes.end());
      } else if (s.what == step::kind::in && !vars.count(tok.variable)) {
        if (e.data.size() < offset + 4) return where + "answer too short";
        vars[tok.variable] = le32(e.data.data() + offset);
        // A first-seen value is copied from the answer, so it matches itself here and is only
        // tested by later uses.
        want.insert(want.end(), e.data.begin() + long(offset), e.data.begin() + long(offset) + 4);
      } else {
        const uint32_t v = vars[tok.variable];
        for (int i = 0; i < 4; ++i) want.push_back(uint8_t(v >> (8 * i)));
      }
      // Tokens lie back to back, so the length built so far is where the next one starts in the
      // answer.
      offset = want.size();
    }
    if (e.data != want) {
      std::string got;
      char hex[4];
      for (uint8_t b : e.data) snprintf(hex, sizeof hex, "%02x", b), got += hex;
      return where + "the host's transfer differs: " + got;
    }
  }
  if (at != bulk.size()) return "the host moved more than the transcript holds";
  return std::string();
}

// The transcript without its last `count` steps.
inline kxsim::golden::transcript without_tail(kxsim::golden::transcript t, size_t count) {
  // count must not exceed the number of steps, or the unsigned subtraction wraps to a huge size.
  // The caller's transcript is untouched, as t is a copy.
  t.steps.resize(t.steps.size() - count);
  return t;
}

}  // namespace cindra_host_test

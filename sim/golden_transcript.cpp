// Loading and replaying golden transcripts from the host's side.
#include "golden_transcript.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "usb_provider.h"

namespace kxsim::golden {

namespace {

// Turns transcript text into a list of steps and plays them against an opened device, stopping at
// the first failure with its line number. load reads a file and hands the text to parse, which
// uses parse_tokens for the bytes of out and in steps. replay then walks the steps in order and
// collects variables and data blobs in its result. That order matters: a variable has to be bound
// by an in step before an out step can send it or a data step can use it as a byte count.
bool fail(std::string* error, int line, const std::string& why) {
  if (error) *error = "line " + std::to_string(line) + ": " + why;
  return false;
}

// Returns -1 for anything but a hex digit, so callers can use the sign as the test. The cast is
// needed because tolower is undefined for negative char values.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = char(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Bytes of a step line after "EP:": hex groups, "$var" and "quoted text".
bool parse_tokens(const std::string& s, int line, std::vector<token>& out, std::string* error) {
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '$') {
      // The name runs to the first character that is not a letter, digit or underscore, so "$a$b"
      // gives two variables without a space between them.
      size_t j = i + 1;
      while (j < s.size() && is_name_char(s[j])) ++j;
      if (j == i + 1) return fail(error, line, "a variable needs a name");
      out.push_back({{}, s.substr(i + 1, j - i - 1)});
      i = j;
    } else if (c == '"') {
      // Text runs to the next quote and has no escapes. A '#' inside it is kept, since comments
      // are recognised only where a token could start.
      size_t j = s.find('"', i + 1);
      if (j == std::string::npos) return fail(error, line, "unterminated text");
      out.push_back({std::vector<uint8_t>(s.begin() + long(i) + 1, s.begin() + long(j)), {}});
      i = j + 1;
    } else {
      size_t j = i;
      while (j < s.size() && hex_digit(s[j]) >= 0) ++j;
      // A hex group must end at white space, '#' or the end of the line, so "12$x" is refused
      // while "12 $x" gives a byte and a variable.
      if (j == i || (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j])) && s[j] != '#'))
        return fail(error, line, "not a hex group: " + s.substr(i, 12));
      if ((j - i) % 2) return fail(error, line, "odd count of hex digits");
      token t;
      // Two digits make one byte, high half first: "4b" gives 4 * 16 + 11 = 75. The even count
      // checked above keeps k + 1 inside the group.
      for (size_t k = i; k < j; k += 2) t.bytes.push_back(uint8_t(hex_digit(s[k]) * 16 + hex_digit(s[k + 1])));
      out.push_back(std::move(t));
      i = j;
    }
  }
  return true;
}

// The lowest byte comes first: 78 56 34 12 gives 0x12345678. The caller must provide four readable
// bytes.
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::string hex(const std::vector<uint8_t>& b, size_t limit = 64) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < b.size() && i < limit; ++i) {
    if (i) s += ' ';
    s += digits[b[i] >> 4];
    s += digits[b[i] & 15];
  }
  if (b.size() > limit) s += " ...";
  return s;
}

}  // namespace

// Clears the transcript first. On failure it still holds the steps read before the bad line, so
// use it only when the result is true.
bool parse(const std::string& text, transcript& out, std::string* error) {
  out = transcript{};
  std::istringstream in(text);
  std::string raw;
  int line = 0;
  while (std::getline(in, raw)) {
    // Counted before blank and comment lines are skipped, so messages match the numbers an editor
    // shows.
    ++line;
    size_t start = raw.find_first_not_of(" \t\r");
    if (start == std::string::npos || raw[start] == '#') continue;
    std::string l = raw.substr(start);
    while (!l.empty() && (l.back() == '\r' || l.back() == ' ')) l.pop_back();
    if (l.rfind("title:", 0) == 0) {
      size_t from = l.find_first_not_of(' ', 6);
      out.title = from == std::string::npos ? std::string() : l.substr(from);
      continue;
    }
    if (l.rfind("device:", 0) == 0) {
      try {
        out.device = nlohmann::json::parse(l.substr(7));
      } catch (const nlohmann::json::exception& e) {
        return fail(error, line, std::string("device entry: ") + e.what());
      }
      if (!out.device.is_object()) return fail(error, line, "device entry is not an object");
      continue;
    }
    // Only the first colon splits the line, so quoted text after it may contain colons.
    size_t colon = l.find(':');
    if (colon == std::string::npos) return fail(error, line, "no ':' after the endpoint");
    std::istringstream head(l.substr(0, colon));
    std::string verb, ep;
    head >> verb >> ep;
    step s;
    s.line = line;
    if (verb == "out") s.what = step::kind::out;
    else if (verb == "in") s.what = step::kind::in;
    else if (verb == "data") s.what = step::kind::data;
    else return fail(error, line, "unknown step " + verb);
    unsigned long endpoint = 0;
    try {
      // The endpoint is hex without needing a prefix: "86" is 0x86. A missing one leaves ep empty,
      // which makes stoul throw and ends up as a bad endpoint.
      endpoint = std::stoul(ep, nullptr, 16);
    } catch (const std::exception&) {
      return fail(error, line, "bad endpoint " + ep);
    }
    // Bit 7 marks an IN endpoint, so it must be set for in and data and clear for out: "out 05"
    // passes, "out 86" and "in 05" do not.
    if (endpoint > 0xFF || ((endpoint & 0x80) != 0) != (s.what != step::kind::out))
      return fail(error, line, "endpoint direction does not fit the step");
    s.endpoint = uint8_t(endpoint);
    std::string rest = l.substr(colon + 1);
    if (s.what == step::kind::data) {
      std::istringstream words(rest);
      std::string count, as, name;
      words >> count >> as >> name;
      // The size check refuses a lone "$", which would leave the count without a variable name.
      if (count.size() < 2 || count[0] != '$' || as != "as" || name.empty())
        return fail(error, line, "data needs '$count as name'");
      s.count = count.substr(1);
      s.name = name;
    } else {
      if (!parse_tokens(rest, line, s.tokens, error)) return false;
      if (s.tokens.empty()) return fail(error, line, "a step without bytes");
    }
    out.steps.push_back(std::move(s));
  }
  return true;
}

bool load(const std::string& path, transcript& out, std::string* error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  std::stringstream ss;
  ss << f.rdbuf();
  return parse(ss.str(), out, error);
}

replay_result replay(const transcript& t, usbscan::device_handle& device, unsigned timeout_ms) {
  replay_result r;
  // Returns a copy of the result, so values and blobs gathered before the failure stay available
  // to the caller.
  auto mismatch = [&](int line, const std::string& why) {
    r.ok = false;
    r.failure = "line " + std::to_string(line) + ": " + why;
    return r;
  };
  for (const step& s : t.steps) {
    if (s.what == step::kind::out) {
      std::vector<uint8_t> bytes;
      for (const token& tk : s.tokens) {
        if (tk.variable.empty()) {
          bytes.insert(bytes.end(), tk.bytes.begin(), tk.bytes.end());
          continue;
        }
        auto it = r.values.find(tk.variable);
        if (it == r.values.end()) return mismatch(s.line, "$" + tk.variable + " is not bound yet");
        // Sends the variable low byte first, the reverse of le32, so a value read from the device
        // goes back as the same four bytes.
        for (int k = 0; k < 4; ++k) bytes.push_back(uint8_t(it->second >> (8 * k)));
      }
      int moved = 0;
      int rc = device.bulk(s.endpoint, bytes.data(), int(bytes.size()), &moved, timeout_ms);
      if (rc != 0 || moved != int(bytes.size()))
        return mismatch(s.line, "write failed (" + std::to_string(rc) + ", " + std::to_string(moved) +
                                    " of " + std::to_string(bytes.size()) + " bytes)");
    } else if (s.what == step::kind::in) {
      // The read size follows from the tokens, with four bytes for each variable: two literal
      // bytes and one variable ask for 6.
      size_t size = 0;
      for (const token& tk : s.tokens) size += tk.variable.empty() ? tk.bytes.size() : 4;
      std::vector<uint8_t> got(size);
      int moved = 0;
      int rc = device.bulk(s.endpoint, got.data(), int(size), &moved, timeout_ms);
      // Cut to what arrived, so the failure message does not show the zero filler as device data.
      got.resize(size_t(moved));
      if (rc != 0 || moved != int(size))
        return mismatch(s.line, "read " + std::to_string(moved) + " of " + std::to_string(size) +
                                    " bytes (" + std::to_string(rc) + "): " + hex(got));
      size_t at = 0;
      for (const token& tk : s.tokens) {
        if (tk.variable.empty()) {
          if (!std::equal(tk.bytes.begin(), tk.bytes.end(), got.begin() + long(at)))
            return mismatch(s.line, "device answered " + hex(got));
          at += tk.bytes.size();
          continue;
        }
        // Four bytes are there because the full size was checked above and each variable counted
        // as four.
        uint32_t v = le32(&got[at]);
        auto it = r.values.find(tk.variable);
        // The first sighting binds the variable and later ones must agree, even within the same
        // step.
        if (it == r.values.end()) r.values[tk.variable] = v;
        else if (it->second != v)
          return mismatch(s.line, "$" + tk.variable + " was " + std::to_string(it->second) + ", now " +
                                      std::to_string(v) + ": " + hex(got));
        at += 4;
      }
    } else {
      auto it = r.values.find(s.count);
      if (it == r.values.end()) return mismatch(s.line, "$" + s.count + " is not bound yet");
      // A count of 0 skips the loop and stores an empty blob.
      std::vector<uint8_t> blob(it->second);
      size_t at = 0;
      // A short packet ends a transfer: keep reading until the count is in.
      while (at < blob.size()) {
        int moved = 0;
        int rc = device.bulk(s.endpoint, blob.data() + at, int(blob.size() - at), &moved, timeout_ms);
        // A read that succeeds with no bytes also stops here, as it would otherwise repeat without
        // end.
        if (rc != 0 || moved <= 0)
          return mismatch(s.line, "data read stopped at " + std::to_string(at) + " of " +
                                      std::to_string(blob.size()) + " (" + std::to_string(rc) + ")");
        // With a count of 1000 and packets of 512 and 488 bytes, at goes from 0 to 512 to 1000.
        at += size_t(moved);
      }
      r.blobs[s.name] = std::move(blob);
    }
  }
  return r;
}

}  // namespace kxsim::golden

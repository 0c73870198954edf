/*
 * Turns the text of an exchange file into a device JSON object and a list of steps. parse goes
 * line by line: split cuts a line into words, the fields before ":" become numbers, and add_bytes
 * turns the words after it into pattern tokens. An indented line adds tokens to the latest step. A
 * failing helper leaves its reason in a string, which parse reports with the line number; steps
 * read before the failure stay in the result.
 */
#include "golden_file.h"

#include <sstream>

namespace golden {

namespace {

// Splits a line into tokens; a quoted text is one token, "#" outside quotes
// starts a comment.
bool split(const std::string& line, std::vector<std::string>& out, std::string& why) {
  out.clear();
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      size_t end = line.find('"', i + 1);
      if (end == std::string::npos) {
        why = "unterminated text";
        return false;
      }
      // Both quotes stay on the token, so add_bytes can tell the text "jpeg" from the bare word
      // jpeg.
      out.push_back(line.substr(i, end - i + 1));
      i = end + 1;
    } else {
      // A quote does not end a bare word: 41"x" is one word, while "x"41 gives two.
      size_t end = line.find_first_of(" \t\r#", i);
      if (end == std::string::npos) end = line.size();
      out.push_back(line.substr(i, end - i));
      i = end;
    }
  }
  return true;
}

// Base 0 reads 0x10 as 16 and 010 as 8. "12x" fails because only two of its three characters are
// used; an empty or out-of-range text makes stol throw.
bool number(const std::string& t, long& v) {
  try {
    size_t used = 0;
    v = std::stol(t, &used, 0);
    return used == t.size();
  } catch (const std::exception&) {
    return false;
  }
}

// The digits are checked first, so stoul cannot throw here and forms it would accept, such as
// "+1", are refused.
bool hex_byte(const std::string& t, uint8_t& b) {
  if (t.size() != 2 || !isxdigit(static_cast<unsigned char>(t[0])) ||
      !isxdigit(static_cast<unsigned char>(t[1])))
    return false;
  b = uint8_t(std::stoul(t, nullptr, 16));
  return true;
}

bool add_bytes(const std::vector<std::string>& words, size_t from, step& s, std::string& why) {
  for (size_t k = from; k < words.size(); ++k) {
    const std::string& w = words[k];
    token t;
    if (w.front() == '"') {
      for (size_t j = 1; j + 1 < w.size(); ++j) s.bytes.push_back({token::byte, uint8_t(w[j]), {}});
      continue;
    }
    if (w == "jpeg" || w == "timeout") {
      t.kind = w == "jpeg" ? token::jpeg : token::timeout;
      s.bytes.push_back(t);
      continue;
    }
    if (w.front() == '$') {
      // The direction gives $name its meaning, so s.host_to_device must be set before this runs.
      t.kind = s.host_to_device ? token::value : token::capture;
      t.name = w.substr(1);
      s.bytes.push_back(t);
      continue;
    }
    std::string unit = w;
    long repeat = 1;
    size_t star = w.find('*');
    if (star != std::string::npos) {
      unit = w.substr(0, star);
      if (!number(w.substr(star + 1), repeat) || repeat < 1) {
        why = "bad repeat in " + w;
        return false;
      }
    }
    if (unit == "??") {
      t.kind = token::any;
    } else if (!hex_byte(unit, t.b)) {
      why = "not a byte: " + w;
      return false;
    }
    for (long r = 0; r < repeat; ++r) s.bytes.push_back(t);
  }
  return true;
}

}  // namespace

bool parse(const std::string& text, file& out, std::string* error) {
  std::istringstream in(text);
  std::string line, why;
  int number_of_line = 0;
  auto fail = [&](const std::string& w) {
    if (error) *error = "line " + std::to_string(number_of_line) + ": " + w;
    return false;
  };
  std::vector<std::string> words;
  while (std::getline(in, line)) {
    ++number_of_line;
    if (!split(line, words, why)) return fail(why);
    if (words.empty()) continue;
    // Tests the raw line, since split drops the leading blanks. Blank and comment-only lines are
    // already gone, so an indented comment needs no step before it.
    if (line[0] == ' ' || line[0] == '\t') {
      if (out.steps.empty()) return fail("continuation without a step");
      if (!add_bytes(words, 0, out.steps.back(), why)) return fail(why);
      continue;
    }
    if (words[0] == "device") {
      const size_t at = line.find('{');
      if (at == std::string::npos) return fail("device line without JSON");
      // Uses the raw line because split would cut the JSON apart. With exceptions off, bad JSON,
      // or a comment after the object, gives a discarded value that the next check refuses.
      out.device = nlohmann::json::parse(line.substr(at), nullptr, false);
      if (!out.device.is_object()) return fail("device line: not a JSON object");
      continue;
    }
    step s;
    s.line = number_of_line;
    if (words[0] != ">" && words[0] != "<") return fail("a step starts with > or <");
    s.host_to_device = words[0] == ">";
    if (words.size() < 2) return fail("step without a kind");
    size_t colon = 0;
    while (colon < words.size() && words[colon] != ":") ++colon;
    if (colon == words.size()) return fail("step without ':'");
    std::vector<long> fields;
    for (size_t k = 2; k < colon; ++k) {
      long v = 0;
      // Only the last field of an IN step, the length, may be a capture. The 0 keeps the field
      // count right for the checks below.
      if (words[k].front() == '$' && !s.host_to_device && k + 1 == colon) {
        s.length_name = words[k].substr(1);
        fields.push_back(0);
      } else if (!number(words[k], v)) {
        return fail("not a number: " + words[k]);
      } else {
        fields.push_back(v);
      }
    }
    const size_t in_extra = s.host_to_device ? 0 : 1;
    if (words[1] == "ctl") {
      s.kind = step::control;
      if (fields.size() != 4 + in_extra) return fail("ctl takes type, request, value, index (and length for IN)");
      s.request_type = uint8_t(fields[0]);
      s.request = uint8_t(fields[1]);
      s.value = uint16_t(fields[2]);
      s.index = uint16_t(fields[3]);
      if (in_extra) s.length = int(fields[4]);
      // Bit 7 set means device to host, so 0xC0 on a ">" line is refused.
      if (((s.request_type & 0x80) != 0) == s.host_to_device) return fail("direction differs from bmRequestType");
    } else if (words[1] == "bulk" || words[1] == "int") {
      s.kind = words[1] == "bulk" ? step::bulk : step::interrupt;
      if (fields.size() != 1 + in_extra) return fail("bulk/int take the endpoint (and length for IN)");
      s.endpoint = uint8_t(fields[0]);
      if (in_extra) s.length = int(fields[1]);
      if (((s.endpoint & 0x80) != 0) == s.host_to_device) return fail("direction differs from the endpoint");
    } else {
      return fail("unknown kind " + words[1]);
    }
    if (!add_bytes(words, colon + 1, s, why)) return fail(why);
    out.steps.push_back(std::move(s));
  }
  // Checked at the end, so the device line may stand anywhere in the text.
  if (!out.device.is_object()) return fail("no device line");
  return true;
}

}  // namespace golden

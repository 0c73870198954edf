// Recognises the time prefix of log lines, "YYYY-MM-DD hh:mm:ss--->".
#pragma once

#include <cctype>
#include <string>

inline bool is_time_stamp_at(const std::string& text, size_t at) {
  static const char pattern[] = "dddd-dd-dd dd:dd:dd--->";
  if (at > text.size() || text.size() - at < sizeof(pattern) - 1) return false;
  for (size_t i = 0; i + 1 < sizeof(pattern); ++i) {
    const char c = text[at + i];
    if (pattern[i] == 'd' ? !isdigit(static_cast<unsigned char>(c)) : c != pattern[i]) return false;
  }
  return true;
}

// The text with every time prefix replaced by "TIME--->".
inline std::string mask_time(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (is_time_stamp_at(text, i)) {
      out += "TIME--->";
      i += 23;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// The Base64 codec that wraps scheme files. Decoding is lenient on purpose:
// it never fails, so a damaged file still yields bytes for the JSON parser to judge.
#pragma once

#include <cstddef>
#include <string>

namespace gb {

class base64 {
 public:
  base64();

  std::string encode(const void* bytes, size_t length, bool pad = true) const;
  // Carriage returns and line feeds are skipped, the first "=" ends the input,
  // characters outside the alphabet count as 0.
  std::string decode(const char* text, size_t length) const;

  std::string encode(const std::string& bytes, bool pad = true) const {
    return encode(bytes.data(), bytes.size(), pad);
  }
  std::string decode(const std::string& text) const { return decode(text.data(), text.size()); }

 private:
  unsigned char table_[128];
  const char* alphabet_;
};

}  // namespace gb

// The driver's base64 decoder, with a settable alphabet. Its rules are its
// own (a single trailing character still gives a byte), so it is kept apart
// from the base library's codec.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class base64 {
 public:
  base64();

  // Takes a 64-character alphabet; false for one with a repeated (or
  // unusable) character, which leaves the codec unchanged.
  bool set_alphabet(const char* alphabet);
  std::string decode(const char* text, size_t length) const;

 private:
  uint8_t table_[128];
  char alphabet_[65];
  char padding_;
};

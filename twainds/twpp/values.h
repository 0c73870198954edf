// Item value types of capability containers: Bool, Fix32 and Str255.
#pragma once

#include <cstring>
#include <string>

#include <twain/twain_types.h>

namespace Twpp {

#pragma pack(push, 2)

class Bool {
 public:
  Bool(bool value = false) : m_value(value ? 1 : 0) {}
  static Bool fromRaw(TW_BOOL raw) {
    Bool b;
    b.m_value = raw;
    return b;
  }
  TW_BOOL raw() const { return m_value; }
  operator bool() const { return m_value != 0; }

 private:
  TW_BOOL m_value;
};

class Fix32 {
 public:
  Fix32() : m_whole(0), m_frac(0) {}
  Fix32(TW_INT16 whole, TW_UINT16 frac) : m_whole(whole), m_frac(frac) {}
  // Nearest multiple of 1/65536, halves away from zero; beyond the 16-bit
  // whole part the value is {-32768, 0}.
  explicit Fix32(float value);
  explicit operator float() const { return static_cast<float>(m_frac) * (1.0f / 65536.0f) + m_whole; }
  TW_INT16 whole() const { return m_whole; }
  TW_UINT16 frac() const { return m_frac; }
  bool operator==(const Fix32& o) const { return m_whole == o.m_whole && m_frac == o.m_frac; }

 private:
  TW_INT16 m_whole;
  TW_UINT16 m_frac;
};

// A TW_STR255 item: at most 255 bytes of text, byte 255 always NUL.
class Str255 {
 public:
  Str255() { memset(m_data, 0, sizeof(m_data)); }
  explicit Str255(const char* text);
  static Str255 fromRaw(const void* bytes);  // 256 bytes; the last is forced to NUL
  const char* data() const { return m_data; }
  size_t size() const { return strnlen(m_data, 255); }
  std::string str() const { return std::string(m_data, size()); }

 private:
  char m_data[256];
};

#pragma pack(pop)

static_assert(sizeof(Bool) == 2 && sizeof(Fix32) == 4 && sizeof(Str255) == 256);

}  // namespace Twpp

// Fix32 rounding and Str255 construction.
#include "values.h"

#include <cmath>

#include "text.h"

namespace Twpp {

Fix32::Fix32(float value) {
  const float scaled = value * 65536.0f;
  const float rounded = value >= 0 ? scaled + 0.5f : scaled - 0.5f;
  // Out of range (and NaN): the whole part's lowest value.
  if (!(rounded > -2147483648.0f && rounded < 2147483648.0f)) {
    m_whole = -32768;
    m_frac = 0;
    return;
  }
  const int32_t n = static_cast<int32_t>(rounded);
  m_whole = static_cast<TW_INT16>(n >> 16);
  m_frac = static_cast<TW_UINT16>(n & 0xFFFF);
}

Str255::Str255(const char* text) {
  memset(m_data, 0, sizeof(m_data));
  const std::string cut = cutText(text ? text : "", 255);
  memcpy(m_data, cut.data(), cut.size());
}

Str255 Str255::fromRaw(const void* bytes) {
  Str255 s;
  memcpy(s.m_data, bytes, 255);
  return s;
}

}  // namespace Twpp

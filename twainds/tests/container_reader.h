// Reads a capability container by the standard's byte offsets alone, apart
// from the source's own container code, so that a shared mistake shows.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <twain/twain_types.h>

#include "handle_memory.h"

namespace ds_test {

// Copies the packed bytes of a capability container into plain numbers and strings that a test can
// compare. read_container takes the layout from ConType and the item type from the first two
// bytes, then walks fixed offsets, with item_at decoding one number and item_size giving the
// distance between list items. Numbers land in items and strings in texts, while a range fills its
// five doubles and leaves both lists empty. A handle that locks to null gives back the container
// type and nothing else.
struct container {
  uint16_t type = 0;       // TWON_*
  uint16_t item_type = 0;  // TWTY_*
  std::vector<double> items;  // numbers (Fix32 as their value, Bool as 0/1)
  std::vector<std::string> texts;
  uint32_t current = 0, def = 0;  // enumeration indexes
  double min = 0, max = 0, step = 0, range_default = 0, range_current = 0;
};

inline double item_at(const uint8_t* p, uint16_t type) {
  switch (type) {
    case 0: return static_cast<int8_t>(p[0]);
    case 1: { int16_t v; memcpy(&v, p, 2); return v; }
    case 2: { int32_t v; memcpy(&v, p, 4); return v; }
    case 3: return p[0];
    case 4: case 6: { uint16_t v; memcpy(&v, p, 2); return v; }
    case 5: { uint32_t v; memcpy(&v, p, 4); return v; }
    // The whole part is signed and the fraction is added to it, so -1.5 is stored as whole -2 with
    // fraction 32768: -2 + 32768 / 65536 = -1.5.
    case 7: { int16_t w; uint16_t f; memcpy(&w, p, 2); memcpy(&f, p + 2, 2); return w + f / 65536.0; }
    default: return 0;
  }
}

inline size_t item_size(uint16_t type) {
  const size_t sizes[] = {1, 2, 4, 1, 2, 4, 2, 4, 16, 34, 66, 130, 256};
  return type < 13 ? sizes[type] : 0;
}

inline container read_container(const Twpp::TW_CAPABILITY& cap) {
  container c;
  c.type = cap.ConType;
  const auto* p = static_cast<const uint8_t*>(locked(cap.hContainer));
  if (!p) return c;
  memcpy(&c.item_type, p, 2);
  const bool text = c.item_type >= 9 && c.item_type <= 12;
  // strnlen stops at the item's width, so a text that fills its field without a terminator does
  // not run into the next item.
  auto take = [&](const uint8_t* at) {
    if (text)
      c.texts.emplace_back(reinterpret_cast<const char*>(at), strnlen(reinterpret_cast<const char*>(at), item_size(c.item_type)));
    else
      c.items.push_back(item_at(at, c.item_type));
  };
  uint32_t n = 0;
  switch (c.type) {
    case Twpp::TWON_ONEVALUE:
      // Items narrower than 32 bits are widened into the 32-bit Item.
      if (c.item_type == 1) { int32_t v; memcpy(&v, p + 2, 4); c.items.push_back(v); }
      else if (text || c.item_type == 7) take(p + 2);
      else if (c.item_type == 2) { int32_t v; memcpy(&v, p + 2, 4); c.items.push_back(v); }
      else { uint32_t v; memcpy(&v, p + 2, 4); c.items.push_back(v); }
      break;
    case Twpp::TWON_ENUMERATION:
      memcpy(&n, p + 2, 4);
      memcpy(&c.current, p + 6, 4);
      memcpy(&c.def, p + 10, 4);
      // Items are packed at their own width after the 14-byte header: 16-bit ones sit at offsets
      // 14, 16 and 18.
      for (uint32_t i = 0; i < n; ++i) take(p + 14 + i * item_size(c.item_type));
      break;
    case Twpp::TWON_ARRAY:
      memcpy(&n, p + 2, 4);
      for (uint32_t i = 0; i < n; ++i) take(p + 6 + i * item_size(c.item_type));
      break;
    case Twpp::TWON_RANGE:
      // Range fields take four bytes whatever the item type, and the default at 14 comes before
      // the current value at 18.
      c.min = item_at(p + 2, c.item_type);
      c.max = item_at(p + 6, c.item_type);
      c.step = item_at(p + 10, c.item_type);
      c.range_default = item_at(p + 14, c.item_type);
      c.range_current = item_at(p + 18, c.item_type);
      break;
  }
  return c;
}

}  // namespace ds_test

// The 1312-byte custom tone record of the device information custom-gamma
// (fixed id 0x885A): a 32-byte head and five 256-entry tone tables, in the
// layout the driver and the scheme files use.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct custom_tone_record {
  // Bits 8..11 the preset box index, 12..15 the channel box index; bits
  // 0..7 belong to others and stay as they are.
  uint32_t word;
  // Point counts, 0..4 each, in record order: gray, RGB, red, green, blue.
  uint8_t counts[5];
  uint8_t unused[3];
  // Input levels of up to four points per curve, in the same order.
  uint8_t x[5][4];
  uint8_t tables[5][256];
};
#pragma pack(pop)
static_assert(sizeof(custom_tone_record) == 1312, "the custom tone record is 1312 bytes");
static_assert(offsetof(custom_tone_record, tables) == 32, "the tables follow a 32-byte head");

enum custom_tone_curve { tone_gray = 0, tone_rgb = 1, tone_red = 2, tone_green = 3, tone_blue = 4 };

// The driver's initial record: a zero head and five identity tables.
inline custom_tone_record initial_tone_record() {
  custom_tone_record record{};
  for (auto& table : record.tables)
    for (int k = 0; k < 256; ++k) table[k] = static_cast<uint8_t>(k);
  return record;
}

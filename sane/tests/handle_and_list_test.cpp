/*
 * Checks two helpers that need no device: the reversible mapping between driver pointers and
 * frontend handles, and the builder of the null-terminated device array. The handle test feeds
 * made-up integers as pointers and only compares them, so nothing is read through them. The list
 * tests go from scanner_info records to the built array, read the texts back, and release the
 * result with a single free.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "device_list.h"
#include "sane_handle.h"

namespace {

TEST(SaneHandle, FoldKeepsTheUpperHalfAndIsItsOwnInverse) {
  const uintptr_t values[] = {0x1, 0x7f12345678ull, 0x0000555512345678ull, 0xffffffff00000000ull,
                              0x00007fffdeadbeefull};
  for (uintptr_t v : values) {
    auto* driver = reinterpret_cast<kx_scanner*>(v);
    const auto folded = reinterpret_cast<uintptr_t>(to_sane_handle(driver));
    EXPECT_EQ(folded >> 32, v >> 32);
    // For 0x0000555512345678 the upper half 0x5555 is XORed into the lower one, giving
    // 0x000055551234032d. The upper half stays as it was, so the same XOR undoes it.
    EXPECT_EQ(folded & 0xffffffffu, (v ^ (v >> 32)) & 0xffffffffu);
    EXPECT_EQ(to_driver_handle(to_sane_handle(driver)), driver);
  }
  // A value below 4 GiB, such as 0x1, folds to itself, so this one with a non-zero upper half
  // shows that the handle really differs.
  EXPECT_NE(reinterpret_cast<uintptr_t>(to_sane_handle(reinterpret_cast<kx_scanner*>(0x0000555512345678ull))),
            0x0000555512345678ull);
}

TEST(DeviceList, OneBlockWithRecordsTextsAndTerminator) {
  scanner_info devices[2]{};
  strcpy(devices[0].name, "Dornell DS-500");
  strcpy(devices[0].vendor, "Dornell");
  strcpy(devices[0].model, "501");
  strcpy(devices[0].type, "DS-500");
  strcpy(devices[1].name, "Dornell DS-500 - 2");
  strcpy(devices[1].vendor, "Dornell");
  strcpy(devices[1].model, "501");
  strcpy(devices[1].type, "DS-500");
  const SANE_Device** list = build_device_list(devices, 2);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list[0], nullptr);
  ASSERT_NE(list[1], nullptr);
  EXPECT_EQ(list[2], nullptr);
  EXPECT_STREQ(list[1]->name, "Dornell DS-500 - 2");
  EXPECT_STREQ(list[0]->vendor, "Dornell");
  EXPECT_STREQ(list[0]->model, "501");
  EXPECT_STREQ(list[0]->type, "DS-500");
  // Records and texts lie inside the one block, texts 4-byte aligned.
  const char* begin = reinterpret_cast<const char*>(list);
  for (int i = 0; i < 2; ++i) {
    EXPECT_GT(reinterpret_cast<const char*>(list[i]), begin);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(list[i]->name) % 4, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(list[i]->type) % 4, 0u);
  }
  free(list);

  // With no devices the result is still an allocated array holding just the terminator, and the
  // caller still has to free it.
  const SANE_Device** none = build_device_list(nullptr, 0);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none[0], nullptr);
  free(none);
}

TEST(DeviceList, UnterminatedTextsAreCut) {
  scanner_info device{};
  // The field is filled to its last byte, leaving no zero to stop a copy at the field's end.
  memset(device.name, 'x', sizeof(device.name));
  const SANE_Device** list = build_device_list(&device, 1);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(strlen(list[0]->name), sizeof(device.name) - 1);
  free(list);
}

}  // namespace

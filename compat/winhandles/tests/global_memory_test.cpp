/*
 * Checks the global memory calls through their results alone: zeroed data, a nested lock count,
 * and refusal of blocks that lack the header's magic.
 */
#include <winhandles/global_memory.h>

#include <gtest/gtest.h>

#include <cstdlib>

TEST(GlobalMemory, ZeroInitLockCountAndSize) {
  HGLOBAL h = GlobalAlloc(GHND, 100);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 100u);
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0) << i;
  EXPECT_EQ(GlobalLock(h), p);
  EXPECT_NE(GlobalUnlock(h), 0);  // still locked once
  EXPECT_EQ(GlobalUnlock(h), 0);
  EXPECT_EQ(GlobalUnlock(h), 0);  // not locked: stays at zero
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, ForeignBlockIsRefused) {
  // The zeroed first word differs from the magic, so every call refuses the block and it stays
  // ours to free.
  void* foreign = std::calloc(1, 64);
  HGLOBAL h = foreign;
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalSize(h), 0u);
  EXPECT_EQ(GlobalFree(h), h);
  std::free(foreign);
  EXPECT_EQ(GlobalLock(nullptr), nullptr);
  EXPECT_EQ(GlobalSize(nullptr), 0u);
}

TEST(GlobalMemory, ImpossibleSizeGivesNull) {
  // Adding the 16-byte header would wrap this size round to 11, so it must be refused before
  // allocating.
  EXPECT_EQ(GlobalAlloc(GMEM_FIXED, SIZE_MAX - 4), nullptr);
}

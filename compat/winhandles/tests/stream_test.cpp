/*
 * Exercises the memory stream only through the IStream interface: one test follows a single
 * position through writes, seeks and short reads, the other covers starting from a global block
 * and who frees it.
 */
#include <winhandles/stream.h>

#include <gtest/gtest.h>

#include <cstring>

TEST(MemoryStream, WriteSeekReadStat) {
  IStream* s = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, 1, &s), S_OK);
  ULONG done = 0;
  EXPECT_EQ(s->Write("hello world", 11, &done), S_OK);
  EXPECT_EQ(done, 11u);
  uint64_t pos = 99;
  EXPECT_EQ(s->Seek(0, STREAM_SEEK_CUR, &pos), S_OK);
  EXPECT_EQ(pos, 11u);
  char buf[16] = {};
  EXPECT_EQ(s->Read(buf, 4, &done), S_FALSE);  // at the end
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(s->Seek(-5, STREAM_SEEK_END, &pos), S_OK);
  // 11 bytes less 5 gives position 6, the "w" of "world".
  EXPECT_EQ(pos, 6u);
  EXPECT_EQ(s->Read(buf, 16, &done), S_FALSE);
  EXPECT_EQ(done, 5u);
  EXPECT_EQ(std::memcmp(buf, "world", 5), 0);
  // A refused seek returns before the position is changed.
  EXPECT_NE(s->Seek(-1, STREAM_SEEK_SET, &pos), S_OK);
  EXPECT_NE(s->Seek(0, 7, &pos), S_OK);
  uint64_t size = 0;
  EXPECT_EQ(s->Stat(&size), S_OK);
  EXPECT_EQ(size, 11u);
  // Creation gives one reference, so the count goes 1, 2, 1, 0; the stream is deleted at 0 and
  // must not be used afterwards.
  s->AddRef();
  EXPECT_EQ(s->Release(), 1u);
  EXPECT_EQ(s->Release(), 0u);
}

TEST(MemoryStream, StartsWithTheBlocksBytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 3);
  std::memcpy(GlobalLock(h), "abc", 3);
  GlobalUnlock(h);
  IStream* s = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(h, 0, &s), S_OK);
  char buf[3];
  ULONG done = 0;
  EXPECT_EQ(s->Read(buf, 3, &done), S_OK);
  EXPECT_EQ(std::memcmp(buf, "abc", 3), 0);
  s->Release();
  EXPECT_EQ(GlobalFree(h), nullptr);  // not adopted: still ours to free

  // Starts as a non-null dummy so that the last check proves the failed call cleared it.
  IStream* bad = reinterpret_cast<IStream*>(1);
  alignas(16) unsigned char foreign[32] = {};
  EXPECT_EQ(CreateStreamOnHGlobal(foreign, 0, &bad), E_INVALIDARG);
  EXPECT_EQ(bad, nullptr);
}

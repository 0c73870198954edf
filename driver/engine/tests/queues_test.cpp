// The two image queues and the image-id counter.
#include "engine/final_image_queue.h"
#include "engine/image_id.h"
#include "engine/raw_image_queue.h"

#include "kx_scanner.h"

#include <gtest/gtest.h>

#include <numeric>
#include <thread>

namespace {

// Values wrap at 256. A cut at byte 1000 falls on value 232 rather than 0, so swapped or repeated
// pieces do not compare equal to the source.
std::vector<uint8_t> ramp(size_t n) {
  std::vector<uint8_t> v(n);
  std::iota(v.begin(), v.end(), 0);
  return v;
}

// Describes a gray page of a single row, so width, line length and total size are all the same
// number and a test only has to choose the size.
final_image_queue::header page_header(uint32_t bytes, uint32_t id) {
  final_image_queue::header h;
  h.width = static_cast<int>(bytes);
  h.height = 1;
  h.bits = 8;
  h.channels = 1;
  h.line_bytes = static_cast<int>(bytes);
  h.bytes = bytes;
  h.id = id;
  return h;
}

TEST(FinalImageQueue, ReadsInPiecesAndKeepsTheRestForTheNextCall) {
  final_image_queue q;
  const auto bytes = ramp(2500);
  ASSERT_TRUE(q.put(page_header(2500, 7), bytes.data(), "", 1));
  ASSERT_TRUE(q.put(page_header(10, 8), bytes.data(), "", 2));
  EXPECT_EQ(q.bytes(), 2510u);

  std::vector<uint8_t> got;
  // 2500 bytes leave through a 1000-byte buffer as 1000, 1000 and 500. The third call must stop at
  // the end of the page instead of filling up with the 10 bytes of the page behind it.
  for (uint32_t expect : {1000u, 1000u, 500u}) {
    uint8_t buf[1000];
    uint32_t len = sizeof(buf);
    // Starts as true so that the first two pieces fail the check if fetch leaves the flag
    // untouched.
    bool finished = true;
    ASSERT_EQ(q.fetch(buf, &len, &finished), SCANNER_ERR_OK);
    EXPECT_EQ(len, expect);
    EXPECT_EQ(finished, expect == 500u);
    got.insert(got.end(), buf, buf + len);
  }
  EXPECT_EQ(got, bytes);
  EXPECT_EQ(q.size(), 1u);
  EXPECT_EQ(q.bytes(), 10u);
  final_image_queue::header h;
  ASSERT_TRUE(q.front(&h));
  EXPECT_EQ(h.id, 8u);
}

TEST(FinalImageQueue, EmptyQueueReportsFinishedWithNothing) {
  final_image_queue q;
  uint8_t buf[4];
  uint32_t len = 4;
  bool finished = false;
  EXPECT_EQ(q.fetch(buf, &len, &finished), SCANNER_ERR_OK);
  EXPECT_EQ(len, 0u);
  EXPECT_TRUE(finished);
}

void* no_memory(size_t, size_t) { return nullptr; }

TEST(FinalImageQueue, FallsBackToAFileWhenMemoryFailsAndRefusesWithoutOne) {
  const std::string folder = std::string(getenv("KX_TEST_ROOT") ? getenv("KX_TEST_ROOT") : "/tmp");
  const auto bytes = ramp(3000);
  final_image_queue q;
  // The allocator is set for the class, not for this queue. It is put back before the first
  // ASSERT, because a failing ASSERT leaves the function and later tests would keep the failing
  // allocator.
  tiny_buffer::set_allocator(no_memory);
  const bool in_file = q.put(page_header(3000, 1), bytes.data(), folder, 5);
  const bool nowhere = q.put(page_header(3000, 2), bytes.data(), "", 6);
  tiny_buffer::set_allocator(nullptr);
  ASSERT_TRUE(in_file);
  EXPECT_FALSE(nowhere);
  EXPECT_EQ(q.size(), 1u);

  std::vector<uint8_t> got(3000);
  uint32_t len = 3000;
  bool finished = false;
  ASSERT_EQ(q.fetch(got.data(), &len, &finished), SCANNER_ERR_OK);
  EXPECT_TRUE(finished);
  EXPECT_EQ(got, bytes);
}

TEST(RawImageQueue, KeepsOrderAndBytesAndRefusesAfterRelease) {
  raw_image_queue q;
  for (uint32_t i = 0; i < 3; ++i) {
    raw_image_queue::entry e;
    e.bytes = 100 + i;
    e.id = i;
    ASSERT_TRUE(q.put(std::move(e)));
  }
  // 100 + 101 + 102 = 303, and taking the oldest entry (100 bytes) leaves 203.
  EXPECT_EQ(q.bytes(), 303u);
  raw_image_queue::entry e;
  ASSERT_TRUE(q.take(&e));
  EXPECT_EQ(e.id, 0u);
  EXPECT_EQ(q.bytes(), 203u);

  std::thread waiter([&] { q.wait(std::chrono::seconds(30)); });
  q.release();
  waiter.join();
  EXPECT_EQ(q.size(), 0u);
  // After release() the queue is empty and stays closed in both directions.
  EXPECT_FALSE(q.put(raw_image_queue::entry{}));
  EXPECT_FALSE(q.take(&e));
}

TEST(RawImageQueue, DroppedEntriesLetGoOfTheirScanHold) {
  raw_image_queue q;
  int released = 0;
  raw_image_queue::entry e;
  // The deleter counts instead of freeing, since the pointer is to a local. It runs once the last
  // owner lets go, so a count of 1 proves that neither e nor the queue still holds a share.
  e.scan_hold = std::shared_ptr<void>(&released, [](void* p) { ++*static_cast<int*>(p); });
  q.put(std::move(e));
  q.clear();
  EXPECT_EQ(released, 1);
}

TEST(ImageId, CountsUpFromTheHighBit) {
  // The counter is shared by the whole process, so the expected ids hold only after a reset.
  reset_image_id();
  EXPECT_EQ(next_image_id(), 0x80000000u);
  EXPECT_EQ(next_image_id(), 0x80000001u);
}

}  // namespace

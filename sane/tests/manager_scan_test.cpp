// Scanning through the plain exports: page boundaries, cancel and drain.
#include <csignal>
#include <cstring>
#include <vector>

#include "manager_fixture.h"

namespace sane_test {
namespace {

using SaneScan = manager_test;

// Reads the current page to its end in pieces of `piece` bytes; the byte
// count, or -1 when the page does not end with EOF and length 0.
long read_page(SANE_Handle h, int piece, std::vector<unsigned char>* bytes = nullptr) {
  std::vector<unsigned char> buffer(static_cast<size_t>(piece));
  long total = 0;
  while (true) {
    SANE_Int n = -1;
    const SANE_Status s = sane_rysane_read(h, buffer.data(), piece, &n);
    if (s == SANE_STATUS_EOF) return n == 0 ? total : -1;
    if (s != SANE_STATUS_GOOD || n <= 0 || n > piece) return -1;
    if (bytes) bytes->insert(bytes->end(), buffer.begin(), buffer.begin() + n);
    total += n;
  }
}

SANE_Handle signalled_handle = nullptr;
void cancel_on_signal(int) { sane_rysane_cancel(signalled_handle); }

TEST_F(SaneScan, EveryPageEndsExactlyAtItsSize) {
  ASSERT_EQ(set_word("duplex", SANE_TRUE), SANE_STATUS_GOOD);
  ASSERT_EQ(set_text("paper", "A4"), SANE_STATUS_GOOD);
  SANE_Parameters estimate{};
  ASSERT_EQ(sane_rysane_get_parameters(handle_, &estimate), SANE_STATUS_GOOD);
  EXPECT_GT(estimate.lines, 0);
  for (int page = 0; page < 4; ++page) {
    ASSERT_EQ(sane_rysane_start(handle_), SANE_STATUS_GOOD) << page;
    SANE_Parameters p{};
    ASSERT_EQ(sane_rysane_get_parameters(handle_, &p), SANE_STATUS_GOOD);
    EXPECT_EQ(p.format, SANE_FRAME_RGB);
    EXPECT_EQ(p.depth, 8);
    EXPECT_EQ(p.last_frame, SANE_TRUE);
    std::vector<unsigned char> first(65537);
    SANE_Int n = 0;
    ASSERT_EQ(sane_rysane_read(handle_, first.data(), 65537, &n), SANE_STATUS_GOOD);
    // The frontend wrote its file header from p: it holds until the page's end.
    SANE_Parameters during{};
    ASSERT_EQ(sane_rysane_get_parameters(handle_, &during), SANE_STATUS_GOOD);
    EXPECT_EQ(memcmp(&during, &p, sizeof(p)), 0) << page;
    // Odd pieces: a page end never falls on a piece boundary by luck.
    EXPECT_EQ(n + read_page(handle_, 65537), static_cast<long>(p.bytes_per_line) * p.lines) << page;
    n = -1;
    unsigned char byte = 0;
    EXPECT_EQ(sane_rysane_read(handle_, &byte, 1, &n), SANE_STATUS_EOF);
    EXPECT_EQ(n, 0);
  }
  sane_rysane_cancel(handle_);
}

TEST_F(SaneScan, LineartPagesAreOneBitWithBlackAsOne) {
  ASSERT_EQ(set_text("mode", "Black and white"), SANE_STATUS_GOOD);
  // Before the page the driver estimates 1-bit rows by their pixels.
  SANE_Parameters estimate{};
  ASSERT_EQ(sane_rysane_get_parameters(handle_, &estimate), SANE_STATUS_GOOD);
  EXPECT_EQ(estimate.depth, 1);
  EXPECT_EQ(estimate.bytes_per_line, (estimate.pixels_per_line + 7) / 8);
  ASSERT_EQ(sane_rysane_start(handle_), SANE_STATUS_GOOD);
  SANE_Parameters p{};
  ASSERT_EQ(sane_rysane_get_parameters(handle_, &p), SANE_STATUS_GOOD);
  EXPECT_EQ(p.depth, 1);
  EXPECT_EQ(p.format, SANE_FRAME_GRAY);
  EXPECT_EQ(p.bytes_per_line, (p.pixels_per_line + 7) / 8);
  std::vector<unsigned char> bytes;
  ASSERT_EQ(read_page(handle_, 4096, &bytes), static_cast<long>(p.bytes_per_line) * p.lines);
  long ones = 0;
  for (unsigned char b : bytes) ones += __builtin_popcount(b);
  // A light page with dark content: few bits set.
  EXPECT_LT(ones, static_cast<long>(bytes.size()) * 8 / 2);
  sane_rysane_cancel(handle_);
}

TEST_F(SaneScan, CancelFromASignalHandlerAndTheNextScanStartsClean) {
  ASSERT_EQ(set_word("duplex", SANE_TRUE), SANE_STATUS_GOOD);
  // One sheet a scan: the emulated feeder never runs ahead into the next one.
  ASSERT_EQ(set_text("scan-mode", "Scan a set number of sheets"), SANE_STATUS_GOOD);
  ASSERT_EQ(set_word("scan-count", 1), SANE_STATUS_GOOD);
  ASSERT_EQ(sane_rysane_start(handle_), SANE_STATUS_GOOD);
  SANE_Parameters p{};
  ASSERT_EQ(sane_rysane_get_parameters(handle_, &p), SANE_STATUS_GOOD);
  std::vector<unsigned char> half(static_cast<size_t>(p.bytes_per_line) * 10);
  SANE_Int n = 0;
  ASSERT_EQ(sane_rysane_read(handle_, half.data(), static_cast<SANE_Int>(half.size()), &n), SANE_STATUS_GOOD);

  signalled_handle = handle_;
  struct sigaction action {}, previous{};
  action.sa_handler = cancel_on_signal;
  sigaction(SIGUSR2, &action, &previous);
  raise(SIGUSR2);
  sigaction(SIGUSR2, &previous, nullptr);

  n = -1;
  EXPECT_EQ(sane_rysane_read(handle_, half.data(), static_cast<SANE_Int>(half.size()), &n), SANE_STATUS_CANCELLED);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(sane_rysane_read(handle_, half.data(), static_cast<SANE_Int>(half.size()), &n), SANE_STATUS_CANCELLED);

  // The stopped scan's leftovers are gone: a new scan's first page is whole.
  ASSERT_EQ(sane_rysane_start(handle_), SANE_STATUS_GOOD);
  SANE_Parameters fresh{};
  ASSERT_EQ(sane_rysane_get_parameters(handle_, &fresh), SANE_STATUS_GOOD);
  EXPECT_EQ(read_page(handle_, 1 << 20), static_cast<long>(fresh.bytes_per_line) * fresh.lines);
  sane_rysane_cancel(handle_);
}

TEST_F(SaneScan, AnAbandonedPageIsSkippedByTheNextStart) {
  ASSERT_EQ(set_word("duplex", SANE_TRUE), SANE_STATUS_GOOD);
  ASSERT_EQ(sane_rysane_start(handle_), SANE_STATUS_GOOD);
  std::vector<unsigned char> piece(1000);
  SANE_Int n = 0;
  ASSERT_EQ(sane_rysane_read(handle_, piece.data(), 1000, &n), SANE_STATUS_GOOD);
  ASSERT_EQ(sane_rysane_start(handle_), SANE_STATUS_GOOD);
  SANE_Parameters p{};
  ASSERT_EQ(sane_rysane_get_parameters(handle_, &p), SANE_STATUS_GOOD);
  EXPECT_EQ(read_page(handle_, 1 << 20), static_cast<long>(p.bytes_per_line) * p.lines);
  sane_rysane_cancel(handle_);
}

}  // namespace
}  // namespace sane_test

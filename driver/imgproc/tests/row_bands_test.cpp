// The threads that share a page's bands of rows: every band done once, failures passed on.
#include "imgproc/row_bands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace kx::imgproc {
namespace {

TEST(RowBands, EveryBandOnceAndTheFirstFailurePassedOn) {
  struct band_case {
    int threads;
    int bands;
  };
  const band_case cases[] = {{1, 5}, {4, 12}, {4, 3}, {3, 1}, {2, 0}};
  for (const band_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.bands << " bands");
    std::vector<std::atomic<int>> done(static_cast<size_t>(c.bands));
    run_bands(c.threads, c.bands, [&](int band) { ++done[static_cast<size_t>(band)]; });
    for (const auto& d : done) EXPECT_EQ(d, 1);
  }
  // A band that throws: the caller gets its exception once every thread has
  // ended (the bands it shares with write nothing after that).
  std::atomic<int> ran{0};
  EXPECT_THROW(run_bands(4, 12,
                         [&](int band) {
                           ++ran;
                           if (band == 5) throw std::runtime_error("band 5");
                         }),
               std::runtime_error);
  const int after = ran;
  EXPECT_GE(after, 6);
  EXPECT_LE(after, 12);
}

TEST(RowBands, SmallPagesTakeOneThread) {
  EXPECT_EQ(band_threads(1000 * 1000), 1);
  const int big = band_threads(size_t{2480} * 3508);
  EXPECT_GE(big, 1);
  EXPECT_LE(big, 4);
  EXPECT_EQ(band_count(1, 3508), 1);
  EXPECT_EQ(band_count(4, 2), 2);
}

}  // namespace
}  // namespace kx::imgproc

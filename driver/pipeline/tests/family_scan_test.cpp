// Every family scans through the driver's exports with its own image
// pipeline: default pages carry their sheets' markers and sizes, and each
// processing option shows its effect on the known content.
#include "family_scan_fixture.h"

#include <algorithm>
#include <functional>

#include <opencv2/imgproc.hpp>

namespace family_scan {
namespace {

class default_scan : public family_fixture, public ::testing::TestWithParam<const family*> {
 protected:
  void SetUp() override { start_driver(); }
  void TearDown() override { stop_driver(); }
};

// Pages the driver cropped out of the bed image are within a few pixels of
// the sheet (the outline is found at half size); a Fremo device sends the
// sheet's size exactly.
void expect_size(const family& f, const page& p, int width, int height) {
  const int slack = f.host_processing ? 6 : 0;
  EXPECT_NEAR(p.width, width, slack);
  EXPECT_NEAR(p.height, height, slack);
}

TEST_P(default_scan, ten_duplex_sheets_give_twenty_pages_in_order_at_the_sheet_size) {
  const family& f = *GetParam();
  ASSERT_NO_FATAL_FAILURE(open(f, {{"sheets", 10}, {"size", "A4"}, {"frame_mm", 4}}));
  int status = -1;
  const std::vector<page> pages = scan(&status);
  EXPECT_EQ(status, 0) << kx_scanner_err_name(status);
  ASSERT_EQ(pages.size(), 20u);
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(f.marker(pages[i].gray()), std::make_pair(int(i / 2) + 1, int(i % 2)));
    EXPECT_EQ(pages[i].channels, 3);
    EXPECT_EQ(pages[i].depth, 8);
    expect_size(f, pages[i], pixels(210), pixels(297));
  }
}

INSTANTIATE_TEST_SUITE_P(families, default_scan, ::testing::Values(&fremo(), &brelo(), &cindra()),
                         [](const auto& info) { return std::string(info.param->name); });

}  // namespace
}  // namespace family_scan

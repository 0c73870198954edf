// Scans through the driver's exports over the emulated Cindra device: every
// page in order with its sheet's marker, and the end the device reports.
#include "cindra_fixture.h"

namespace cindra_host_test {
namespace {

// Keeps the driver's waits short on a loaded machine and stays far from the
// transfer time-outs.
const int scale_set = setenv("KX_TIME_SCALE", "0.25", 1);

struct scan_case {
  int sheets;
  bool duplex;
};

class cindra_scan : public cindra_fixture, public ::testing::WithParamInterface<scan_case> {};

TEST_P(cindra_scan, delivers_every_page_in_order_with_its_marker) {
  const scan_case c = GetParam();
  ASSERT_TRUE(open({{"paper", {{"sheets", c.sheets}, {"size", "A4"}, {"duplex", c.duplex}}}}));
  if (!c.duplex) {
    ASSERT_EQ(set_text("page", "单面"), 0);
  }
  EXPECT_EQ(scan_to_end(), 0u);

  const auto pages = events::instance().pages();
  const size_t per_sheet = c.duplex ? 2 : 1;
  ASSERT_EQ(pages.size(), size_t(c.sheets) * per_sheet);
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i));
    EXPECT_EQ(pages[i].sheet, int(i / per_sheet) + 1);
    EXPECT_EQ(pages[i].side, int(i % per_sheet));
    EXPECT_EQ(pages[i].width, 1654);
    EXPECT_EQ(pages[i].height, 2339);
  }
  expect_clean_wire();
}

INSTANTIATE_TEST_SUITE_P(sheets, cindra_scan,
                         ::testing::Values(scan_case{1, false}, scan_case{2, false},
                                           scan_case{50, false}, scan_case{1, true},
                                           scan_case{2, true}, scan_case{50, true}),
                         [](const auto& info) {
                           return std::to_string(info.param.sheets) +
                                  (info.param.duplex ? "_duplex" : "_simplex");
                         });

}  // namespace
}  // namespace cindra_host_test

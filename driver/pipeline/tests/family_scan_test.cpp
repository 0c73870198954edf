// Every family scans through the driver's exports with its own image
// pipeline: default pages carry their sheets' markers and sizes, and each
// processing option shows its effect on the known content.
#include "family_scan_fixture.h"

#include "platform/driver_paths.h"
#include "sanitizer_timing.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include <opencv2/imgproc.hpp>

namespace family_scan {
namespace {

// family_fixture is not itself a gtest class, so it can be joined with a parameterised test here
// and with a plain one in brelo_stream.
class default_scan : public family_fixture, public ::testing::TestWithParam<const family*> {
 protected:
  void SetUp() override { start_driver(); }
  void TearDown() override { stop_driver(); }
};

// Pages the driver cropped out of the bed image are within a few pixels of
// the sheet (the outline is found at half size); a Fremo device sends the
// sheet's size exactly.
void expect_size(const family& f, const page& p, int width, int height) {
  // With a slack of 0 the check is plain equality. With 6, an A4 width of 1654 may come out from
  // 1648 to 1660.
  const int slack = f.host_processing ? 6 : 0;
  EXPECT_NEAR(p.width, width, slack);
  EXPECT_NEAR(p.height, height, slack);
}

// The count that long_stack returns is used for the paper and for the expected pages alike, so the
// checks hold for whatever stack size it gives.
TEST_P(default_scan, ten_duplex_sheets_give_twenty_pages_in_order_at_the_sheet_size) {
  const family& f = *GetParam();
  const int sheets = long_stack(10);
  ASSERT_NO_FATAL_FAILURE(open(f, {{"sheets", sheets}, {"size", "A4"}, {"frame_mm", 4}}));
  int status = -1;
  const std::vector<page> pages = scan(&status);
  EXPECT_EQ(status, 0) << kx_scanner_err_name(status);
  ASSERT_EQ(pages.size(), size_t(2 * sheets));
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(i);
    // Pages alternate front and back, with sheets numbered from 1: index 0 is (1, 0), index 1 is
    // (1, 1) and index 2 is (2, 0).
    EXPECT_EQ(f.marker(pages[i].gray()), std::make_pair(int(i / 2) + 1, int(i % 2)));
    EXPECT_EQ(pages[i].channels, 3);
    EXPECT_EQ(pages[i].depth, 8);
    expect_size(f, pages[i], pixels(210), pixels(297));
  }
}

// The family name becomes part of the test name, so it must be unique and made of characters gtest
// accepts there.
INSTANTIATE_TEST_SUITE_P(families, default_scan, ::testing::Values(&fremo(), &brelo(), &cindra()),
                         [](const auto& info) { return std::string(info.param->name); });

// Two A6 sheets, duplex, with some bed around them.
const int sheet_w = pixels(105);
// An A6 sheet is therefore 827 by 1165 pixels.
const int sheet_h = pixels(148);

// One option to set before the scan. `flag` is looked at only when `text` is empty, so a text
// option cannot be set to an empty value this way.
struct setting {
  const char* name;
  std::string text;  // empty: a flag
  bool flag = false;
};

// One row of the option table: what to load, what to set and what to look for. `paper` is merged
// over the defaults of the test body, and `settings` receives the family because the filter values
// differ between families.
struct effect {
  const char* name;
  bool host_only;    // the driver's stages do it (the Fremo device does it itself)
  bool blank_backs;  // sheets printed on the front only
  nlohmann::json paper;
  std::vector<setting> (*settings)(const family&);
  // Called with the pages of one finished scan; the check itself has to verify their number before
  // it indexes them.
  void (*check)(const family&, const std::vector<page>&);
};

// Expected marker of a page in a duplex scan, counted from 0: index 3 gives sheet 2, side 1.
std::pair<int, int> side_of(int index) { return {index / 2 + 1, index % 2}; }

// The area must lie inside the image, because OpenCV throws for a rectangle that reaches outside.
double mean(const cv::Mat& gray, const cv::Rect& area) { return cv::mean(gray(area))[0]; }

// The four corners of the page, 8 pixels square, 3 in from the edges.
double darkest_corner(const cv::Mat& gray) {
  // The offset 11 is the 3 pixel margin plus the 8 pixel square: on a width of 827 the right
  // squares cover columns 816 to 823. Taking the minimum means a single dark corner is enough to
  // fail the check.
  const int w = gray.cols, h = gray.rows;
  return std::min({mean(gray, {3, 3, 8, 8}), mean(gray, {w - 11, 3, 8, 8}),
                   mean(gray, {3, h - 11, 8, 8}), mean(gray, {w - 11, h - 11, 8, 8})});
}

// A wrong count ends only this helper, not the check that called it. Callers that go on must
// therefore loop up to pages.size() and not up to `count`.
void expect_sides_in_order(const family& f, const std::vector<page>& pages, size_t count) {
  ASSERT_EQ(pages.size(), count);
  for (size_t i = 0; i < pages.size(); ++i)
    EXPECT_EQ(f.marker(pages[i].gray()), side_of(int(i))) << i;
}

std::vector<setting> none(const family&) { return {}; }

// The sheets in order at their size, with no bed left in a corner.
void straight_sheets(const family& f, const std::vector<page>& pages) {
  // Two sheets with two sides each.
  expect_sides_in_order(f, pages, 4);
  for (const page& p : pages) {
    expect_size(f, p, sheet_w, sheet_h);
    EXPECT_GT(darkest_corner(p.gray()), 180) << "bed left in a corner";
  }
}

// The test cases keep pointers into this array, which is why it has static storage. The lambdas
// capture nothing, as they have to convert to plain function pointers.
const effect effects[] = {
    {"deskew_and_crop_give_the_straight_sheet", true, false, {{"skew", 5}, {"frame_mm", 6}}, none,
     straight_sheets},
    {"deskew_turns_back_a_sheet_skewed_the_other_way", true, false,
     {{"skew", -12}, {"frame_mm", 6}}, none, straight_sheets},
    {"crop_without_deskew_keeps_the_tilted_outline", true, false, {{"skew", 5}, {"frame_mm", 6}},
     [](const family&) { return std::vector<setting>{{"is-anti-skew", "", false}}; },
     [](const family&, const std::vector<page>& pages) {
       ASSERT_EQ(pages.size(), 4u);
       for (const page& p : pages) {
         // The upright box around a tilted sheet is larger than the sheet. The limits are 827 + 58
         // = 885 for the width and 1165 + 41 = 1206 for the height, well beyond the 6 pixels of
         // slack a straight crop may show.
         EXPECT_GT(p.width, sheet_w + sheet_h * 5 / 100);
         EXPECT_GT(p.height, sheet_h + sheet_w * 5 / 100);
       }
     }},
    {"a_fixed_paper_size_gives_that_size_around_the_sheet", true, false, {{"frame_mm", 6}},
     [](const family&) {
       // Deskewing is switched off as well, so the size checked below comes from the paper setting
       // without that stage.
       return std::vector<setting>{{"paper", "A5"}, {"is-anti-skew", "", false}};
     },
     [](const family&, const std::vector<page>& pages) {
       ASSERT_EQ(pages.size(), 4u);
       for (const page& p : pages) {
         // A5 at 200 dpi, truncated.
         EXPECT_EQ(p.width, 1165);
         // pixels() is no use here: 210 mm is 1653.54 pixels, which it would round up to 1654.
         EXPECT_EQ(p.height, 1653);
         const cv::Mat gray = p.gray();
         EXPECT_GT(mean(gray, {p.width / 2 - 20, p.height / 2 - 20, 40, 40}), 180)
             << "no sheet in the middle";
       }
     }},
    {"blank_page_removal_drops_the_blank_backs", false, true, {},
     [](const family&) { return std::vector<setting>{{"page", "跳过空白页（通用）"}}; },
     [](const family& f, const std::vector<page>& pages) {
       // Only the two fronts are left, so the second page is already sheet 2.
       ASSERT_EQ(pages.size(), 2u);
       EXPECT_EQ(f.marker(pages[0].gray()), std::make_pair(1, 0));
       EXPECT_EQ(f.marker(pages[1].gray()), std::make_pair(2, 0));
     }},
    {"without_blank_page_removal_the_blank_backs_stay", false, true, {},
     [](const family&) {
       // Sets the duplex page mode and turns the separate blank-page flag off, so neither option
       // asks for blank pages to be removed.
       return std::vector<setting>{{"page", "双面"}, {"discardblank", "", false}};
     },
     [](const family& f, const std::vector<page>& pages) {
       ASSERT_EQ(pages.size(), 4u);
       EXPECT_EQ(f.marker(pages[0].gray()), std::make_pair(1, 0));
       // A blank back carries no marker, so the reader finds nothing and (-1, -1) is the expected
       // answer.
       EXPECT_EQ(f.marker(pages[1].gray()), std::make_pair(-1, -1));
     }},
    {"colour_drop_out_whitens_the_coloured_band", true, false, {},
     [](const family& f) {
       // The filter value comes from the family, since the band does not have the same colour on
       // each device.
       return std::vector<setting>{{"mode", "256级灰度"}, {"filter", f.band_drop}};
     },
     [](const family& f, const std::vector<page>& pages) {
       expect_sides_in_order(f, pages, 4);
       // Steps over the backs, because the band is drawn on fronts only.
       for (size_t i = 0; i < pages.size(); i += 2) {
         const cv::Mat gray = pages[i].gray();
         EXPECT_EQ(pages[i].channels, 1);
         // Samples a single row through the middle of the band, leaving out a tenth of the width
         // at either side. For Brelo at the nominal A6 size that is row 1095 of 1165, columns 82
         // to 742.
         const int y = int(gray.rows * f.band_middle);
         EXPECT_GT(mean(gray, {gray.cols / 10, y, gray.cols * 8 / 10, 1}), 200) << i;
       }
     }},
    {"dropping_another_colour_keeps_the_band", true, false, {},
     [](const family& f) {
       return std::vector<setting>{{"mode", "256级灰度"}, {"filter", f.band_keep}};
     },
     [](const family& f, const std::vector<page>& pages) {
       expect_sides_in_order(f, pages, 4);
       for (size_t i = 0; i < pages.size(); i += 2) {
         const cv::Mat gray = pages[i].gray();
         const int y = int(gray.rows * f.band_middle);
         // The limit of 120 here and that of 200 in the case above leave a gap, so the same pixels
         // cannot satisfy both cases.
         EXPECT_LT(mean(gray, {gray.cols / 10, y, gray.cols * 8 / 10, 1}), 120) << i;
       }
     }},
    {"black_and_white_gives_one_bit_pages", false, false, {},
     [](const family&) { return std::vector<setting>{{"mode", "黑白"}}; },
     [](const family&, const std::vector<page>& pages) {
       ASSERT_EQ(pages.size(), 4u);
       for (const page& p : pages) {
         EXPECT_EQ(p.depth, 1);
         EXPECT_EQ(p.channels, 1);
         // A row must hold all its pixels and carry less than 32 bits of padding. For a width of
         // 827 that allows 104 to 107 bytes.
         EXPECT_GE(p.line * 8, p.width);
         EXPECT_LT(p.line * 8, p.width + 32);
         // White paper with black text bars (their lower half of the page).
         const cv::Mat gray = p.gray();
         // In an unpacked 1-bit page every pixel is 0 or 255, so the mean gives the share of black
         // directly: a mean of 229.5 is 10 percent black.
         const double black = 1 - cv::mean(gray)[0] / 255;
         EXPECT_GT(black, 0.02);
         EXPECT_LT(black, 0.4);
         // The strip starts at mid-height and covers two fifths of the page, rows 582 to 1047 of
         // 1165, which leaves out the last tenth. A mean below 230 needs nearly 10 percent black
         // in it.
         EXPECT_LT(cv::mean(gray(cv::Rect(0, gray.rows / 2, gray.cols, gray.rows * 2 / 5)))[0], 230);
       }
     }},
    {"split_halves_every_page", false, false, {},
     [](const family&) { return std::vector<setting>{{"is-split", "", true}}; },
     [](const family& f, const std::vector<page>& pages) {
       // Two sheets, two sides each, two halves per side.
       ASSERT_EQ(pages.size(), 8u);
       for (const page& p : pages) {
         // Each half, turned upright on some families.
         const int longer = std::max(p.width, p.height), shorter = std::min(p.width, p.height);
         // Cutting across the height gives halves of about 827 by 582. The odd height of 1165 does
         // not divide evenly, so even a family with exact page sizes needs one pixel of slack.
         const int slack = f.host_processing ? 6 : 1;
         EXPECT_NEAR(longer, sheet_w, slack);
         EXPECT_NEAR(shorter, sheet_h / 2, slack);
       }
     }},
    {"a_quarter_turn_exchanges_width_and_height", true, false, {},
     [](const family&) { return std::vector<setting>{{"direction", "90°"}}; },
     [](const family& f, const std::vector<page>& pages) {
       ASSERT_EQ(pages.size(), 4u);
       for (size_t i = 0; i < pages.size(); ++i) {
         expect_size(f, pages[i], sheet_h, sheet_w);
         // Fronts turned clockwise; backs the other way, as a sheet turned
         // over top to bottom shows them.
         cv::Mat upright;
         // Undoes the turn the driver made, so that the marker is upright again when it is read.
         cv::rotate(pages[i].gray(), upright,
                    i % 2 ? cv::ROTATE_90_CLOCKWISE : cv::ROTATE_90_COUNTERCLOCKWISE);
         EXPECT_EQ(f.marker(upright), side_of(int(i))) << i;
       }
     }},
    {"folding_joins_front_and_back", true, false, {},
     [](const family&) { return std::vector<setting>{{"page", "对折"}, {"discardblank", "", false}}; },
     [](const family&, const std::vector<page>& pages) {
       ASSERT_EQ(pages.size(), 2u);
       // Comparing areas works whether the sides are joined next to each other or one above the
       // other. Two sides make 1926910 pixels, and the tolerance is 2 percent of one side, about
       // 19269.
       const double sheet_area = double(sheet_w) * sheet_h;
       for (const page& p : pages)
         EXPECT_NEAR(double(p.width) * p.height, 2 * sheet_area, 0.02 * sheet_area);
     }},
    {"folding_keeps_the_front_when_its_blank_back_is_dropped", true, true, {},
     [](const family&) { return std::vector<setting>{{"page", "对折"}, {"discardblank", "", true}}; },
     [](const family& f, const std::vector<page>& pages) {
       ASSERT_EQ(pages.size(), 2u);
       for (size_t i = 0; i < pages.size(); ++i) {
         // With its back dropped, the front stays a page of its own: index 0 is the front of sheet
         // 1 and index 1 the front of sheet 2, each at the size of a single side.
         EXPECT_EQ(f.marker(pages[i].gray()), std::make_pair(int(i) + 1, 0));
         expect_size(f, pages[i], sheet_w, sheet_h);
       }
     }},
};

struct effect_on_family {
  const family* f;
  const effect* e;
};

// Pairs each family with the effects that apply to it. Families with host_processing get all 13
// rows; Fremo gets only the 4 that are not host_only, so there are 30 cases in all.
std::vector<effect_on_family> effect_cases() {
  std::vector<effect_on_family> out;
  for (const family* f : {&fremo(), &brelo(), &cindra()})
    for (const effect& e : effects)
      if (f->host_processing || !e.host_only) out.push_back({f, &e});
  return out;
}

class option_effect : public family_fixture, public ::testing::TestWithParam<effect_on_family> {
 protected:
  void SetUp() override { start_driver(); }
  void TearDown() override { stop_driver(); }
};

TEST_P(option_effect, shows_on_the_known_content) {
  const family& f = *GetParam().f;
  const effect& e = *GetParam().e;
  nlohmann::json paper = {{"sheets", 2}, {"size", "A6"}, {"frame_mm", 4}};
  // Keys of the effect replace the defaults, so a "frame_mm" of 6 wins over the 4 above. An effect
  // with empty paper changes nothing.
  for (const auto& item : e.paper.items()) paper[item.key()] = item.value();
  if (e.blank_backs) {
    // Fremo devices leave a back blank by a sheet condition.
    paper["duplex"] = false;
    // The conditions name sheets 1 and 2 one by one, matching the "sheets" default above. An
    // effect with blank backs and more sheets would need more conditions.
    if (!f.host_processing)
      paper["conditions"] = {{{"sheet", 1}, {"event", "blank_back"}},
                             {{"sheet", 2}, {"event", "blank_back"}}};
  }
  ASSERT_NO_FATAL_FAILURE(open(f, paper));
  for (const setting& s : e.settings(f)) {
    const int ret = s.text.empty() ? set_bool(s.name, s.flag) : set_text(s.name, s.text);
    // The reload code is accepted along with 0. Any other code stops the test here, before a scan
    // could run with the wrong settings.
    ASSERT_TRUE(ret == 0 || ret == SCANNER_ERR_RELOAD_OPT_PARAM)
        << s.name << ": " << kx_scanner_err_name(ret);
  }
  int status = -1;
  const std::vector<page> pages = scan(&status);
  EXPECT_EQ(status, 0) << kx_scanner_err_name(status);
  e.check(f, pages);
}

INSTANTIATE_TEST_SUITE_P(families, option_effect, ::testing::ValuesIn(effect_cases()),
                         [](const auto& info) {
                           // Both parts are needed for a unique name, because the same effect runs
                           // for several families.
                           return std::string(info.param.f->name) + "_" + info.param.e->name;
                         });


class brelo_stream : public family_fixture, public ::testing::Test {
 protected:
  void SetUp() override { start_driver(); }
  void TearDown() override { stop_driver(); }
};

// The search resumes one character after each hit, so overlapping matches count too. `what` should
// not be empty, as an empty text matches at every position.
size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(brelo_stream, a_record_without_back_blocks_gives_its_front_and_the_scan_goes_on) {
  ASSERT_NO_FATAL_FAILURE(open(brelo(), {{"sheets", 3}, {"size", "A6"}}, {{"front_only", true}}));
  // The log may already hold such lines, so only the increase during this scan is compared.
  const size_t skipped_before = count_of(log_text(), "empty image buffer is skipped");
  int status = -1;
  const std::vector<page> pages = scan(&status);
  EXPECT_EQ(status, 0) << kx_scanner_err_name(status);
  ASSERT_EQ(pages.size(), 3u);
  for (size_t i = 0; i < pages.size(); ++i)
    EXPECT_EQ(brelo().marker(pages[i].gray()), std::make_pair(int(i) + 1, 0)) << i;
  // One skipped buffer for each of the three sheets, whose records have no back.
  EXPECT_EQ(count_of(log_text(), "empty image buffer is skipped") - skipped_before, 3u);
}

TEST_F(brelo_stream, automatic_text_direction_without_its_libraries_delivers_every_page_unturned) {
  // A driver folder without the image-processing libraries.
  struct driver_folder {
    // `saved` is initialised before the body changes the path, so it keeps the old one. The result
    // of mkdir is not looked at, which lets a folder from an earlier run be used again.
    explicit driver_folder(const std::string& folder) : saved(get_driver_module_path()) {
      mkdir(folder.c_str(), 0700);
      set_driver_module_path((folder + "/libscanner.so").c_str());
    }
    // Runs on every way out of the test body, including a failed ASSERT, and before TearDown stops
    // the driver. An empty saved path is restored as null.
    ~driver_folder() { set_driver_module_path(saved.empty() ? nullptr : saved.c_str()); }
    const std::string saved;
  } folder(std::string(getenv("KX_TEST_ROOT") ? getenv("KX_TEST_ROOT") : "/tmp") +
           "/driver-without-libraries");
  ASSERT_NO_FATAL_FAILURE(open(brelo(), {{"sheets", 2}, {"size", "A6"}}));
  const std::string error_line = "auto txt open dll is error: SCANNER_ERR_INSUFFICIENT_MEMORY";
  const size_t before = count_of(log_text(), error_line);
  // Setting the option succeeds although the libraries cannot be opened; the failure shows only as
  // one line in the log.
  EXPECT_EQ(set_text("direction", "自动文本方向识别°"), 0);
  EXPECT_EQ(count_of(log_text(), error_line) - before, 1u);
  int status = -1;
  const std::vector<page> pages = scan(&status);
  EXPECT_EQ(status, 0) << kx_scanner_err_name(status);
  ASSERT_EQ(pages.size(), 4u);
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(brelo().marker(pages[i].gray()), std::make_pair(int(i) / 2 + 1, int(i) % 2)) << i;
    expect_size(brelo(), pages[i], sheet_w, sheet_h);
  }
  // Once per change to automatic.
  EXPECT_EQ(set_text("direction", "0°"), 0);
  EXPECT_EQ(set_text("direction", "自动文本方向识别°"), 0);
  // The total of 2 also shows that the scan in between added no such line.
  EXPECT_EQ(count_of(log_text(), error_line) - before, 2u);
}

}  // namespace
}  // namespace family_scan

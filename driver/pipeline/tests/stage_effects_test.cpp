// Each stage's effect on known page content, through the processor's stage
// methods with the settings a decoded record brings (records of the
// single-image family, so that any page can be fed).
#include "edition.h"
#include "pipeline/pipeline_processor.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

namespace model_code = kx::edition::model_code;

// A processor of the model whose settings come from one decoded record (read
// as the single-image family's, so that any page can be fed).
class staged : public kx::pipeline::pipeline_processor {
 public:
  // `model` decides how the stages behave, while the record is decoded under the fremo code
  // whatever the model is. After construction pages() holds the decoded page, and a test calls
  // just the stage it wants.
  staged(int model, const image_process_param& param, const cv::Mat& page)
      : pipeline_processor(model, true) {
    std::vector<uint8_t> bytes;
    // BMP keeps the pixels without loss, so the stage works on exactly the values the test drew.
    cv::imencode(".bmp", page, bytes);
    raw_data_ = bytes;
    decode_hints h{};
    h.dpi = 200;
    h.bits = 8;
    h.channels = page.channels();
    h.duplex = param.is_duplex;
    decode(model_code::fremo, param, h);
  }
};

// Fields not set here stay zero, so splitting, turning and blank removal are off until a test asks
// for them.
image_process_param base_param() {
  image_process_param p{};
  p.pixtype = 2;
  p.filter = 3;
  p.resolution_dst = 200;
  p.resolution_native = 200;
  p.gamma = 1;
  p.contrast = 4;
  p.brightness = 128;
  return p;
}

// A white page with a dark text block in the top-left quarter.
cv::Mat text_page(int channels) {
  // The size is given as rows, then columns: the page is 300 wide and 400 high. The block covers
  // columns 30 to 109 and rows 40 to 99.
  cv::Mat page(400, 300, channels == 3 ? CV_8UC3 : CV_8UC1, cv::Scalar::all(255));
  cv::rectangle(page, cv::Rect(30, 40, 80, 60), cv::Scalar::all(20), cv::FILLED);
  return page;
}

TEST(stage_effects, blank_removal_split_rotation_binarisation_and_colour_drop_out) {
  {
    SCOPED_TRACE("blank removal drops a white page, keeps a page with text");
    image_process_param p = base_param();
    p.is_autodiscradblank_normal = 1;
    p.discardblank_percent = 20;
    staged blank(model_code::fremo, p, cv::Mat(400, 300, CV_8UC3, cv::Scalar::all(255)));
    // The stage takes a dropped page out of the list, so a page judged blank leaves the list
    // empty.
    blank.discard_blank();
    EXPECT_TRUE(blank.pages().empty());
    staged text(model_code::fremo, p, text_page(3));
    text.discard_blank();
    EXPECT_EQ(text.pages().size(), 1u);
  }
  {
    SCOPED_TRACE("split makes two halves of a landscape page, turned a quarter on this family");
    image_process_param p = base_param();
    p.splitimage = 1;
    staged s(model_code::fremo, p, cv::Mat(300, 400, CV_8UC3, cv::Scalar::all(255)));
    s.split(1);
    ASSERT_EQ(s.pages().size(), 2u);
    // The 400 by 300 page is cut into halves 200 wide and 300 high; the quarter turn makes each
    // 300 wide and 200 high.
    EXPECT_EQ(s.pages()[0].size(), cv::Size(300, 200));
  }
  {
    SCOPED_TRACE("a quarter turn exchanges width and height and moves the text block");
    image_process_param p = base_param();
    p.imageRotateDegree = 1;
    staged s(model_code::fremo, p, text_page(3));
    s.orientation();
    ASSERT_EQ(s.pages().size(), 1u);
    const cv::Mat& page = s.pages()[0];
    // A clockwise turn moves column x, row y to column 399 - y, row x. The block lands on columns
    // 300 to 359 and rows 30 to 109, which contains the dark point tested at column 330, row 70.
    EXPECT_EQ(page.size(), cv::Size(400, 300));
    // Clockwise: the top-left block goes to the top-right.
    EXPECT_LT(page.at<cv::Vec3b>(70, 400 - 70)[0], 100);
    // This point lay inside the block before the turn, so it would still be dark on an unturned
    // page.
    EXPECT_GT(page.at<cv::Vec3b>(70, 70)[0], 200);
  }
  {
    SCOPED_TRACE("binarisation leaves only black and white");
    image_process_param p = base_param();
    p.pixtype = 0;
    cv::Mat ramp(100, 256, CV_8UC1);
    // Each gray value from 0 to 255 gets a column of its own, so every possible input level goes
    // through the stage.
    for (int x = 0; x < 256; ++x) ramp.col(x).setTo(x);
    staged s(model_code::fremo, p, ramp);
    s.error_extension();
    ASSERT_EQ(s.pages().size(), 1u);
    cv::Mat mid;
    // Marks the values strictly between black and white; a single marked pixel means the page is
    // not binary.
    cv::inRange(s.pages()[0], 1, 254, mid);
    EXPECT_EQ(cv::countNonZero(mid), 0);
  }
  {
    SCOPED_TRACE("colour drop-out of red turns red ink white on a gray page");
    image_process_param p = base_param();
    p.pixtype = 1;
    p.filter = 0;  // drop red
    cv::Mat page(100, 100, CV_8UC3, cv::Scalar(255, 255, 255));
    page(cv::Rect(10, 10, 30, 30)).setTo(cv::Scalar(0, 0, 255));  // red in BGR
    staged s(model_code::fremo, p, page);
    s.filter();
    ASSERT_EQ(s.pages().size(), 1u);
    ASSERT_EQ(s.pages()[0].channels(), 1);
    // A plain gray conversion would turn pure red into about 76, so a value above 200 can only
    // come from dropping the colour.
    EXPECT_GT(s.pages()[0].at<uint8_t>(20, 20), 200);
  }
}

TEST(stage_effects, final_pages_are_rgb_copies) {
  image_process_param p = base_param();
  cv::Mat page(10, 10, CV_8UC3, cv::Scalar(10, 20, 30));  // BGR
  staged s(model_code::fremo, p, page);
  s.final();
  ASSERT_EQ(s.pages().size(), 1u);
  // The stage reverses the channel order: 10, 20, 30 comes out as 30, 20, 10.
  EXPECT_EQ(s.pages()[0].at<cv::Vec3b>(0, 0), cv::Vec3b(30, 20, 10));
  // A continuous image has no gaps between rows, so its pixels can be read as one block.
  EXPECT_TRUE(s.pages()[0].isContinuous());
}

// A gray page whose pixels are start, start + 1, ... row by row.
cv::Mat numbered(int rows, int cols, int start) {
  // Values wrap after 255, so the page must stay small for its pixels to be distinct.
  cv::Mat page(rows, cols, CV_8UC1);
  for (int i = 0; i < rows * cols; ++i) page.at<uint8_t>(i / cols, i % cols) = uint8_t(start + i);
  return page;
}

// Only for one-channel pages of 8 bits. Widening to int lets whole pages be compared and printed
// as numbers.
std::vector<std::vector<int>> pixels_of(const cv::Mat& page) {
  std::vector<std::vector<int>> rows(page.rows);
  for (int y = 0; y < page.rows; ++y)
    for (int x = 0; x < page.cols; ++x) rows[y].push_back(page.at<uint8_t>(y, x));
  return rows;
}

using pixel_rows = std::vector<std::vector<int>>;

TEST(stage_effects, split_turns_each_family_s_pages_its_own_way) {
  // The front of each case is 1 2 3 / 4 5 6; "cw" is a clockwise quarter turn.
  const pixel_rows half_turn = {{6, 5, 4}, {3, 2, 1}};
  const pixel_rows cw = {{4, 1}, {5, 2}, {6, 3}};
  const pixel_rows half_turn_then_cw = {{3, 6}, {2, 5}, {1, 4}};
  struct split_case {
    const char* name;
    int model;
    int counter;
    bool duplex;
    pixel_rows front;
  };
  // Tovan expects the same result as a single clockwise turn, because a half turn followed by a
  // counter-clockwise quarter adds up to just that. `counter` is the call number handed to
  // split(); its parity matters for fremo and eskel in duplex.
  const split_case cases[] = {
      {"brelo: half turn", model_code::brelo, 1, true, half_turn},
      {"tovan: half turn, then counter-clockwise", model_code::tovan, 1, true, cw},
      {"cindra: clockwise", model_code::cindra, 1, true, cw},
      {"fremo, odd call: clockwise", model_code::fremo, 1, true, cw},
      {"fremo, even call in duplex: half turn, then clockwise", model_code::fremo, 2, true,
       half_turn_then_cw},
      {"fremo, even call in simplex: clockwise", model_code::fremo, 2, false, cw},
      {"eskel, odd call: as it came", model_code::eskel, 1, true, {{1, 2, 3}, {4, 5, 6}}},
      {"eskel, even call in duplex: half turn", model_code::eskel, 2, true, half_turn},
  };
  for (const split_case& c : cases) {
    SCOPED_TRACE(c.name);
    image_process_param p = base_param();
    p.is_duplex = c.duplex;
    staged s(c.model, p, numbered(2, 3, 1));
    // Replaces the decoded page with a front and a back. The back starts at 11, so its pixels
    // cannot be confused with those of the front.
    s.pages() = {numbered(2, 3, 1), numbered(2, 3, 11)};
    s.split(c.counter);
    // In simplex only the front is kept, although two pages were put in.
    ASSERT_EQ(s.pages().size(), c.duplex ? 2u : 1u);
    EXPECT_EQ(pixels_of(s.pages()[0]), c.front);
  }
  {
    SCOPED_TRACE("cindra, halves of both sides: the back's halves take an extra half turn");
    image_process_param p = base_param();
    p.is_duplex = 1;
    p.splitimage = 1;
    staged s(model_code::cindra, p, numbered(2, 4, 1));
    s.pages() = {numbered(2, 4, 1), numbered(2, 4, 11)};
    s.split(1);
    ASSERT_EQ(s.pages().size(), 4u);
    // The left half of the front is 1 2 / 5 6, and a clockwise turn makes it 5 1 / 6 2.
    EXPECT_EQ(pixels_of(s.pages()[0]), (pixel_rows{{5, 1}, {6, 2}}));
    EXPECT_EQ(pixels_of(s.pages()[1]), (pixel_rows{{7, 3}, {8, 4}}));
    // The left half of the back is 11 12 / 15 16. Clockwise gives 15 11 / 16 12, and the extra
    // half turn makes that 12 16 / 11 15.
    EXPECT_EQ(pixels_of(s.pages()[2]), (pixel_rows{{12, 16}, {11, 15}}));
    EXPECT_EQ(pixels_of(s.pages()[3]), (pixel_rows{{14, 18}, {13, 17}}));
  }
}

// White paper with a black disc stretched by `stretch` across (below 1:
// squeezed) and a smaller dark mark beside it.
cv::Mat test_chart(double stretch, int radius) {
  cv::Mat page(800, 800, CV_8UC3, cv::Scalar::all(255));
  // Only the horizontal half-axis is stretched, rounded to a whole pixel: a radius of 150 gives
  // 153 at 1.02 and 147 at 1 / 1.02.
  cv::ellipse(page, cv::Point(400, 400), cv::Size(int(radius * stretch + 0.5), radius), 0, 0, 360,
              cv::Scalar::all(0), cv::FILLED);
  // At about 60 pixels across, this mark is too narrow to be measured. It lies above and to the
  // left of the disc, so the check has to pass it over.
  cv::circle(page, cv::Point(100, 100), 30, cv::Scalar::all(0), cv::FILLED);
  return page;
}

TEST(stage_effects, distortion_is_measured_on_the_first_wide_hole_of_the_first_page) {
  for (double stretch : {1.02, 1 / 1.02}) {
    SCOPED_TRACE(stretch);
    staged s(model_code::fremo, base_param(), test_chart(stretch, 150));
    // The second page is undistorted. If it were measured instead, the result of about 1.0 would
    // fall outside the half percent allowed around 1.02.
    s.pages().push_back(test_chart(1.0, 150));
    const distortion_result r = s.distortion_check();
    EXPECT_NEAR(r.distortion, stretch, stretch * 0.005);
    EXPECT_NEAR(r.width, 300 * stretch, 6);
    EXPECT_NEAR(r.height, 300, 6);
    // The check also reduces the list to one page.
    EXPECT_EQ(s.pages().size(), 1u);
  }
  // Only holes narrower than 100 pixels: nothing measured.
  staged small(model_code::fremo, base_param(), test_chart(1.02, 40));
  // With a radius of 40 the disc is about 82 pixels wide and the mark about 60, so neither reaches
  // 100 and every field of the result stays 0.
  const distortion_result none = small.distortion_check();
  EXPECT_EQ(none.width, 0);
  EXPECT_EQ(none.height, 0);
  EXPECT_EQ(none.distortion, 0);
}

}  // namespace

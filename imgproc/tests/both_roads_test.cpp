// The operations shared with the driver give the same pixels through the
// library's exports as through the driver's pipeline stages.
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "KxImgProc.h"
#include "edition.h"
#include "image_fixture.h"
#include "pipeline/pipeline_processor.h"

namespace {

using namespace kx::ryimgproc_test;
namespace model_code = kx::edition::model_code;

// The driver's processor of a Cindra scanner holding one page, with the
// settings of the record (decoded as the single-image family's).
class staged : public kx::pipeline::pipeline_processor {
 public:
  // BMP stores the pixels without loss, so the driver starts from exactly the page that the
  // library gets. raw_data_ is filled before decode is called, and the channel count in the hints
  // follows the page.
  staged(const image_process_param& param, const cv::Mat& page) : pipeline_processor(model_code::cindra, true) {
    std::vector<uint8_t> bytes;
    cv::imencode(".bmp", page, bytes);
    raw_data_ = bytes;
    decode_hints h{};
    h.dpi = 200;
    h.bits = 8;
    h.channels = page.channels();
    decode(model_code::fremo, param, h);
  }
};

// The settings common to all sections. Each section copies them and changes just the fields of the
// operation it compares, so that a difference points to that operation.
image_process_param base_param(int channels) {
  image_process_param p{};
  p.pixtype = channels == 3 ? 2 : 1;
  p.filter = 3;
  p.resolution_dst = 200;
  p.resolution_native = 200;
  p.gamma = 1;
  p.contrast = 4;
  p.brightness = 128;
  return p;
}

// A skewed sheet with a tinted paper colour, some text and sensor-like noise.
cv::Mat scanned_sheet(int channels) {
  cv::Mat page(500, 420, CV_8UC3, cv::Scalar::all(12));
  const cv::RotatedRect sheet(cv::Point2f(210, 250), cv::Size2f(300, 400), 4.f);
  cv::Point2f corners[4];
  sheet.points(corners);
  std::vector<cv::Point> polygon(corners, corners + 4);
  cv::fillConvexPoly(page, polygon, cv::Scalar(205, 215, 225), cv::LINE_AA);
  for (int line = 0; line < 8; ++line)
    cv::putText(page, "Sample text line", cv::Point(110, 140 + 30 * line), cv::FONT_HERSHEY_SIMPLEX, 0.6,
                cv::Scalar(40, 30, 20), 1, cv::LINE_AA);
  // The upper bound of randu is exclusive, so the noise adds 0 to 5. The brightest paper channel
  // reaches 225 + 5 = 230 and nothing saturates. Both roads get the same page, so the noise itself
  // needs no known values.
  cv::Mat noise(page.size(), CV_8UC3);
  cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(6));
  page += noise;
  if (channels == 1) cv::cvtColor(page, page, cv::COLOR_BGR2GRAY);
  return page;
}

// The library's result on the same page, held as BGR or gray in buffer order.
cv::Mat library_result(const std::function<int(KxImage)>& run, const cv::Mat& page) {
  image_ptr image = make_image(page, page.channels() == 3 ? KXBASE_IMGTYPE_BGR : KXBASE_IMGTYPE_GRAY,
                               KXBASE_IMGORIGIN_TOP);
  // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot stand in a
  // function that returns a matrix.
  EXPECT_EQ(run(image.get()), 0);
  return read_roi(image.get(), page.channels() == 1);
}

TEST(both_roads, give_the_same_pixels) {
  // Every section builds a fresh driver and a fresh image from the page, so no result feeds the
  // next section.
  for (int channels : {3, 1}) {
    SCOPED_TRACE("channels " + std::to_string(channels));
    const cv::Mat page = scanned_sheet(channels);
    {
      SCOPED_TRACE("automatic crop, deskew and fill");
      image_process_param p = base_param(channels);
      p.is_autocrop = 1;
      p.autodescrew = 1;
      p.fillbackground = 1;
      p.is_convex = 1;
      p.isfillcolor = 1;
      staged driver(p, page);
      driver.auto_crop(200);
      // Stops here if the driver made no page or several, since pages()[0] is read below.
      ASSERT_EQ(driver.pages().size(), 1u);
      image_ptr image = make_image(page, channels == 3 ? KXBASE_IMGTYPE_BGR : KXBASE_IMGTYPE_GRAY,
                                   KXBASE_IMGORIGIN_TOP);
      const KxImgAutoCropParam param{1, 1, 40.0, 8, 5, 0, 1};
      KxImage out = nullptr;
      ASSERT_EQ(KxImgProc_ImageAutoCrop(image.get(), 1, 1, 1, &param, 0, 0, 0, 0, &out), 0);
      // Owns the handle from here on, so a later ASSERT that leaves the test still destroys the
      // image.
      image_ptr cropped(out);
      const cv::Mat mine = read_roi(out, channels == 1);
      // cv::norm throws on matrices of different size, so the sizes are settled first.
      ASSERT_EQ(mine.size(), driver.pages()[0].size());
      // The infinity norm is the largest difference of any channel of any pixel; 0 means the two
      // roads agree byte for byte.
      EXPECT_EQ(cv::norm(mine, driver.pages()[0], cv::NORM_INF), 0);
    }
    {
      SCOPED_TRACE("blank test: text page kept, blank page dropped");
      image_process_param p = base_param(channels);
      p.is_autodiscradblank_normal = 1;
      p.discardblank_percent = 40;  // the driver's smoothing box is then 3 x 3, as the library's
      const KxImgBlankCheckParam param{40.0, 30, 10, 40.0, 200.0};
      const cv::Mat white(400, 300, page.type(), cv::Scalar::all(250));
      // The same settings must serve both sheets, one with text and one of even brightness 250.
      for (const cv::Mat* sheet : {&page, &white}) {
        staged driver(p, *sheet);
        driver.discard_blank();
        image_ptr image = make_image(*sheet, channels == 3 ? KXBASE_IMGTYPE_BGR : KXBASE_IMGTYPE_GRAY,
                                     KXBASE_IMGORIGIN_TOP);
        // Neither answer, so that a value left unwritten is not taken for "not blank" by its
        // looks.
        int blank = -1;
        ASSERT_EQ(KxImgProc_ImageBlankCheck(image.get(), &param, &blank), 0);
        // The driver answers by removing the page from its list, the library by a flag. The check
        // asks that the two agree.
        EXPECT_EQ(blank == 1, driver.pages().empty());
      }
    }
    // A colour page reaches the library's binarisation through the system's
    // gray rule, the driver's through OpenCV's: only gray pages compare.
    if (channels == 1) {
      SCOPED_TRACE("binarisation by local mean and by error diffusion");
      for (int diffusion : {0, 1}) {
        image_process_param p = base_param(channels);
        p.errorExtention = diffusion;
        staged driver(p, page);
        driver.error_extension();
        // The driver's switch maps to the export's method number: 0 to method 1 and 1 to method 5.
        const cv::Mat mine = library_result(
            [&](KxImage i) { return KxImgProc_ImageBinarization(i, nullptr, diffusion ? 5 : 1, 120, 51, 41); },
            page);
        EXPECT_EQ(cv::norm(mine, driver.pages()[0], cv::NORM_INF), 0) << "diffusion " << diffusion;
      }
    }
    {
      SCOPED_TRACE("colour adjustment");
      image_process_param p = base_param(channels);
      p.brightness = 150;
      p.contrast = 6;
      p.gamma = 1.4f;
      staged driver(p, page);
      driver.adjust_color(nullptr, 0);
      // The record holds absolute settings and the export takes offsets: brightness 150 against
      // the base 128 becomes 22, and contrast 6 against the base 4 is passed as 24. Gamma is the
      // same number on both sides.
      const cv::Mat mine = library_result(
          [](KxImage i) { return KxImgProc_ImageAdjustColors(i, nullptr, 22, 24, 1.4f); }, page);
      EXPECT_EQ(cv::norm(mine, driver.pages()[0], cv::NORM_INF), 0);
    }
    if (channels == 3) {
      SCOPED_TRACE("background fade");
      image_process_param p = base_param(channels);
      p.fadebackrange = 30;
      staged driver(p, page);
      driver.fade_back();
      // The last value repeats the record's fadebackrange of 30, so both roads fade over the same
      // range.
      const KxImgFadeBkColorParam param{40, 0, 30};
      const cv::Mat mine = library_result([&](KxImage i) { return KxImgProc_ImageFadeBkColor(i, nullptr, &param); },
                                          page);
      EXPECT_EQ(cv::norm(mine, driver.pages()[0], cv::NORM_INF), 0);
    }
  }
}

}  // namespace

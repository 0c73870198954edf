/*
 * Runs a wide set of image operations over very small pages and checks that none throws and that
 * the results keep 8-bit samples. A table of named factories is filled first, partly by loops over
 * filter, channel and rotation types. Each factory then meets each page size in gray and in
 * colour, through the list operation in duplex. The HSV correction stands outside the table and is
 * called on a single page.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imgproc/image_apply_adjust_colors.h"
#include "imgproc/image_apply_auto_contrast.h"
#include "imgproc/image_apply_channel.h"
#include "imgproc/image_apply_color_cast_correct.h"
#include "imgproc/image_apply_color_recognition.h"
#include "imgproc/image_apply_custom_crop.h"
#include "imgproc/image_apply_custom_gamma.h"
#include "imgproc/image_apply_fade_back_color.h"
#include "imgproc/image_apply_filter.h"
#include "imgproc/image_apply_hsv_correct.h"
#include "imgproc/image_apply_refuse_inflow.h"
#include "imgproc/image_apply_resize.h"
#include "imgproc/image_apply_rotation.h"
#include "magick.h"

namespace kx::imgproc {
namespace {

// Every operation through its list operation on tiny and odd pages: a result
// of 8-bit samples, never an error or a crash.
TEST(SmallPages, EveryOperationCopes) {
  // One object serves all the sizes and both channel counts, unlike the table's operations, which
  // are made anew for each run.
  CImageApplyHSVCorrect hsv;
  hsv.set_range({0, 63}, {30, 255}, {120, 255});
  // Factories rather than objects, so nothing an operation keeps from one page size can affect the
  // next.
  std::vector<std::pair<std::string, std::function<std::unique_ptr<CImageApply>()>>> ops = {
      {"resize", [] { return std::make_unique<CImageApplyResize>(1.5, 1.5, 0, 0, false); }},
      {"resize to size", [] { return std::make_unique<CImageApplyResize>(0, 0, 3, 2, true); }},
      {"crop", [] { return std::make_unique<CImageApplyCustomCrop>(1, 0, 2, 2); }},
      {"adjust", [] { return std::make_unique<CImageApplyAdjustColors>(10, 20, 2.0f); }},
      {"gamma", [] { return std::make_unique<CImageApplyCustomGamma>(nullptr, 768); }},
      {"auto contrast", [] { return std::make_unique<CImageApplyAutoContrast>(); }},
      {"colour cast", [] { return std::make_unique<CImageApplyColorCastCorrect>(); }},
      {"refuse inflow", [] { return std::make_unique<CImageApplyRefuseInflow>(35); }},
      {"fade back", [] { return std::make_unique<CImageApplyFadeBackGroudColor>(40, 0, 20); }},
      {"recognition", [] { return std::make_unique<CImageApplyColorRecognition>(); }},
  };
  for (int type = 1; type <= 7; ++type) {
    // The type is captured by value because the lambda runs after this loop has ended; a reference
    // would dangle.
    ops.push_back({"filter " + std::to_string(type), [type] { return std::make_unique<CImageApplyFilter>(type, 9, 30); }});
  }
  for (int type = 0; type <= 11; ++type) {
    ops.push_back({"channel " + std::to_string(type), [type] { return std::make_unique<CImageApplyChannel>(type); }});
  }
  for (int rotation = 0; rotation <= 4; ++rotation) {
    ops.push_back({"rotation " + std::to_string(rotation), [rotation] { return std::make_unique<CImageApplyRotation>(rotation, true); }});
  }
  for (int channels : {1, 3}) {
    // Single pixels, single rows and single columns leave a pixel without neighbours in one or
    // both directions.
    for (const cv::Size size : {cv::Size(1, 1), cv::Size(3, 2), cv::Size(5, 1), cv::Size(1, 7), cv::Size(6, 3)}) {
      for (const auto& [name, make] : ops) {
        // The empty entry between two pages checks that a gap in the list does no harm. The pages
        // are built anew for each operation, as operations change them in place.
        std::vector<cv::Mat> pages = {test::pattern_page(size.width, size.height, channels), cv::Mat(),
                                      test::pattern_page(size.width, size.height, channels)};
        EXPECT_NO_THROW(make()->apply(pages, true)) << name << " " << size << " x" << channels;
        // The empty entry passes too, since a default cv::Mat has depth CV_8U.
        for (const cv::Mat& page : pages) EXPECT_EQ(page.depth(), CV_8U) << name;
      }
      cv::Mat page = test::pattern_page(size.width, size.height, channels);
      EXPECT_NO_THROW(hsv.apply(page, 0));
    }
  }
}

}  // namespace
}  // namespace kx::imgproc

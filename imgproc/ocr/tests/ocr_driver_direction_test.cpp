// The driver's automatic text direction over the real image-processing library beside it.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include "ocr_fixture.h"
#include "pipeline/text_direction.h"
#include "platform/driver_paths.h"

using namespace ocr_fixture;

namespace {

TEST(DriverTextDirection, TurnedPagesComeOutUpright) {
  // The driver loads libRyBase.so and libRyImgProc.so from its own folder.
  set_driver_module_path((std::string(LIBRARY_FOLDER) + "/libscanner.so").c_str());
  kx::pipeline::text_direction_binding binding;
  ASSERT_EQ(binding.load(), 0);
  for (const int rotation : {90, 270}) {
    const std::string turned = work_path("driver-turned-" + std::to_string(rotation) + ".png");
    render_page(turned, rotation);
    std::vector<cv::Mat> pages{cv::imread(turned, cv::IMREAD_COLOR)};
    ASSERT_FALSE(pages[0].empty());
    binding.turn_upright(pages);
    const std::string upright = work_path("driver-upright-" + std::to_string(rotation) + ".png");
    ASSERT_TRUE(cv::imwrite(upright, pages[0]));
    EXPECT_EQ(pages[0].cols, 1400) << rotation;
    EXPECT_EQ(tesseract_orientation(upright), 0) << rotation;
  }
  binding.release();
  set_driver_module_path(nullptr);
}

}  // namespace

// Every operation of this family takes pages of a few pixels and pages that
// are all black or all white without failing.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imgproc/image_apply_auto_crop.h"
#include "imgproc/image_apply_bw_binary.h"
#include "imgproc/image_apply_detach_noise.h"
#include "imgproc/image_apply_discard_blank.h"
#include "imgproc/image_apply_dispersion.h"
#include "imgproc/image_apply_out_hole.h"
#include "imgproc/image_multi.h"
#include "imgproc/image_multi_output_red.h"

namespace kx::imgproc {
namespace {

// Pairs an operation with the name shown when it fails. The page goes in by reference, so run may
// change it or replace it.
struct named_op {
  std::string name;
  std::function<void(cv::Mat&)> run;
};

// Each lambda builds its operation when it runs, so no state passes from one page to the next.
std::vector<named_op> operations() {
  std::vector<named_op> ops = {
      {"auto crop", [](cv::Mat& p) {
         CImageApplyAutoCrop(true, true, true, cv::Size(0, 0), false, true, 40.0, 8, 5, false, true, 1.0, 1.0)
             .apply(p, 0);
       }},
      {"auto crop, fixed size", [](cv::Mat& p) {
         // The 10 x 10 target is larger than the page in both directions for all the test sizes
         // but 60 x 40.
         CImageApplyAutoCrop(false, true, true, cv::Size(10, 10), true, false, 40.0, 1, 5, false, false, 1.0, 1.0)
             .apply(p, 0);
       }},
      {"auto crop, copy", [](cv::Mat& p) {
         CImageApplyAutoCrop(true, false, false, cv::Size(0, 0), false, false, 40.0, 8, 5, false, false, 1.0, 1.0)
             .apply(p, 0);
       }},
      {"dispersion", [](cv::Mat& p) { CImageApplyDispersion().apply(p, 0); }},
      {"discard blank", [](cv::Mat& p) { CImageApplyDiscardBlank(40.0, 30, 30.0, 200.0).apply(p, 0); }},
      {"detach noise", [](cv::Mat& p) { CImageApplyDetachNoise(3).apply(p, 0); }},
      {"red multi-output", [](cv::Mat& p) { ImageMultiOutputRed(2).apply(p); }},
      {"out hole", [](cv::Mat& p) {
         // This operation gets a list, so the page and a copy stand in as a pair. The first entry
         // shares p's pixels and the second has its own. If the operation gives the first entry a
         // new buffer, p does not see it.
         std::vector<cv::Mat> pages = {p, p.clone()};
         CImageApplyOutHole(20.0f, 0.1f, 0.1f, 0.1f, 0.1f, 50.0).apply(pages, true);
       }},
  };
  for (int type = 0; type <= 4; ++type)
    ops.push_back({"binarisation " + std::to_string(type),
                   [type](cv::Mat& p) { CImageApplyBWBinaray(type, 120.0).apply(p, 0); }});
  for (int type = 0; type <= 3; ++type)
    ops.push_back({"multi-output " + std::to_string(type), [type](cv::Mat& p) { IMageMulti(type).apply(p); }});
  return ops;
}

TEST(TinyPages, EveryOperationCopes) {
  // With two channel counts and two values, each operation meets 20 pages. All but the last size
  // are at most 5 pixels along either side.
  const std::vector<cv::Size> sizes = {{1, 1}, {2, 1}, {3, 2}, {2, 5}, {60, 40}};
  for (const named_op& op : operations()) {
    for (const cv::Size& size : sizes) {
      for (int channels : {1, 3}) {
        for (int value : {0, 255}) {
          // A new page for each run, since the one before may have been changed or emptied. A
          // single value throughout means no edges and no spread of levels to work from.
          cv::Mat page(size, CV_8UC(channels), cv::Scalar::all(value));
          EXPECT_NO_THROW(op.run(page)) << op.name << " " << size << " " << channels << " " << value;
          // An operation may leave the page empty, and that is no failure here; only a page that
          // remains must hold 8-bit samples.
          if (!page.empty()) {
            EXPECT_EQ(page.depth(), CV_8U) << op.name;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace kx::imgproc

// Small simulated scans: light paper with dark marks on a dark lid.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

namespace kx::imgproc::test {

struct scan {
  cv::Mat page;
  std::vector<cv::Point2f> quad;  // paper corners in the page: top-left, top-right, bottom-right, bottom-left
};

// Paper of the given size turned counter-clockwise (on screen) by skew
// degrees, centred on a lid of value 20 with a bright 2-pixel stripe; a dark
// square marks the paper's top-left corner. holes: centres in paper
// coordinates punched through to the lid.
scan paper_on_lid(cv::Size paper, double skew, int channels, int paper_value = 230,
                  const std::vector<cv::Point2f>& holes = {}, int hole_radius = 0);

// The same sheet's back as the scanner sees it: the mirror image of a scan of
// the paper turned over, holes at mirrored places.
scan back_side(cv::Size paper, double skew, int channels,
             const std::vector<cv::Point2f>& holes, int hole_radius);

}  // namespace kx::imgproc::test

// Contour, rectangle and mask helpers shared by the cropping, blank-page and
// hole-removal operations.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

namespace kx::imgproc {

using contour_list = std::vector<std::vector<cv::Point>>;

// OpenCV's contour search with the simple chain approximation. The image is
// scratch. When nothing is found the contours are emptied and the hierarchy is
// left as it was.
void find_contours(cv::Mat& binary, contour_list& contours, std::vector<cv::Vec4i>& hierarchy,
                   int retrieval_mode, cv::Point offset = cv::Point());

// The counter-clockwise convex hull as points; cleared first, left empty when
// there is no hull.
void convex_hull_points(const std::vector<cv::Point>& points, std::vector<cv::Point>& hull);

// Fills every polygon at once, 8-connected edges; no polygons change nothing.
void fill_polygons(cv::Mat& image, const contour_list& polygons, const cv::Scalar& color);

// All points, in order, of the contours without a parent.
std::vector<cv::Point> outer_contour_points(const contour_list& contours,
                                            const std::vector<cv::Vec4i>& hierarchy);

// The minimum-area rectangle with its angle brought into -45 to 45 degrees,
// width and height exchanged with each quarter turn; all zero for no points.
// OpenCV 4.5.1 and later report angles in (0, 90], older ones in [-90, 0): the
// normalisation gives the same rectangle for both.
cv::RotatedRect upright_min_area_rect(const std::vector<cv::Point>& points);

// The four corners in OpenCV's order, rounded to integers.
std::vector<cv::Point> rect_corner_points(const cv::RotatedRect& rect);

// The bitwise OR of the three channels of a 3-channel image; any other image
// is copied.
cv::Mat channel_or(const cv::Mat& image);

// 255 where the channel OR (or the 1-channel image itself) is above the
// threshold, 0 elsewhere.
void binarize_channel_or(const cv::Mat& image, cv::Mat& binary, double threshold);

}  // namespace kx::imgproc

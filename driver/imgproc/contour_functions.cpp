// Contour, rectangle and mask helpers of the cropping, blank-page and hole operations.
#include "imgproc/contour_functions.h"

#include <algorithm>
#include <utility>

#include <opencv2/imgproc.hpp>

namespace kx::imgproc {

// Turns a thresholded image into contours, gathers the points of the outermost ones and fits a
// hull or a smallest rectangle to them; the masks come from OR-ing the colour channels. No state
// is kept here, so the caller carries contours and hierarchy from one step to the next. Empty
// point lists return early.
void find_contours(cv::Mat& binary, contour_list& contours, std::vector<cv::Vec4i>& hierarchy,
                   int retrieval_mode, cv::Point offset) {
  contours.clear();
  if (binary.empty()) return;
  std::vector<cv::Vec4i> found_hierarchy;
  cv::findContours(binary, contours, found_hierarchy, retrieval_mode, cv::CHAIN_APPROX_SIMPLE,
                   offset);
  if (!contours.empty()) hierarchy = std::move(found_hierarchy);
}

void convex_hull_points(const std::vector<cv::Point>& points, std::vector<cv::Point>& hull) {
  // Clearing comes before reading, so `hull` must not be the same vector as `points`.
  hull.clear();
  if (points.empty()) return;
  cv::convexHull(points, hull, false, true);
}

void fill_polygons(cv::Mat& image, const contour_list& polygons, const cv::Scalar& color) {
  if (polygons.empty()) return;
  // One call for all polygons applies the even-odd rule across them, so an area inside two of them
  // stays unpainted.
  cv::fillPoly(image, polygons, color, cv::LINE_8, 0, cv::Point());
}

std::vector<cv::Point> outer_contour_points(const contour_list& contours,
                                            const std::vector<cv::Vec4i>& hierarchy) {
  std::vector<cv::Point> points;
  // find_contours can leave an older, longer hierarchy beside no contours; the smaller count keeps
  // the indexing within both.
  const size_t n = std::min(contours.size(), hierarchy.size());
  for (size_t i = 0; i < n; ++i) {
    if (hierarchy[i][3] == -1) points.insert(points.end(), contours[i].begin(), contours[i].end());
  }
  return points;
}

cv::RotatedRect upright_min_area_rect(const std::vector<cv::Point>& points) {
  if (points.empty()) return cv::RotatedRect(cv::Point2f(0, 0), cv::Size2f(0, 0), 0);
  cv::RotatedRect rect = cv::minAreaRect(points);
  // An angle of -80 with size 30 x 100 becomes 10 with 100 x 30; exactly -45 or 45 stays as it is.
  if (rect.angle < -45) {
    rect.angle += 90;
    std::swap(rect.size.width, rect.size.height);
  }
  if (rect.angle > 45) {
    rect.angle -= 90;
    std::swap(rect.size.width, rect.size.height);
  }
  return rect;
}

std::vector<cv::Point> rect_corner_points(const cv::RotatedRect& rect) {
  cv::Point2f corners[4];
  rect.points(corners);
  std::vector<cv::Point> points;
  points.reserve(4);
  for (const cv::Point2f& c : corners) {
    points.emplace_back(cvRound(c.x), cvRound(c.y));
  }
  return points;
}

cv::Mat channel_or(const cv::Mat& image) {
  if (image.channels() != 3) return image.clone();
  cv::Mat planes[3];
  cv::split(image, planes);
  cv::Mat result;
  cv::bitwise_or(planes[0], planes[1], result);
  cv::bitwise_or(result, planes[2], result);
  return result;
}

void binarize_channel_or(const cv::Mat& image, cv::Mat& binary, double threshold) {
  const cv::Mat source = image.channels() == 3 ? channel_or(image) : image;
  // Strictly above: at threshold 40, a sample of 40 gives 0 and 41 gives 255.
  cv::threshold(source, binary, threshold, 255, cv::THRESH_BINARY);
}

}  // namespace kx::imgproc

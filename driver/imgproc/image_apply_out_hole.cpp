// Punch holes found on both sides of a sheet and filled.
#include "imgproc/image_apply_out_hole.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <opencv2/imgproc.hpp>

#include "imgproc/reduced_copy.h"

namespace kx::imgproc {
namespace {

// Finds the narrowest band of neighbouring values that holds enough pixels and returns the mean of
// that band; among equally narrow bands the darkest wins.
int background_value(const cv::Mat& channel, int area) {
  // An empty region has no band of values: as when no band qualifies.
  if (channel.empty()) return 255;
  const cv::Mat small = reduced_copy(channel, 0.25, cv::INTER_LINEAR);
  long long histogram[256] = {};
  for (int y = 0; y < small.rows; ++y) {
    const uchar* row = small.ptr<uchar>(y);
    for (int x = 0; x < small.cols; ++x) ++histogram[row[x]];
  }
  // Prefix sums of counts and of value x count for values 0 to 255.
  long long counts[257] = {};
  long long weights[257] = {};
  for (int v = 0; v < 256; ++v) {
    counts[v + 1] = counts[v] + histogram[v];
    weights[v + 1] = weights[v] + histogram[v] * v;
  }
  // At least one pixel, so that a tiny area never averages an empty band.
  const long long needed = std::max(area / 32, 1);
  for (int width = 1; width < 255; ++width) {
    for (int low = 1; low <= 255 - width; ++low) {
      // The band covers low to low + width - 1: low 200 and width 3 count the values 200, 201 and
      // 202. Values 0 and 255 are in no band, so a pure white channel falls through to the 255
      // below.
      const long long count = counts[low + width] - counts[low];
      if (count >= needed) return static_cast<int>((weights[low + width] - weights[low]) / count);
    }
  }
  return 255;
}

// The back rectangle refers to the mirrored back image, so apply must mirror it again before
// touching the real page.
struct common_region {
  cv::Rect front;
  cv::Rect back;
  cv::RotatedRect mask;
};

// Equal-sized regions around the paper on both sides, cut equally where either
// leaves its image, and the paper rectangle in region coordinates.
common_region find_common_region(const cv::RotatedRect& rf, cv::Size sf, const cv::RotatedRect& rb,
                                 cv::Size sb) {
  const cv::Rect bf = rf.boundingRect();
  const cv::Rect bb = rb.boundingRect();
  // Both regions get the average size and are centred on their own paper, so a small size
  // difference is shared between the sides.
  const int w = (bf.width + bb.width) / 2;
  const int h = (bf.height + bb.height) / 2;
  common_region r;
  r.mask = cv::RotatedRect(cv::Point2f(w / 2.0f, h / 2.0f),
                           cv::Size2f((rf.size.width + rb.size.width) / 2,
                                      (rf.size.height + rb.size.height) / 2),
                           (rf.angle + rb.angle) / 2);
  const int x1 = bf.x + (bf.width - w) / 2;
  const int y1 = bf.y + (bf.height - h) / 2;
  const int x2 = bb.x + (bb.width - w) / 2;
  const int y2 = bb.y + (bb.height - h) / 2;
  r.front = cv::Rect(x1, y1, w, h) & cv::Rect(0, 0, sf.width, sf.height);
  r.back = cv::Rect(x2, y2, w, h) & cv::Rect(0, 0, sb.width, sb.height);

  // A cut is the number of columns a region lost at the image's left edge, and the side that lost
  // fewer gives up the difference. If the front lost 0 and the back 5, the front starts 5 columns
  // later and is 5 narrower, so equal columns still match.
  const int cut_left_f = r.front.x - x1;
  const int cut_left_b = r.back.x - x2;
  if (cut_left_b < cut_left_f) {
    r.back.x = x2 + cut_left_f;
    r.back.width -= cut_left_f - cut_left_b;
    r.mask.center.x -= static_cast<float>(cut_left_f - cut_left_b);
  } else {
    r.front.x = x1 + cut_left_b;
    r.front.width -= cut_left_b - cut_left_f;
    r.mask.center.x -= static_cast<float>(cut_left_b - cut_left_f);
  }
  const int cut_top_f = r.front.y - y1;
  const int cut_top_b = r.back.y - y2;
  if (cut_top_b < cut_top_f) {
    r.back.y = y2 + cut_top_f;
    r.back.height -= cut_top_f - cut_top_b;
    r.mask.center.y -= static_cast<float>(cut_top_f - cut_top_b);
  } else {
    r.front.y = y1 + cut_top_b;
    r.front.height -= cut_top_b - cut_top_f;
    r.mask.center.y -= static_cast<float>(cut_top_b - cut_top_f);
  }

  // Right and bottom cuts change only the sizes, as both regions keep their top-left corners.
  // Equal sizes are required by the bitwise OR in apply.
  const int cut_right_f = x1 + w - (r.front.x + r.front.width);
  const int cut_right_b = x2 + w - (r.back.x + r.back.width);
  if (cut_right_b < cut_right_f) {
    r.back.width -= cut_right_f - cut_right_b;
  } else {
    r.front.width -= cut_right_b - cut_right_f;
  }
  const int cut_bottom_f = y1 + h - (r.front.y + r.front.height);
  const int cut_bottom_b = y2 + h - (r.back.y + r.back.height);
  if (cut_bottom_b < cut_bottom_f) {
    r.back.height -= cut_bottom_f - cut_bottom_b;
  } else {
    r.front.height -= cut_bottom_b - cut_bottom_f;
  }
  return r;
}

// Dividing by u, which is at most 1, takes a rectangle from the reduced image back to full size:
// with u = 0.5 an x of 101 becomes 202. Fractions are cut off.
cv::Rect scaled_down(const cv::Rect& r, double u) {
  return cv::Rect(static_cast<int>(r.x / u), static_cast<int>(r.y / u), static_cast<int>(r.width / u),
                  static_cast<int>(r.height / u));
}

// Hole points count from the region's corner. Where the page clips the region, the shift makes up
// for it: a region at x = -3 is clipped to 0, so its points move by -3. The target is a view, so
// drawing changes the page itself.
void fill_each(cv::Mat& page, const cv::Rect& region, const contour_list& holes,
               const cv::Scalar& colour) {
  const cv::Rect inside = region & cv::Rect(0, 0, page.cols, page.rows);
  if (inside.empty()) return;
  cv::Mat target = page(inside);
  const cv::Point shift = region.tl() - inside.tl();
  for (const auto& hole : holes) {
    std::vector<cv::Point> moved;
    moved.reserve(hole.size());
    for (const cv::Point& p : hole) moved.push_back(p + shift);
    fill_polygons(target, {moved}, colour);
  }
}

// Keeps the contours (with their hierarchy entries) for which keep is true;
// the kept entries keep their (now stale) indices.
template <typename Keep>
void keep_contours(contour_list& contours, std::vector<cv::Vec4i>& hierarchy, Keep keep) {
  size_t kept = 0;
  for (size_t i = 0; i < contours.size(); ++i) {
    if (!keep(i)) continue;
    // Entries move only towards the front, so keep(i) still finds contour i in its place. Skipping
    // kept == i avoids moving a vector onto itself, which could lose its points.
    if (kept != i) {
      contours[kept] = std::move(contours[i]);
      if (i < hierarchy.size()) hierarchy[kept] = hierarchy[i];
    }
    ++kept;
  }
  contours.resize(kept);
  if (hierarchy.size() > kept) hierarchy.resize(kept);
}

// Contours of fewer than 10 points go before the paper is measured, so that tiny specks do not
// stretch its rectangle.
void drop_short_contours(contour_list& contours, std::vector<cv::Vec4i>& hierarchy) {
  keep_contours(contours, hierarchy, [&](size_t i) { return contours[i].size() >= 10; });
}

}  // namespace

// The area must be in pixels of the same scale as the region, since background_value derives its
// pixel quota from it.
cv::Scalar background_color(const cv::Mat& region, int area) {
  if (region.channels() == 3) {
    cv::Mat planes[3];
    cv::split(region, planes);
    return cv::Scalar(background_value(planes[0], area), background_value(planes[1], area),
                      background_value(planes[2], area), 0);
  }
  return cv::Scalar::all(background_value(region, area));
}

CImageApplyOutHole::CImageApplyOutHole(float border_size, float top, float bottom, float left,
                                       float right, double threshold)
    : border_size_(border_size),
      top_(top),
      bottom_(bottom),
      left_(left),
      right_(right),
      threshold_(threshold) {}

// A single page is left alone, because a hole is recognised by comparing both sides of the sheet.
void CImageApplyOutHole::apply(cv::Mat&, int) {}

// Accepts childless contours of fitting size that lie wholly in the band between the paper's edge
// and an inner rectangle. Contours failing the child or size test are removed from candidates for
// good. The accepted ones are copies, so the caller may rescale them and still run the filter
// again.
contour_list CImageApplyOutHole::hole_filter(contour_list& candidates,
                                             std::vector<cv::Vec4i>& hierarchy,
                                             const cv::RotatedRect& mask, float minimum) const {
  const double radians = mask.angle * CV_PI / 180.0;
  // Unequal margins move the inner rectangle's centre by half their difference, turned with the
  // paper. For a width of 1000, left 0.1 and right 0, the centre moves 50 to the right and the
  // width is 900, leaving a band of 100 on the left only.
  const double dx = (left_ - right_) * mask.size.width / 2.0;
  const double dy = (top_ - bottom_) * mask.size.height / 2.0;
  const cv::RotatedRect inner(
      cv::Point2f(static_cast<float>(mask.center.x + dx * std::cos(radians) - dy * std::sin(radians)),
                  static_cast<float>(mask.center.y + dy * std::cos(radians) + dx * std::sin(radians))),
      cv::Size2f((1 - left_ - right_) * mask.size.width, (1 - top_ - bottom_) * mask.size.height),
      mask.angle);
  const std::vector<cv::Point> outer_polygon = rect_corner_points(mask);
  const std::vector<cv::Point> inner_polygon = rect_corner_points(inner);

  contour_list accepted;
  keep_contours(candidates, hierarchy, [&](size_t i) {
    // Element 2 is the first child in OpenCV's hierarchy. The indices go stale once contours are
    // removed, but a comparison with -1 stays valid.
    if (i < hierarchy.size() && hierarchy[i][2] != -1) return false;
    const cv::RotatedRect r = upright_min_area_rect(candidates[i]);
    const float w = r.size.width;
    const float h = r.size.height;
    // Both sides must lie between minimum and six times minimum, inclusive: 20 to 120 for a
    // minimum of 20.
    if (minimum > w || minimum > h || w > 6 * minimum || h > 6 * minimum) return false;
    // The polygon test gives 0 on an edge, so a single point touching the paper's outline or the
    // inner rectangle disqualifies the contour.
    const bool in_band = std::all_of(candidates[i].begin(), candidates[i].end(), [&](cv::Point p) {
      const cv::Point2f q(static_cast<float>(p.x), static_cast<float>(p.y));
      return cv::pointPolygonTest(outer_polygon, q, false) > 0 &&
             cv::pointPolygonTest(inner_polygon, q, false) < 0;
    });
    // Outside the band: skipped but kept for the other side.
    if (in_band) accepted.push_back(candidates[i]);
    return true;
  });
  return accepted;
}

void CImageApplyOutHole::apply(std::vector<cv::Mat>& pages, bool duplex) {
  if (pages.size() < 2 || pages[0].empty() || pages[1].empty()) return;
  cv::Mat& front = pages[0];
  cv::Mat& back = pages[1];
  // Detection runs on a front at most 2448 pixels wide; 4896 columns give u = 0.5. The back uses
  // the same factor to keep the two sides comparable.
  const double u = std::min(1.0, 2448.0 / front.cols);
  cv::Mat front_small = front;
  cv::Mat back_small = back;
  if (u != 1.0) {
    cv::resize(front, front_small, cv::Size(), u, u, cv::INTER_LINEAR);
    cv::resize(back, back_small, cv::Size(), u, u, cv::INTER_LINEAR);
  }

  cv::Mat bf;
  cv::Mat bb;
  binarize_channel_or(front_small, bf, threshold_);
  binarize_channel_or(back_small, bb, threshold_);
  // The opening removes horizontal runs shorter than this width, 5 pixels at full scale. Below u =
  // 0.2 it would be 0, which is no valid element size, so the step is skipped.
  const int open_width = static_cast<int>(u * 5);
  if (open_width > 0) {
    const cv::Mat element = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(open_width, 1));
    cv::morphologyEx(bf, bf, cv::MORPH_OPEN, element, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
                     cv::Scalar(0));
    cv::morphologyEx(bb, bb, cv::MORPH_OPEN, element, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
                     cv::Scalar(0));
  }
  // Mirrored so that a hole through the sheet falls on the same spot in both images.
  cv::flip(bb, bb, 1);

  contour_list contours_f;
  contour_list contours_b;
  std::vector<cv::Vec4i> hierarchy_f;
  std::vector<cv::Vec4i> hierarchy_b;
  cv::Mat scratch = bf.clone();
  find_contours(scratch, contours_f, hierarchy_f, cv::RETR_CCOMP);
  scratch = bb.clone();
  find_contours(scratch, contours_b, hierarchy_b, cv::RETR_CCOMP);
  drop_short_contours(contours_f, hierarchy_f);
  drop_short_contours(contours_b, hierarchy_b);
  const std::vector<cv::Point> pf = outer_contour_points(contours_f, hierarchy_f);
  const std::vector<cv::Point> pb = outer_contour_points(contours_b, hierarchy_b);
  if (pf.empty() || pb.empty()) return;

  const cv::RotatedRect rf = upright_min_area_rect(pf);
  const cv::RotatedRect rb = upright_min_area_rect(pb);
  // Papers differing by more than 20 reduced pixels in either direction cannot be matched, and
  // both pages stay as they are.
  if (std::abs(rf.size.width - rb.size.width) > 20 || std::abs(rf.size.height - rb.size.height) > 20)
    return;

  common_region region = find_common_region(rf, bf.size(), rb, bb.size());
  // Evening out the cuts can leave nothing of a region, and taking an empty or negative part of an
  // image must be avoided.
  if (region.front.width <= 0 || region.front.height <= 0 || region.back.width <= 0 ||
      region.back.height <= 0)
    return;

  cv::Mat holes;
  // After the OR and the inversion only pixels unset on both sides are set, so dark print on one
  // side alone drops out.
  cv::bitwise_or(bf(region.front), bb(region.back), holes);
  cv::bitwise_not(holes, holes);
  // Cut every dark area outside the paper off the paper's edge.
  cv::polylines(holes, rect_corner_points(region.mask), true, cv::Scalar(0),
                std::max(1, static_cast<int>(u * 18)), cv::LINE_8);
  // Growing the spots makes the fill cover the rim of a hole too. The size limits in hole_filter
  // therefore apply to the grown spots.
  const int grow = static_cast<int>(u * 16);
  if (grow > 0) {
    cv::dilate(holes, holes, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(grow, grow)),
               cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::Scalar(255));
  }

  contour_list candidates;
  std::vector<cv::Vec4i> hierarchy;
  // The full tree supplies the child links that hole_filter tests.
  find_contours(holes, candidates, hierarchy, cv::RETR_TREE);
  const float minimum = static_cast<float>(border_size_ * u);

  contour_list front_holes = hole_filter(candidates, hierarchy, region.mask, minimum);
  // Back to full-size pixels, still counted from the region's corner as fill_each expects.
  for (auto& hole : front_holes)
    for (auto& p : hole) p = cv::Point(cvRound(p.x / u), cvRound(p.y / u));
  // The colour is taken before filling: at u = 1 front_small shares its pixels with front, and
  // filled holes would count as background.
  const cv::Scalar front_colour =
      background_color(front_small(region.front), static_cast<int>(rf.size.width * rf.size.height));
  fill_each(front, scaled_down(region.front, u), front_holes, front_colour);

  // In simplex the back only helped to find the holes and is not changed.
  if (!duplex) return;
  // Undoes the mirroring for the region: in 1000 columns, a region 900 wide at x = 30 sits at 70
  // in the real back.
  region.back.x = back_small.cols - region.back.width - region.back.x;
  const cv::Scalar back_colour =
      background_color(back_small(region.back), static_cast<int>(rb.size.width * rb.size.height));
  contour_list back_holes = hole_filter(candidates, hierarchy, region.mask, minimum);
  // Points are mirrored inside the region before scaling, so column 0 of a region 900 wide becomes
  // column 899.
  for (auto& hole : back_holes)
    for (auto& p : hole)
      p = cv::Point(cvRound((region.back.width - p.x - 1) / u), cvRound(p.y / u));
  fill_each(back, scaled_down(region.back, u), back_holes, back_colour);
}

}  // namespace kx::imgproc

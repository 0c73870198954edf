// Finding, straightening and cropping the paper, and filling what lies outside it.
#include "imgproc/image_apply_auto_crop.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include "imgproc/banded_deskew.h"
#include "imgproc/page_pool.h"
#include "imgproc/reduced_copy.h"
#include "imgproc/row_bands.h"

namespace kx::imgproc {
namespace {

bool is_one(double factor) { return factor >= 0.999999 && factor <= 1.000001; }

// The first three corners (bottom-left, top-left, top-right of an unrotated
// rectangle), one pixel to the left.
std::array<cv::Point2f, 3> shifted_corners(const cv::RotatedRect& rect) {
  cv::Point2f corners[4];
  rect.points(corners);
  return {cv::Point2f(corners[0].x - 1, corners[0].y), cv::Point2f(corners[1].x - 1, corners[1].y),
          cv::Point2f(corners[2].x - 1, corners[2].y)};
}

// binarize_channel_or in one pass: 255 where the channels' bitwise OR lies
// above the threshold (cut to an integer, as OpenCV's 8-bit threshold does).
void bright_mask(const cv::Mat& image, cv::Mat& mask, double threshold) {
  if (image.channels() != 3) {
    binarize_channel_or(image, mask, threshold);
    return;
  }
  create_pooled(mask, image.size(), CV_8UC1);
  const int level = cvFloor(threshold);
  for (int y = 0; y < image.rows; ++y) {
    const uchar* src = image.ptr<uchar>(y);
    uchar* dst = mask.ptr<uchar>(y);
    for (int x = 0; x < image.cols; ++x, src += 3)
      dst[x] = (src[0] | src[1] | src[2]) > level ? 255 : 0;
  }
}

// Bytewise AND and OR of a row into another.
void and_into(uchar* out, const uchar* in, int n) {
  int x = 0;
#if CV_SIMD128
  for (; x + 16 <= n; x += 16) cv::v_store(out + x, cv::v_load(out + x) & cv::v_load(in + x));
#endif
  for (; x < n; ++x) out[x] &= in[x];
}

void or_into(uchar* out, const uchar* in, int n) {
  int x = 0;
#if CV_SIMD128
  for (; x + 16 <= n; x += 16) cv::v_store(out + x, cv::v_load(out + x) | cv::v_load(in + x));
#endif
  for (; x < n; ++x) out[x] |= in[x];
}

// 255 where the bitwise OR of the three samples of every other pixel of a
// row of `pixels` lies above the level, else 0; n outputs.
void bright_even_pixels(const uchar* src, uchar* out, int n, int pixels, int level) {
  int x = 0;
#if CV_SIMD128
  const cv::v_uint8x16 limit = cv::v_setall_u8(static_cast<uchar>(std::clamp(level, 0, 255)));
  const cv::v_uint16x8 low_bytes = cv::v_setall_u16(0xff);
  const int vector_end = level >= 0 && level < 255 ? std::min(n, pixels / 2) : 0;
  for (; x + 16 <= vector_end; x += 16, src += 96) {
    cv::v_uint8x16 b0, g0, r0, b1, g1, r1;
    cv::v_load_deinterleave(src, b0, g0, r0);
    cv::v_load_deinterleave(src + 48, b1, g1, r1);
    const cv::v_uint16x8 first = cv::v_reinterpret_as_u16(b0 | g0 | r0) & low_bytes;
    const cv::v_uint16x8 second = cv::v_reinterpret_as_u16(b1 | g1 | r1) & low_bytes;
    cv::v_store(out + x, cv::v_pack(first, second) > limit);
  }
#endif
  for (; x < n; ++x, src += 6) out[x] = (src[0] | src[1] | src[2]) > level ? 255 : 0;
}

// The measuring mask in one pass over every other row and column of an 8-bit
// page (the half-size nearest-neighbour image takes the even ones, and the
// half size never reaches past the page's last row or column), with the
// opening by a row of `element` pixels done per row as OpenCV's morphology
// does it: erode then dilate over x - element / 2 .. x + (element - 1) / 2,
// black beyond the row's ends.
void half_size_mask(const cv::Mat& page, cv::Size half, cv::Mat& mask, double threshold,
                    int element, int threads) {
  create_pooled(mask, half, CV_8UC1);
  const int level = cvFloor(threshold);
  const int width = half.width;
  const int before = element > 1 ? element / 2 : 0;
  const int span = element > 1 ? element : 1;
  const int bands = band_count(threads, half.height);
  run_bands(threads, bands, [&](int band) {
    // Rows with black margins, so the windows need no bounds.
    std::vector<uchar> bright(static_cast<size_t>(width + span), 0);
    std::vector<uchar> eroded(static_cast<size_t>(width + span), 0);
    uchar* const b = bright.data() + before;
    uchar* const e = eroded.data() + before;
    const int end = band_start(half.height, band + 1, bands);
    for (int y = band_start(half.height, band, bands); y < end; ++y) {
      const uchar* src = page.ptr<uchar>(2 * y);
      uchar* dst = mask.ptr<uchar>(y);
      uchar* row = span > 1 ? b : dst;
      if (page.channels() == 3) {
        bright_even_pixels(src, row, width, page.cols, level);
      } else {
        for (int x = 0; x < width; ++x) row[x] = src[2 * x] > level ? 255 : 0;
      }
      if (span == 1) continue;
      std::copy_n(bright.data(), width, e);
      for (int k = 1; k < span; ++k) and_into(e, bright.data() + k, width);
      std::copy_n(eroded.data(), width, dst);
      for (int k = 1; k < span; ++k) or_into(dst, eroded.data() + k, width);
    }
  });
}

// The canvas outside the region that the paper is drawn into: the drawing
// writes every pixel of the region, so only the rest needs the fill colour.
void fill_around(cv::Mat& canvas, const cv::Rect& region, const cv::Scalar& colour) {
  const cv::Rect inside = region & cv::Rect(0, 0, canvas.cols, canvas.rows);
  if (inside.empty()) {
    canvas.setTo(colour);
    return;
  }
  canvas.rowRange(0, inside.y).setTo(colour);
  canvas.rowRange(inside.y + inside.height, canvas.rows).setTo(colour);
  cv::Mat band = canvas.rowRange(inside.y, inside.y + inside.height);
  band.colRange(0, inside.x).setTo(colour);
  band.colRange(inside.x + inside.width, canvas.cols).setTo(colour);
}

int most_frequent_bin(const int* histogram, int fallback) {
  int best = fallback;
  int best_count = 0;
  for (int v = 5; v < 256; ++v) {
    if (histogram[v] > best_count) {
      best = v;
      best_count = histogram[v];
    }
  }
  return best;
}

}  // namespace

paper_outline find_paper_outline(const cv::Mat& page, double threshold, int noise,
                                 bool keep_measuring, int threads) {
  paper_outline paper;
  // Noise 1 would give a zero-width element: no stripe is that narrow, so no opening.
  const int element_width = noise > 0 ? static_cast<int>(noise * 0.5) : 0;
  const cv::Size half(cv::saturate_cast<int>(page.cols * 0.5), cv::saturate_cast<int>(page.rows * 0.5));
  cv::Mat mask;
  if (!keep_measuring && half.width > 0 && half.height > 0 && page.depth() == CV_8U &&
      (page.channels() == 1 || page.channels() == 3)) {
    half_size_mask(page, half, mask, threshold, element_width, threads);
  } else {
    // The half-size image and the mask go into pooled memory: fresh memory
    // costs more here than the measuring itself.
    if (half.width > 0 && half.height > 0) {
      create_pooled(paper.measuring, half, page.type());
      cv::resize(page, paper.measuring, cv::Size(), 0.5, 0.5, cv::INTER_NEAREST);
    } else {
      paper.measuring = reduced_copy(page, 0.5, cv::INTER_NEAREST);
    }
    bright_mask(paper.measuring, mask, threshold);
    if (element_width > 0) {
      cv::morphologyEx(mask, mask, cv::MORPH_OPEN,
                       cv::getStructuringElement(cv::MORPH_RECT, cv::Size(element_width, 1)),
                       cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::Scalar(0));
    }
  }
  std::vector<cv::Vec4i> hierarchy;
  find_contours(mask, paper.contours, hierarchy, cv::RETR_EXTERNAL);
  for (auto& contour : paper.contours)
    for (auto& point : contour) point *= 2;
  paper.points = outer_contour_points(paper.contours, hierarchy);
  paper.rect = upright_min_area_rect(paper.points);
  return paper;
}

cv::Scalar most_frequent_color(const cv::Mat& image) {
  if (image.channels() == 3) {
    int histograms[3][256] = {};
    for (int y = 0; y < image.rows; ++y) {
      const auto* row = image.ptr<cv::Vec3b>(y);
      for (int x = 0; x < image.cols; ++x) {
        const cv::Vec3b& p = row[x];
        if (p[0] + p[1] + p[2] < 60) {
          for (auto& h : histograms) ++h[0];
        } else {
          for (int c = 0; c < 3; ++c) ++histograms[c][p[c]];
        }
      }
    }
    return cv::Scalar(most_frequent_bin(histograms[0], 0), most_frequent_bin(histograms[1], 0),
                      most_frequent_bin(histograms[2], 0), 0);
  }
  int histogram[256] = {};
  for (int y = 0; y < image.rows; ++y) {
    const uchar* row = image.ptr<uchar>(y);
    for (int x = 0; x < image.cols; ++x) ++histogram[row[x] < 20 ? 0 : row[x]];
  }
  return cv::Scalar(most_frequent_bin(histogram, 5), 0, 0, 0);
}

CImageApplyAutoCrop::CImageApplyAutoCrop(bool crop, bool deskew, bool fill_blank, cv::Size fixed_size,
                                         bool convex, bool fill_color, double threshold, int noise,
                                         int indent, bool normal_crop, bool dispersion, double fx,
                                         double fy)
    : crop_(crop),
      deskew_(deskew),
      fill_blank_(fill_blank),
      convex_(convex),
      fill_color_(fill_color),
      dispersion_(dispersion),
      threshold_(threshold),
      noise_(noise),
      indent_(indent),
      normal_crop_(normal_crop),
      fixed_size_(fixed_size),
      fx_(fx),
      fy_(fy) {}

cv::Mat CImageApplyAutoCrop::fixed_cut(const cv::Mat& page) const {
  const cv::Rect window((page.cols - fixed_size_.width) / 2, 70, fixed_size_.width,
                        fixed_size_.height);
  const cv::Rect inside = window & cv::Rect(0, 0, page.cols, page.rows);
  if (inside.empty()) return cv::Mat();
  return page(inside).clone();
}

cv::Size CImageApplyAutoCrop::canvas_size(const cv::RotatedRect& rect) const {
  if (!crop_) return fixed_size_;
  if (deskew_)
    return cv::Size(static_cast<int>(std::lround(rect.size.width)),
                    static_cast<int>(std::lround(rect.size.height)));
  return rect.boundingRect().size();
}

void CImageApplyAutoCrop::apply(cv::Mat& page, int) {
  if (page.empty()) return;
  if (!is_one(fx_) || !is_one(fy_)) cv::resize(page, page, cv::Size(), fx_, fy_, cv::INTER_LINEAR);
  const bool fixed_zero = fixed_size_.width == 0 && fixed_size_.height == 0;
  if (!crop_ && !deskew_ && !fill_blank_ && fixed_zero) return;
  if (normal_crop_) {
    page = fixed_cut(page);
    return;
  }
  if (!crop_ && !deskew_ && !fill_blank_ && (fixed_size_.width <= 0 || fixed_size_.height <= 0)) {
    page = page.clone();
    return;
  }

  const int threads = threads_ > 0 ? threads_ : band_threads(page.total());
  const paper_outline paper =
      find_paper_outline(page, threshold_, noise_, fill_blank_ && fill_color_, threads);
  if (paper.points.empty()) {
    page = crop_ ? page.clone() : fixed_cut(page);
    return;
  }
  const cv::RotatedRect& rect = paper.rect;
  // The fringe correction covers the paper's box, each row corrected just
  // before the warp or the copy reads it.
  const cv::Rect fringe_box = dispersion_ ? cv::boundingRect(paper.points) &
                                                cv::Rect(0, 0, page.cols, page.rows)
                                          : cv::Rect();
  const cv::Scalar colour = !fill_blank_ ? cv::Scalar::all(0)
                            : fill_color_ ? most_frequent_color(paper.measuring)
                                          : cv::Scalar::all(255);
  const cv::Size size = canvas_size(rect);
  // A paper outline of no extent leaves nothing to place; a page that is not
  // warped gets its fringes corrected all the same, as when it is copied.
  if (size.width <= 0 || size.height <= 0) {
    if (!warps(rect)) {
      cv::Mat nothing;
      copy_with_fringes(page, cv::Rect(), nothing, fringe_box, threads);
    }
    page = cv::Mat();
    return;
  }
  cv::Mat canvas;
  create_pooled(canvas, size, page.type());

  cv::Rect region;
  if (warps(rect)) {
    const int w = static_cast<int>(rect.size.width);
    const int h = static_cast<int>(rect.size.height);
    region = cv::Rect((size.width - w) / 2, (size.height - h) / 2, w, h) &
             cv::Rect(0, 0, size.width, size.height);
    const auto src = shifted_corners(rect);
    const cv::Point2f dst[3] = {cv::Point2f(0, static_cast<float>(h)), cv::Point2f(0, 0),
                                cv::Point2f(static_cast<float>(w), 0)};
    fill_around(canvas, region, colour);
    cv::Mat target = canvas(region);
    deskew_with_fringes(page, target, cv::getAffineTransform(src.data(), dst), fringe_box,
                        threads);
  } else {
    cv::Rect box = cv::boundingRect(paper.points);
    if (box.width > size.width) {
      box.x += (box.width - size.width) / 2;
      box.width = size.width;
    }
    if (box.height > size.height) {
      box.y += (box.height - size.height) / 2;
      box.height = size.height;
    }
    box &= cv::Rect(0, 0, page.cols, page.rows);
    region = cv::Rect((size.width - box.width) / 2, (size.height - box.height) / 2, box.width,
                      box.height);
    fill_around(canvas, region, colour);
    cv::Mat target = canvas(region);
    copy_with_fringes(page, region.empty() ? cv::Rect() : box, target, fringe_box, threads);
  }
  if (fill_blank_ && !region.empty()) fill_outside(canvas, region, paper, colour);
  page = canvas;
}

void CImageApplyAutoCrop::fill_outside(cv::Mat& canvas, const cv::Rect& region,
                                       const paper_outline& paper, const cv::Scalar& colour) const {
  contour_list contours;
  if (convex_) {
    contours.emplace_back();
    convex_hull_points(paper.points, contours.back());
  } else {
    contours = paper.contours;
  }

  cv::Point2f src[3];
  int w = 0;
  int h = 0;
  if (warps(paper.rect)) {
    const auto corners = shifted_corners(paper.rect);
    std::copy(corners.begin(), corners.end(), src);
    w = static_cast<int>(paper.rect.size.width);
    h = static_cast<int>(paper.rect.size.height);
  } else {
    const cv::Rect b = paper.rect.boundingRect();
    src[0] = cv::Point2f(static_cast<float>(b.x), static_cast<float>(b.y + b.height - 1));
    src[1] = cv::Point2f(static_cast<float>(b.x), static_cast<float>(b.y));
    src[2] = cv::Point2f(static_cast<float>(b.x + b.width - 1), static_cast<float>(b.y));
    w = b.width;
    h = b.height;
  }
  const int ox = (region.width - w) / 2;
  const int oy = (region.height - h) / 2;
  const int i = indent_;
  const cv::Point2f dst[3] = {cv::Point2f(static_cast<float>(ox + i), static_cast<float>(oy + h - i)),
                              cv::Point2f(static_cast<float>(ox + i), static_cast<float>(oy + i)),
                              cv::Point2f(static_cast<float>(ox + w - i), static_cast<float>(oy + i))};
  const cv::Mat m = cv::getAffineTransform(src, dst);
  const double* r0 = m.ptr<double>(0);
  const double* r1 = m.ptr<double>(1);
  for (auto& contour : contours) {
    for (auto& p : contour) {
      const double x = p.x;
      const double y = p.y;
      p = cv::Point(static_cast<int>(r0[0] * x + r0[1] * y + r0[2]),
                    static_cast<int>(r1[0] * x + r1[1] * y + r1[2]));
    }
  }
  // The frame and the outline together bound the band between the region's
  // edge and the paper; the even-odd fill paints exactly that band.
  contours.push_back({cv::Point(-1, region.height - 1), cv::Point(-1, -1),
                      cv::Point(region.width, -1), cv::Point(region.width, canvas.rows)});
  cv::Mat target = canvas(region);
  fill_polygons(target, contours, colour);
}

}  // namespace kx::imgproc

// The fringe correction and the deskew warp in bands of rows, one thread each.
#include "imgproc/banded_deskew.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "imgproc/affine_warp.h"
#include "imgproc/image_apply_dispersion.h"
#include "imgproc/row_bands.h"

namespace kx::imgproc {
namespace {

// `parts` + 1 row numbers splitting `rows` rows evenly.
std::vector<int> even_cuts(int rows, int parts) {
  std::vector<int> cuts(static_cast<size_t>(parts) + 1);
  for (int k = 0; k <= parts; ++k) cuts[static_cast<size_t>(k)] = band_start(rows, k, parts);
  return cuts;
}

// Who corrects which rows of the fringe box. Each band of target rows reads a
// span of source rows that overlaps the next band's span: the rows two bands
// share are corrected first, by parts of their own; the rest of each band's
// span is its own part, corrected by the band as its warp reaches it (while
// the rows are still in the cache). When the spans reach past the next band
// (steep angles, thin bands), the whole box is corrected first.
struct fringe_plan {
  std::vector<dispersion_rows> shared;  // corrected before any band is drawn
  std::vector<dispersion_rows> own;     // one per band, or none
};

// The source rows read by each band of target rows, [first, last]; none
// when a band reads no row at all.
bool band_spans(const colour_warp& warp, const std::vector<int>& bands, std::vector<int>& first,
                std::vector<int>& last) {
  const size_t count = bands.size() - 1;
  first.assign(count, INT_MAX);
  last.assign(count, INT_MIN);
  for (size_t k = 0; k < count; ++k) {
    for (int y = bands[k]; y < bands[k + 1]; ++y) {
      const int low = warp.first_source_row(y);
      const int high = warp.last_source_row(y);
      if (high < low) continue;
      first[k] = std::min(first[k], low);
      last[k] = std::max(last[k], high);
    }
    if (first[k] > last[k]) return false;
  }
  return true;
}

fringe_plan plan_fringes(const cv::Mat& box, int box_top, const colour_warp& warp,
                         const std::vector<int>& bands) {
  const int count = static_cast<int>(bands.size()) - 1;
  const int height = box.rows;
  fringe_plan plan;
  std::vector<int> first, last;
  if (band_spans(warp, bands, first, last)) {
    // Box rows [shared_begin[k], own_begin[k]) are shared by bands k - 1 and
    // k; [own_begin[k], shared_begin[k + 1]) are band k's own.
    const auto in_box = [&](int row) { return std::clamp(row - box_top, 0, height); };
    std::vector<int> shared_begin(static_cast<size_t>(count) + 1, height);
    std::vector<int> own_begin(static_cast<size_t>(count), 0);
    for (int k = 1; k < count; ++k) {
      own_begin[k] = in_box(last[k - 1] + 1);
      shared_begin[k] = in_box(std::min(first[k], last[k - 1] + 1));
    }
    shared_begin[0] = 0;
    bool fits = true;
    for (int k = 0; k < count; ++k) fits = fits && own_begin[k] <= shared_begin[k + 1];
    if (fits) {
      // Every part keeps the originals beside it now, before any is corrected.
      plan.shared.reserve(static_cast<size_t>(count));
      plan.own.reserve(static_cast<size_t>(count));
      for (int k = 1; k < count; ++k) plan.shared.emplace_back(box, shared_begin[k], own_begin[k]);
      for (int k = 0; k < count; ++k) plan.own.emplace_back(box, own_begin[k], shared_begin[k + 1]);
      return plan;
    }
  }
  const std::vector<int> cuts = even_cuts(height, count);
  plan.shared.reserve(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) plan.shared.emplace_back(box, cuts[k], cuts[k + 1]);
  return plan;
}

void correct_all(std::vector<dispersion_rows>& parts, int threads) {
  run_bands(threads, static_cast<int>(parts.size()),
            [&](int k) { parts[static_cast<size_t>(k)].correct_through(INT_MAX); });
}

}  // namespace

void copy_with_fringes(const cv::Mat& source, const cv::Rect& box, cv::Mat& target,
                       const cv::Rect& fringe_box, int threads) {
  // Band k takes the page rows from cut[k] to cut[k + 1]: those of one part
  // of the fringe box, or of the copied box when there are no fringes.
  const cv::Rect& split = fringe_box.empty() ? box : fringe_box;
  const int count = band_count(threads, split.height);
  std::vector<int> cuts = even_cuts(split.height, count);
  std::vector<dispersion_rows> parts;
  if (!fringe_box.empty()) {
    parts.reserve(static_cast<size_t>(count));
    const cv::Mat fringes = source(fringe_box);
    for (int k = 0; k < count; ++k) parts.emplace_back(fringes, cuts[k], cuts[k + 1]);
  }
  for (int& cut : cuts) cut += split.y;
  cuts.front() = INT_MIN;
  cuts.back() = INT_MAX;
  run_bands(threads, count, [&](int k) {
    if (!parts.empty()) parts[static_cast<size_t>(k)].correct_through(INT_MAX);
    const int from = std::max(cuts[k], box.y);
    const int to = std::min(cuts[k + 1], box.y + box.height);
    if (from >= to || box.width <= 0) return;
    cv::Mat rows = target.rowRange(from - box.y, to - box.y);
    source(cv::Rect(box.x, from, box.width, to - from)).copyTo(rows);
  });
}

void deskew_with_fringes(cv::Mat& source, cv::Mat& target, const cv::Mat& m,
                         const cv::Rect& fringe_box, int threads) {
  threads = std::min(threads, target.rows);
  if (threads <= 1 || source.empty() || source.type() != CV_8UC3 || target.type() != CV_8UC3) {
    if (fringe_box.empty()) {
      warp_affine_linear(source, target, m);
      return;
    }
    dispersion_rows fringes(source(fringe_box));
    warp_affine_linear(source, target, m,
                       [&](int last) { fringes.correct_through(last - fringe_box.y); });
    // Rows below the last one read are corrected too: whoever shares the
    // page sees it corrected whole, as without the warp.
    fringes.correct_through(fringe_box.height - 1);
    return;
  }
  const colour_warp warp(source, m, target.cols);
  const int count = band_count(threads, target.rows);
  const std::vector<int> bands = even_cuts(target.rows, count);
  const auto draw = [&](int k) { warp.draw(target, bands[k], bands[k + 1]); };
  if (fringe_box.empty()) {
    run_bands(threads, count, draw);
    return;
  }
  fringe_plan plan = plan_fringes(source(fringe_box), fringe_box.y, warp, bands);
  correct_all(plan.shared, threads);
  if (plan.own.empty()) {
    run_bands(threads, count, draw);
    return;
  }
  run_bands(threads, count, [&](int k) {
    dispersion_rows& fringes = plan.own[static_cast<size_t>(k)];
    warp.draw(target, bands[k], bands[k + 1],
              [&](int last) { fringes.correct_through(last - fringe_box.y); });
    fringes.correct_through(INT_MAX);
  });
}

}  // namespace kx::imgproc

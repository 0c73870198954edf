// Punch-hole removal on the duplex sheets: holes filled, stains left alone.
// No outside program fills punch holes from both sides, so there is no peer.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "compare_sections.h"
#include "imgproc/image_apply_out_hole.h"
#include "peer_tools.h"

namespace kx::bench {
namespace {

using nlohmann::json;

// The share of the disc's pixels within 10 of the paper around it, per channel.
double share_like_paper(const cv::Mat& page, cv::Point2d centre, int radius) {
  // The disc is drawn one pixel smaller than the hole, so its outermost rim is not judged. The
  // lower bound of 1 keeps a usable disc for very small radii.
  cv::Mat disc = cv::Mat::zeros(page.size(), CV_8UC1);
  cv::circle(disc, centre, std::max(1, radius - 1), cv::Scalar(255), cv::FILLED);
  cv::Mat ring = cv::Mat::zeros(page.size(), CV_8UC1);
  cv::circle(ring, centre, radius + 10, cv::Scalar(255), cv::FILLED);
  // Clearing the inner circle leaves a ring beyond the hole. For radius 20 the disc reaches 19,
  // and the paper is sampled between about 24 and 30, which keeps the hole's edge out of the mean.
  cv::circle(ring, centre, radius + 4, cv::Scalar(0), cv::FILLED);
  const cv::Scalar paper = cv::mean(page, ring);
  cv::Mat near;
  // A pixel passes only if all its channels lie within the bounds, both ends included. A ring mean
  // of 240 in a channel accepts 230 to 250.
  cv::inRange(page, paper - cv::Scalar::all(10), paper + cv::Scalar::all(10), near);
  cv::bitwise_and(near, disc, near);
  // The divisor is the disc as actually drawn, so a hole cut by the page edge is judged by its
  // visible part.
  return static_cast<double>(cv::countNonZero(near)) / cv::countNonZero(disc);
}

}  // namespace

void compare_holes(const compare_context& context) {
  int holes = 0, holes_filled = 0, stains = 0, stains_filled = 0, sheets = 0;
  std::vector<double> ms_sheet, pixel_share;
  for (const json& sheet : context.truth["pages"]) {
    if (sheet["set"] != "duplex") continue;
    ++sheets;
    const cv::Mat front = read_page(context.path(sheet["front"]));
    const cv::Mat back = read_page(context.path(sheet["back"]));
    const int dpi = sheet["dpi"];
    // The pipeline's values with hole search on all four edges, 10% deep.
    imgproc::CImageApplyOutHole op(dpi / 10.0f, 0.1f, 0.1f, 0.1f, 0.1f, 50.0);
    std::vector<cv::Mat> pages;
    // The operation changes the pages in place, so each run gets new clones. Once timing is done,
    // pages holds the processed sheet with the front at index 0 and the back at index 1, which is
    // the indexing used below.
    ms_sheet.push_back(median_ms(context.runs, [&] { pages = {front.clone(), back.clone()}; },
                                 [&] { op.apply(pages, true); }));
    for (int side = 0; side < 2; ++side) {
      for (const json& h : sheet[side == 0 ? "front_holes" : "back_holes"]) {
        ++holes;
        const double share =
            share_like_paper(pages[side], cv::Point2d(h["x"], h["y"]), h["r"].get<int>());
        pixel_share.push_back(share);
        // A hole at 0.94 still enters the mean and minimum through pixel_share but is not counted
        // as filled.
        if (share >= 0.95) ++holes_filled;
      }
    }
    if (!sheet["stain"].is_null()) {
      ++stains;
      const json& s = sheet["stain"];
      // Stains are looked for on the front only. The bar is lower than for holes, so a stain that
      // is merely half painted over already counts as a false fill.
      if (share_like_paper(pages[0], cv::Point2d(s["x"], s["y"]), s["r"].get<int>()) >= 0.5) ++stains_filled;
    }
  }
  std::printf("\n### Punch holes (%d duplex sheets, %d holes over both sides, %d one-sided stains)\n\n",
              sheets, holes, stains);
  std::printf("| measure | ours (CImageApplyOutHole) |\n|---|---|\n");
  // With no holes in the set the recall is printed as 0.0 instead of dividing by zero.
  std::printf("| holes filled (≥ 95%% of the hole within ±10 of the paper) | %d of %d (recall %.3f) |\n",
              holes_filled, holes, holes ? static_cast<double>(holes_filled) / holes : 0.0);
  std::printf("| hole pixels like paper, mean / min | %.3f / %.3f |\n", summarise(pixel_share).mean,
              -summarise([&] {
                 // Negates the shares so that the maximum yields the minimum: 1.0 and 0.9 become
                 // -1.0 and -0.9, whose maximum -0.9 is printed as 0.9.
                 std::vector<double> v;
                 for (double s : pixel_share) v.push_back(-s);
                 return v;
               }()).max);
  std::printf("| stains filled (false fills) | %d of %d |\n", stains_filled, stains);
  std::printf("| time per sheet, ms (median, 1 thread) | %.0f |\n", summarise(ms_sheet).median);
  std::fflush(stdout);
}

}  // namespace kx::bench

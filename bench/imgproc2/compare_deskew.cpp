// Deskew angle, crop box and time: our automatic crop against ImageMagick
// (-deskew, -trim), unpaper and Leptonica's skew finder.
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <leptonica/allheaders.h>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "compare_sections.h"
#include "imgproc/contour_functions.h"
#include "imgproc/image_apply_auto_crop.h"
#include "peer_tools.h"

namespace kx::bench {
namespace {

using nlohmann::json;

// Reads the corners as [x, y] pairs and keeps the order they have in the truth record.
std::vector<cv::Point2f> truth_quad(const json& page) {
  std::vector<cv::Point2f> quad;
  for (const auto& p : page["quad"]) quad.emplace_back(p[0].get<float>(), p[1].get<float>());
  return quad;
}

// Lists the corners around the outline, so that neighbours in the list share an edge. A box at
// (10, 20) of 100 by 50 gives (10, 20), (110, 20), (110, 70), (10, 70).
std::vector<cv::Point2f> box_quad(const cv::Rect2f& r) {
  return {r.tl(), {r.x + r.width, r.y}, r.br(), {r.x, r.y + r.height}};
}

// The pipeline's automatic crop: crop, deskew and fill with white, dispersion on.
imgproc::CImageApplyAutoCrop pipeline_crop() {
  return imgproc::CImageApplyAutoCrop(true, true, true, cv::Size(0, 0), false, false, 40.0, 8, 5,
                                      false, true, 1.0, 1.0);
}

// Lid-dark pixels in the outer 8-pixel frame of a cropped page.
int dark_frame_pixels(const cv::Mat& page) {
  const cv::Mat level = imgproc::channel_or(page);
  // The comparison yields an 8-bit mask with 255 where the level is below 40 and 0 elsewhere,
  // which countNonZero can count directly.
  cv::Mat dark = level < 40;
  const int f = 8;
  // A page at most 16 pixels wide or high is all frame. Without this exit the inner rectangle
  // below would have a zero or negative side.
  if (page.cols <= 2 * f || page.rows <= 2 * f) return cv::countNonZero(dark);
  // Clears the interior so that only the frame is left to count. On a 100 by 80 page this zeroes
  // 84 by 64 pixels starting at (8, 8).
  dark(cv::Rect(f, f, page.cols - 2 * f, page.rows - 2 * f)).setTo(0);
  return cv::countNonZero(dark);
}

// Reads the number after the first occurrence of key. atof skips blanks before the number and
// stops at the first character that cannot belong to it. A missing key gives 0 with *found set to
// false, which tells it apart from a 0 that was really printed.
double parse_number_after(const std::string& text, const std::string& key, bool* found) {
  const size_t at = text.find(key);
  *found = at != std::string::npos;
  return *found ? std::atof(text.c_str() + at + key.size()) : 0;
}

// Measurements for one table line, that is, one mix of mode, resolution and skew class. The
// vectors can differ in length, because some peers run only on pages with a white-lid version and
// the threaded crop only on 300 dpi colour pages. ms_decode and ms_crop both grow once per page,
// so equal indexes belong to the same page.
struct row {
  std::vector<double> error_ours, error_magick, error_unpaper, error_unpaper_deskew_only,
      error_lept_dark, error_lept_white;
  std::vector<double> iou_ours, iou_trim, size_error, residual;
  std::vector<double> ms_decode, ms_crop, ms_crop_threads, ms_magick_deskew, ms_magick_trim,
      ms_unpaper, ms_unpaper_deskew_only, ms_lept;
  int lid_pixels = 0;
  int pages = 0;
};

// The format must hold three floating-point conversions, filled in the order mean, p95, max. The
// cell closes with its own bar, so the caller prints only the start of the row and the line end.
void print_stats_cell(const std::vector<double>& v, const char* format) {
  if (v.empty()) {
    std::printf(" – |");
    return;
  }
  const stats s = summarise(v);
  std::printf(" ");
  std::printf(format, s.mean, s.p95, s.max);
  std::printf(" |");
}

}  // namespace

void compare_deskew_and_crop(const compare_context& context) {
  // Turns off Leptonica's own messages for the whole process, so that they do not mix with the
  // progress lines on stderr.
  setMsgSeverity(L_SEVERITY_NONE);
  std::map<std::string, row> rows;
  // Keeps the keys in the order the pages first show them, since iterating over the map would sort
  // them as text.
  std::vector<std::string> order;
  const std::string scratch_ppm = context.scratch + "/unpaper-in.pnm";
  const std::string scratch_out = context.scratch + "/unpaper-out.pnm";
  const std::string scratch_png = context.scratch + "/cropped.png";

  for (const json& page : context.truth["pages"]) {
    if (page["set"] != "skew") continue;
    const double skew = page["skew_deg"];
    const bool edge = std::abs(skew) > 40;
    const std::string key = page["mode"].get<std::string>() + " " + std::to_string(page["dpi"].get<int>()) +
                            (edge ? ", skew ±44/46°" : ", skew within ±10°");
    // Has to come before rows[key], which inserts the key and would make every group look already
    // known.
    if (!rows.count(key)) order.push_back(key);
    row& r = rows[key];
    ++r.pages;
    const std::string file = context.path(page["file"]);

    cv::Mat scan;
    // Timed as a single run, and the decoded image is kept in scan for the measurements that
    // follow.
    r.ms_decode.push_back(median_ms(1, nullptr, [&] { scan = read_page(file); }));

    // Angle and box as the crop measures them.
    const imgproc::paper_outline paper = imgproc::find_paper_outline(scan, 40.0, 8);
    // OpenCV's rectangle angle turns clockwise on screen; the truth counter-clockwise.
    r.error_ours.push_back(std::abs(fold_quarter(-paper.rect.angle - skew)));
    cv::Point2f corners[4];
    paper.rect.points(corners);
    r.iou_ours.push_back(quad_iou(std::vector<cv::Point2f>(corners, corners + 4), truth_quad(page)));
    // A rotated rectangle may report its sides in either order depending on its angle, so long is
    // compared with long and short with short. For paper of 1654 by 2339, a found box of 2340.2 by
    // 1653.9 is off by 1 on the long side and 0 on the short one, and the larger error, 1, is
    // recorded.
    const double long_side = std::max(paper.rect.size.width, paper.rect.size.height);
    const double short_side = std::min(paper.rect.size.width, paper.rect.size.height);
    const int tw = page["paper_px"][0], th = page["paper_px"][1];
    r.size_error.push_back(std::max(std::abs(std::lround(long_side) - std::max(tw, th)),
                                    std::abs(std::lround(short_side) - std::min(tw, th))));

    cv::Mat work;
    auto crop = pipeline_crop();
    // The crop works in place, so every run needs a fresh clone, handed over as a callable
    // separate from the timed one. Afterwards work holds the cropped output that the following
    // checks use.
    r.ms_crop.push_back(median_ms(context.runs, [&] { work = scan.clone(); }, [&] { crop.apply(work, 0); }));
    r.lid_pixels += dark_frame_pixels(work);
    // Shares the pixels of work at this point. The threaded timing below assigns new clones to
    // work, and this header keeps the first result alive for the residual skew check.
    const cv::Mat cropped_page = work;
    if (page["dpi"] == 300 && page["mode"] == "color") {
      // A negative count makes OpenCV return to its default number of threads. It must go back to
      // 1 afterwards, because the other timings are taken with one thread.
      cv::setNumThreads(-1);
      r.ms_crop_threads.push_back(
          median_ms(context.runs, [&] { work = scan.clone(); }, [&] { crop.apply(work, 0); }));
      cv::setNumThreads(1);
    }

    double ms = 0;
    bool found = false;
    // The info: target prints the angle as text and writes no image. The reported time still
    // covers the whole process, including start-up and decoding.
    const std::string magick_angle =
        run_command("/usr/bin/convert '" + file + "' -deskew 40% -format '%[deskew:angle]' info:", &ms);
    r.ms_magick_deskew.push_back(ms);
    r.error_magick.push_back(std::abs(fold_quarter(std::atof(magick_angle.c_str()) - skew)));
    const std::string trim =
        run_command("/usr/bin/convert '" + file + "' -fuzz 10% -trim -format '%@' info:", &ms);
    r.ms_magick_trim.push_back(ms);
    int w = 0, h = 0, x = 0, y = 0;
    // The box counts only when all four numbers are read, so other output adds no IoU for this
    // page. "1700x2200+12+30" gives w = 1700, h = 2200, x = 12, y = 30.
    if (std::sscanf(trim.c_str(), "%dx%d+%d+%d", &w, &h, &x, &y) == 4) {
      // Trimming can only find an upright box, so it is measured against the upright bounding box
      // of the paper and not against the tilted paper itself.
      const cv::Rect2f truth_box = cv::boundingRect(truth_quad(page));
      r.iou_trim.push_back(quad_iou(box_quad(cv::Rect2f(x, y, w, h)), box_quad(truth_box)));
    }

    // Leptonica on the same page as we get it, and on the white-lid version.
    auto lept_angle = [&](const std::string& path, bool timed) {
      PIX* pix = pixRead(path.c_str());
      float angle = 0, confidence = 0;
      // The clock starts after pixRead, so the time covers binarisation and the skew search but no
      // decoding.
      const double start = now_ms();
      PIX* binary = pixConvertTo1(pix, 130);
      const int failed = pixFindSkew(binary, &angle, &confidence);
      // Only one call per page passes timed as true, which keeps ms_lept at one entry per page
      // although the angle is measured several times.
      if (timed) r.ms_lept.push_back(now_ms() - start);
      pixDestroy(&binary);
      pixDestroy(&pix);
      // pixFindSkew returns non-zero when it has no valid angle, and 0.0 then stands for no
      // rotation found.
      return failed ? 0.0 : static_cast<double>(angle);
    };
    r.error_lept_dark.push_back(std::abs(fold_quarter(lept_angle(file, true) - skew)));
    // Skew left in our output, as Leptonica sees it.
    cv::imwrite(scratch_png, cropped_page);
    // No truth is subtracted here: a straight output has angle 0, so the absolute angle is itself
    // the error.
    r.residual.push_back(std::abs(lept_angle(scratch_png, false)));

    if (page.contains("white_lid")) {
      const std::string white = context.path(page["white_lid"]);
      r.error_lept_white.push_back(std::abs(fold_quarter(lept_angle(white, false) - skew)));
      // unpaper works on PNM files, so the page is converted first. No time is requested, which
      // keeps this step out of the unpaper figures.
      run_command("/usr/bin/convert '" + white + "' '" + scratch_ppm + "'");
      // unpaper reports the rotation it applies, in radians, clockwise positive.
      const std::string full =
          run_command("unpaper -v --overwrite '" + scratch_ppm + "' '" + scratch_out + "'", &ms);
      r.ms_unpaper.push_back(ms);
      double rad = parse_number_after(full, "rotation average:", &found);
      // The sign is flipped to match the counter-clockwise truth, and radians become degrees. A
      // reported 0.0349 turns into about -2.0, so on a page with a skew of -2.0 the error is close
      // to 0.
      r.error_unpaper.push_back(std::abs(fold_quarter(-rad * 180 / CV_PI - skew)));
      std::fprintf(stderr, "unpaper: %s skew %+.1f rotation %+.3f deg\n",
                   page["file"].get<std::string>().c_str(), skew, rad * 180 / CV_PI);
      // Repeats the run with the four filters off on the same input, overwriting the earlier
      // output. In both runs only the printed rotation and the time are used, not the image.
      const std::string deskew_only = run_command(
          "unpaper -v --overwrite --no-blackfilter --no-noisefilter --no-blurfilter --no-grayfilter '" +
              scratch_ppm + "' '" + scratch_out + "'",
          &ms);
      r.ms_unpaper_deskew_only.push_back(ms);
      rad = parse_number_after(deskew_only, "rotation average:", &found);
      r.error_unpaper_deskew_only.push_back(std::abs(fold_quarter(-rad * 180 / CV_PI - skew)));
    }
    std::fprintf(stderr, "deskew: %s skew %+.1f ours %+.3f lept %+.3f\n",
                 page["file"].get<std::string>().c_str(), skew, -paper.rect.angle,
                 lept_angle(file, false));
  }
  std::remove(scratch_ppm.c_str());
  std::remove(scratch_out.c_str());
  std::remove(scratch_png.c_str());

  std::printf("\n### Deskew angle error, degrees (mean / p95 / max)\n\n");
  std::printf("| pages | n | ours (AutoCrop) | ImageMagick -deskew 40%% | unpaper default (white lid) | "
              "unpaper filters off (white lid) | Leptonica (dark lid) | Leptonica (white lid) |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  for (const auto& key : order) {
    const row& r = rows[key];
    std::printf("| %s | %d |", key.c_str(), r.pages);
    for (const auto* v : {&r.error_ours, &r.error_magick, &r.error_unpaper, &r.error_unpaper_deskew_only,
                          &r.error_lept_dark, &r.error_lept_white})
      print_stats_cell(*v, "%.3f / %.3f / %.3f");
    std::printf("\n");
  }

  std::printf("\n### Crop box\n\n");
  std::printf("| pages | ours: IoU with the paper (min) | ours: size error px (max) | lid pixels in the "
              "8-px output frame | ours: skew left in the output, by Leptonica (mean / max) | "
              "ImageMagick -fuzz 10%% -trim: IoU with the paper's box (mean / min) |\n");
  std::printf("|---|---|---|---|---|---|\n");
  for (const auto& key : order) {
    const row& r = rows[key];
    std::vector<double> neg_iou;
    // The smallest IoU is obtained as the negated maximum of the negated values: 0.98 and 0.95
    // become -0.98 and -0.95, the maximum is -0.95, and the table shows 0.95.
    for (double v : r.iou_ours) neg_iou.push_back(-v);
    const stats trim = summarise(r.iou_trim);
    std::vector<double> neg_trim;
    for (double v : r.iou_trim) neg_trim.push_back(-v);
    std::printf("| %s | %.4f | %.0f | %d | %.3f / %.3f | %.3f / %.3f |\n", key.c_str(), -summarise(neg_iou).max,
                summarise(r.size_error).max, r.lid_pixels, summarise(r.residual).mean, summarise(r.residual).max,
                trim.mean, -summarise(neg_trim).max);
  }

  std::printf("\n### Time per page, ms (median over pages; each page the median of %d runs for ours)\n\n",
              context.runs);
  std::printf("| pages | decode | ours: crop+deskew+fill, 1 thread | same, default threads | "
              "ours: decode+crop | IM -deskew (process) | IM -trim (process) | unpaper default (process) | "
              "unpaper filters off (process) | Leptonica find-skew (in process, no decode) |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
  for (const auto& key : order) {
    const row& r = rows[key];
    auto med = [](const std::vector<double>& v) {
      // Groups in which a peer or the threaded crop never ran have no times, and a dash keeps them
      // apart from a measured 0.
      return v.empty() ? std::string("–") : cv::format("%.0f", summarise(v).median);
    };
    std::vector<double> both;
    // The sum is taken per page before the median, because adding the two medians gives another
    // number. Decode times 10, 20, 60 with crop times 50, 10, 20 sum to 60, 30, 80 with median 60,
    // while the separate medians add up to 40.
    for (size_t i = 0; i < r.ms_crop.size(); ++i) both.push_back(r.ms_decode[i] + r.ms_crop[i]);
    std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", key.c_str(), med(r.ms_decode).c_str(),
                med(r.ms_crop).c_str(), med(r.ms_crop_threads).c_str(), med(both).c_str(),
                med(r.ms_magick_deskew).c_str(), med(r.ms_magick_trim).c_str(), med(r.ms_unpaper).c_str(),
                med(r.ms_unpaper_deskew_only).c_str(), med(r.ms_lept).c_str());
  }
  std::fflush(stdout);
}

}  // namespace kx::bench

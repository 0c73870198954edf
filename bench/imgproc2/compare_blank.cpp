// Blank-page precision and recall: our blank test after the pipeline's crop,
// over a sweep of the sensitivity, against an ImageMagick ink-coverage baseline.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "compare_sections.h"
#include "imgproc/image_apply_auto_crop.h"
#include "imgproc/image_apply_discard_blank.h"
#include "peer_tools.h"

namespace kx::bench {
namespace {

using nlohmann::json;

// Confusion matrix with blank as the positive class. A call to add raises exactly one of the four
// counters, so their sum is the number of pages scored.
struct counts {
  int true_positive = 0;   // blank called blank
  int false_positive = 0;  // content called blank
  int false_negative = 0;  // blank kept
  int true_negative = 0;
  void add(bool truth_blank, bool called_blank) {
    if (truth_blank) {
      called_blank ? ++true_positive : ++false_negative;
    } else {
      called_blank ? ++false_positive : ++true_negative;
    }
  }
  // Returns 1.0 when no page was called blank, which avoids dividing by zero. A classifier that
  // never says blank therefore shows full precision, and only its recall gives it away. With 8
  // true and 2 false positives the result is 8 / 10 = 0.8.
  double precision() const {
    const int called = true_positive + false_positive;
    return called ? static_cast<double>(true_positive) / called : 1.0;
  }
  // Follows the same rule as precision: with no blank page in the set there was nothing to miss,
  // so the result is 1.0.
  double recall() const {
    const int blank = true_positive + false_negative;
    return blank ? static_cast<double>(true_positive) / blank : 1.0;
  }
};

// The ink-coverage baseline: blank when less than 0.1% of the page is darker
// than 60% gray.
constexpr double magick_ink_limit = 0.001;

}  // namespace

void compare_blank_pages(const compare_context& context) {
  const std::vector<double> sensitivities = {10, 20, 30, 50, 70};
  std::vector<counts> ours(sensitivities.size());
  std::vector<counts> ours_near(sensitivities.size());  // blank set against the nearly blank only
  counts magick;
  counts magick_near;
  std::vector<double> ms_blank;
  std::vector<double> ms_magick;
  int content_pages = 0, blank_pages = 0, near_pages = 0;
  const std::string cropped = context.scratch + "/blank-cropped.png";

  for (const json& page : context.truth["pages"]) {
    const std::string set = page.value("set", "");
    // The content pages come from the skew set. The set is tested first, so skew_deg, mode and dpi
    // are read only from records of that set.
    const bool is_content = set == "skew" && std::abs(page["skew_deg"].get<double>()) <= 10 &&
                            page["mode"] != "bw" && page["dpi"] != 600;
    if (set != "blank" && set != "nearblank" && !is_content) continue;
    const bool truth_blank = set == "blank";
    truth_blank ? ++blank_pages : set == "nearblank" ? ++near_pages : ++content_pages;

    // The crop changes page_image in place, and both classifiers below judge this one cropped
    // page.
    cv::Mat page_image = read_page(context.path(page["file"]));
    imgproc::CImageApplyAutoCrop(true, true, true, cv::Size(0, 0), false, false, 40.0, 8, 5, false, true,
                                 1.0, 1.0)
        .apply(page_image, 0);
    for (size_t i = 0; i < sensitivities.size(); ++i) {
      const bool called = imgproc::is_blank_page(page_image, 40.0, 30, sensitivities[i], 200.0);
      ours[i].add(truth_blank, called);
      // Content pages are left out here, so false_positive in ours_near counts just the nearly
      // blank pages, while the one in ours counts nearly blank and content pages together.
      if (set != "skew") ours_near[i].add(truth_blank, called);
    }
    // Timing uses the default sensitivity of 30 only. The verdict is dropped here because the
    // sweep above has already recorded it.
    ms_blank.push_back(median_ms(context.runs, nullptr, [&] {
      imgproc::is_blank_page(page_image, 40.0, 30, 30, 200.0);
    }));

    // ImageMagick runs as a separate process and needs a file. Each page overwrites the same PNG,
    // so one remove after the loop is enough.
    cv::imwrite(cropped, page_image);
    double ms = 0;
    // After the threshold a pixel is either 0 (dark) or 1 (light), so 1-mean is the share of dark
    // pixels. An output of 0.0025 means 0.25% ink, which is not below the limit of 0.001, so that
    // page counts as content.
    const std::string ink = run_command(
        "/usr/bin/convert '" + cropped + "' -colorspace gray -threshold 60% -format '%[fx:1-mean]' info:", &ms);
    ms_magick.push_back(ms);
    const bool magick_called = std::atof(ink.c_str()) < magick_ink_limit;
    magick.add(truth_blank, magick_called);
    if (set != "skew") magick_near.add(truth_blank, magick_called);
  }
  std::remove(cropped.c_str());

  std::printf("\n### Blank pages (%d truly blank, %d nearly blank, %d content pages; positive = blank)\n\n",
              blank_pages, near_pages, content_pages);
  std::printf("| classifier | precision | recall | content or nearly blank pages called blank |\n");
  std::printf("|---|---|---|---|\n");
  // The exact comparison with 30 is sound because the values are whole-number literals that a
  // double holds exactly.
  for (size_t i = 0; i < sensitivities.size(); ++i)
    std::printf("| ours, sensitivity (deviation) %.0f%s | %.3f | %.3f | %d (nearly blank %d) |\n",
                sensitivities[i], sensitivities[i] == 30 ? " (default)" : "", ours[i].precision(),
                ours[i].recall(), ours[i].false_positive, ours_near[i].false_positive);
  std::printf("| ImageMagick ink < %.1f%% (-threshold 60%%) | %.3f | %.3f | %d (nearly blank %d) |\n",
              magick_ink_limit * 100, magick.precision(), magick.recall(), magick.false_positive,
              magick_near.false_positive);
  std::printf("\nBlank test time after cropping: ours %.1f ms per page (median, in process, 1 thread); "
              "ImageMagick %.0f ms per page (process with PNG decode).\n",
              summarise(ms_blank).median, summarise(ms_magick).median);
  std::fflush(stdout);
}

}  // namespace kx::bench

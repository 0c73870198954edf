// Speck removal on black-and-white pages: specks removed per size and text
// pixels changed, ours against unpaper's noise filter and ImageMagick's
// connected-component merge.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "compare_sections.h"
#include "imgproc/image_apply_detach_noise.h"
#include "peer_tools.h"

namespace kx::bench {
namespace {

using nlohmann::json;

// Running totals of one method over all speck pages. The share of changed text is computed from
// these sums, so a page with more ink weighs more than a sparse one.
struct outcome {
  std::map<int, int> removed;  // by speck side
  long long stroke_changed = 0;
  long long stroke_pixels = 0;
  std::vector<double> ms;
};

// Expects result and clean to have the same size and to be single-channel, with ink at 0. Every
// speck square must lie inside the page, because it is used directly as a region of both the
// result and the mask.
void score(const cv::Mat& result, const cv::Mat& clean, const json& specks, outcome& o) {
  cv::Mat speck_mask = cv::Mat::zeros(clean.size(), CV_8UC1);
  for (const json& s : specks) {
    const cv::Rect r(s["x"], s["y"], s["size"], s["size"]);
    // A speck counts as removed only when no black pixel is left in its square, so a 3 by 3 speck
    // with one pixel remaining is not counted.
    if (cv::countNonZero(result(r) == 0) == 0) ++o.removed[s["size"]];
    speck_mask(r).setTo(255);
  }
  // The speck squares are masked out, so neither a removed nor a surviving speck counts as a text
  // change. What is left covers both directions: ink that was erased and black that was added.
  cv::Mat changed = (result != clean) & ~speck_mask;
  o.stroke_changed += cv::countNonZero(changed);
  o.stroke_pixels += cv::countNonZero(clean == 0);
}

// Loading as grayscale gives single-channel images for scans, PBM and PNG alike, which makes them
// comparable pixel by pixel. An unreadable file throws, and this ends the comparison instead of
// scoring an empty image.
cv::Mat read_gray(const std::string& file) {
  cv::Mat page = cv::imread(file, cv::IMREAD_GRAYSCALE);
  if (page.empty()) throw std::runtime_error("cannot read " + file);
  return page;
}

}  // namespace

void compare_specks(const compare_context& context) {
  // The speck sides that get a table column. A side outside this list would still be counted in
  // the maps but not printed.
  const int sides[] = {1, 2, 3, 4, 6};
  std::map<std::string, outcome> results;
  std::vector<std::string> order;
  std::map<int, int> totals;
  const std::string pbm = context.scratch + "/specks.pbm";
  const std::string out = context.scratch + "/specks-out.pbm";
  const std::string png = context.scratch + "/specks-out.png";

  for (const json& page : context.truth["pages"]) {
    if (page["set"] != "specks") continue;
    const cv::Mat noisy = read_gray(context.path(page["file"]));
    const cv::Mat clean = read_gray(context.path(page["clean"]));
    // Counted once per page outside the method loops, so all methods share the same denominators.
    for (const json& s : page["specks"]) ++totals[s["size"]];
    // Notes a method's name on first use, to keep the table in running order, and returns its
    // totals. The explicit reference return type matters: a deduced type would return a copy, and
    // the scores would be lost.
    auto record = [&](const std::string& name) -> outcome& {
      if (!results.count(name)) order.push_back(name);
      return results[name];
    };
    for (int n : {1, 2, 3, 4}) {
      outcome& o = record("ours, noise size " + std::to_string(n));
      cv::Mat work;
      imgproc::CImageApplyDetachNoise op(n);
      o.ms.push_back(median_ms(context.runs, [&] { work = noisy.clone(); }, [&] { op.apply(work, 0); }));
      score(work, clean, page["specks"], o);
    }
    // Converted once per page without timing, then shared by the three unpaper runs.
    run_command("/usr/bin/convert '" + context.path(page["file"]) + "' '" + pbm + "'");
    for (int intensity : {4, 9, 16}) {
      outcome& o = record("unpaper --noisefilter-intensity " + std::to_string(intensity));
      double ms = 0;
      // The other processing steps are switched off, so that differences from the clean page come
      // from the noise filter.
      run_command("unpaper --overwrite --no-blackfilter --no-blurfilter --no-grayfilter --no-mask-scan "
                  "--no-mask-center --no-deskew --no-border --no-border-scan --no-border-align "
                  "--no-wipe -ni " + std::to_string(intensity) + " '" + pbm + "' '" + out + "'",
                  &ms);
      o.ms.push_back(ms);
      // Must be read before the next intensity runs, since each run overwrites the same output
      // file.
      score(read_gray(out), clean, page["specks"], o);
    }
    // ImageMagick merges regions smaller than the threshold. The values lie one above the areas 1,
    // 4, 9 and 16 of square specks, so 5 takes out a 2 by 2 speck (area 4) but leaves a 3 by 3 one
    // (area 9).
    for (int area : {2, 5, 10, 17}) {
      outcome& o = record("ImageMagick connected components, area-threshold " + std::to_string(area));
      double ms = 0;
      // The mean-color setting makes the output a picture in the original colours instead of a map
      // of component numbers, which could not be compared with the clean page.
      run_command("/usr/bin/convert '" + context.path(page["file"]) +
                      "' -define connected-components:area-threshold=" + std::to_string(area) +
                      " -define connected-components:mean-color=true -connected-components 8 '" + png + "'",
                  &ms);
      o.ms.push_back(ms);
      score(read_gray(png), clean, page["specks"], o);
    }
  }
  for (const std::string& f : {pbm, out, png}) std::remove(f.c_str());

  std::printf("\n### Specks on black-and-white pages (removed of placed, by speck side)\n\n| method |");
  for (int s : sides) std::printf(" %d×%d (of %d) |", s, s, totals[s]);
  std::printf(" text pixels changed | ms per page |\n|---|");
  for (size_t i = 0; i < std::size(sides); ++i) std::printf("---|");
  std::printf("---|---|\n");
  for (const auto& name : order) {
    const outcome& o = results[name];
    std::printf("| %s |", name.c_str());
    // The outcome is const here, so operator[] is not available. A side that was never removed has
    // no entry and prints as 0.
    for (int s : sides) std::printf(" %d |", o.removed.count(s) ? o.removed.at(s) : 0);
    // The lower bound of 1 avoids dividing by zero when the clean pages hold no ink. As an
    // example, 50 changed pixels of 200000 print as 0.025%.
    std::printf(" %lld (%.3f%% of %lld ink) | %.0f |\n", o.stroke_changed,
                100.0 * o.stroke_changed / std::max(1LL, o.stroke_pixels), o.stroke_pixels,
                summarise(o.ms).median);
  }
  std::printf("\nOurs is timed in process without decoding; the peers as whole processes with decoding.\n");
  std::fflush(stdout);
}

}  // namespace kx::bench

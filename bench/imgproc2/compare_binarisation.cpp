// Binarisation of cropped gray pages: time per type, and agreement with
// ImageMagick's local-area threshold (near type 0 inside its border strips)
// and Floyd-Steinberg dither (another kernel: mean tone only).
#include <cstdio>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "compare_sections.h"
#include "imgproc/image_apply_auto_crop.h"
#include "imgproc/image_apply_bw_binary.h"
#include "peer_tools.h"

namespace kx::bench {

void compare_binarisation(const compare_context& context) {
  const char* names[] = {"0 local mean", "1 Otsu", "2 adaptive Gaussian", "3 adaptive mean",
                         "4 error diffusion"};
  std::vector<double> ms[5];
  std::vector<double> ms_lat, ms_threshold, ms_dither, lat_differs, tone_ours, tone_dither;
  const std::string input = context.scratch + "/binarise-in.png";
  const std::string output = context.scratch + "/binarise-out.png";
  int pages = 0;
  for (const nlohmann::json& page : context.truth["pages"]) {
    // Keeps to one mode and resolution, so that the medians below describe pages of similar size.
    if (page["set"] != "skew" || page["mode"] != "gray" || page["dpi"] != 300) continue;
    ++pages;
    cv::Mat gray = read_page(context.path(page["file"]));
    // Cropped once, in place and outside the timings, so that our types and convert all start from
    // the same pixels. PNG is lossless and keeps them exact for convert.
    imgproc::CImageApplyAutoCrop(true, true, true, cv::Size(0, 0), false, false, 40.0, 8, 5, false, true,
                                 1.0, 1.0)
        .apply(gray, 0);
    cv::imwrite(input, gray);
    cv::Mat results[5];
    for (int type = 0; type < 5; ++type) {
      imgproc::CImageApplyBWBinaray op(type, 120.0);
      // Each run starts from a fresh clone because apply overwrites its argument. The last result
      // stays in results[type] for the comparisons below.
      ms[type].push_back(median_ms(context.runs, [&] { results[type] = gray.clone(); },
                                   [&] { op.apply(results[type], 0); }));
    }
    double t = 0;
    // The time covers the whole process, including reading and writing the PNG files, which ours
    // does not.
    run_command("/usr/bin/convert '" + input + "' -lat 51x51-16% '" + output + "'", &t);
    ms_lat.push_back(t);
    const cv::Mat lat = cv::imread(output, cv::IMREAD_GRAYSCALE);
    // A 51-pixel window reaches 25 pixels to each side, so inside this margin it never crosses the
    // page edge, where the two methods may differ. The page must be more than 50 pixels wide and
    // high.
    const cv::Rect inner(25, 25, gray.cols - 50, gray.rows - 50);
    // The comparison marks each differing pixel with 255. For a 1000 x 1000 page the inner area is
    // 950 * 950 = 902,500, so 9,025 marked pixels give 1%.
    lat_differs.push_back(100.0 * cv::countNonZero(lat(inner) != results[0](inner)) / inner.area());
    // Overwrites the output file, which is fine since the -lat result is already in memory. Only
    // the time of this command is used.
    run_command("/usr/bin/convert '" + input + "' -threshold 47% '" + output + "'", &t);
    ms_threshold.push_back(t);
    run_command("/usr/bin/convert '" + input + "' -dither FloydSteinberg -monochrome '" + output + "'", &t);
    ms_dither.push_back(t);
    const cv::Mat dither = cv::imread(output, cv::IMREAD_GRAYSCALE);
    // Dithers with different kernels place their dots differently, so only the average is
    // compared: an image of 0 and 255 that is half white gives 127.5.
    tone_ours.push_back(cv::mean(results[4])[0]);
    tone_dither.push_back(cv::mean(dither)[0]);
  }
  std::remove(input.c_str());
  std::remove(output.c_str());

  std::printf("\n### Binarisation of cropped gray A4 pages at 300 dpi (%d pages)\n\n", pages);
  std::printf("| method | ms per page (median) | agreement |\n|---|---|---|\n");
  for (int type = 0; type < 5; ++type) {
    std::string note;
    // Only types 0 and 4 have a counterpart to compare with, so the other notes stay empty.
    if (type == 0)
      note = cv::format("%.2f%% of inner pixels differ from ImageMagick -lat 51x51-16%%",
                        summarise(lat_differs).mean);
    if (type == 4) note = cv::format("mean tone %.1f", summarise(tone_ours).mean);
    std::printf("| ours, type %s | %.0f | %s |\n", names[type], summarise(ms[type]).median, note.c_str());
  }
  std::printf("| ImageMagick -lat 51x51-16%% (process) | %.0f | |\n", summarise(ms_lat).median);
  std::printf("| ImageMagick -threshold 47%% (process) | %.0f | |\n", summarise(ms_threshold).median);
  std::printf("| ImageMagick -dither FloydSteinberg -monochrome (process) | %.0f | mean tone %.1f |\n",
              summarise(ms_dither).median, summarise(tone_dither).mean);
  std::fflush(stdout);
}

}  // namespace kx::bench

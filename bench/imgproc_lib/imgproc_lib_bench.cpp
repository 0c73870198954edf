// Google Benchmark timings of the image processing library's exports on a
// synthetic A4 300 dpi page (a sheet turned 2 degrees on black, with text),
// beside the driver's automatic crop on the same pixels. One OpenCV thread.
//   imgproc_lib_bench [--benchmark_repetitions=5 --benchmark_report_aggregates_only=true]
#include <cstring>
#include <functional>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "KxImgProc.h"
#include "imgproc/image_apply_auto_crop.h"

namespace {

// The canvas is 2640 x 3708. Turned by 2 degrees the sheet needs about 2601 x 3592, so it stays
// inside with black on all sides. The text lines themselves are drawn level, not turned with the
// sheet.
cv::Mat a4_scan() {
  cv::Mat page(3508 + 200, 2480 + 160, CV_8UC3, cv::Scalar::all(10));
  const cv::RotatedRect sheet(cv::Point2f(page.cols / 2.f, page.rows / 2.f), cv::Size2f(2480, 3508), 2.f);
  cv::Point2f corners[4];
  sheet.points(corners);
  std::vector<cv::Point> polygon(corners, corners + 4);
  cv::fillConvexPoly(page, polygon, cv::Scalar(225, 232, 238), cv::LINE_AA);
  for (int y = 300; y < 3300; y += 60)
    cv::putText(page, "The quick brown fox jumps over the lazy dog 0123456789", cv::Point(260, y),
                cv::FONT_HERSHEY_SIMPLEX, 1.6, cv::Scalar(40, 30, 30), 3, cv::LINE_AA);
  return page;
}

// Built on the first call and shared by all benchmarks, so callers must not change it;
// driver_auto_crop works on a clone.
const cv::Mat& scan() {
  static const cv::Mat page = a4_scan();
  return page;
}

// info describes the source pixels, which are BGR with the first row on top, whereas type is the
// format asked for. One source page thus serves the gray, RGB and BGR benchmarks.
KxImage to_image(const cv::Mat& page, uint32_t type) {
  const KxImageInfo info{static_cast<uint32_t>(page.cols), static_cast<uint32_t>(page.rows), KXBASE_IMGTYPE_BGR,
                         static_cast<uint32_t>(page.step[0]), KXBASE_IMGORIGIN_TOP};
  KxImage image = nullptr;
  KxBase_CreateImageFromData(page.data, &info, nullptr, type, KXBASE_IMGORIGIN_TOP, &image);
  return image;
}

// Runs work on a fresh image of the type each iteration; making it is not timed.
void on_images(benchmark::State& state, uint32_t type, const std::function<int(KxImage)>& work) {
  for (auto _ : state) {
    state.PauseTiming();
    KxImage image = to_image(scan(), type);
    state.ResumeTiming();
    // Each operation returns a status code, and anything but 0 marks the benchmark as failed
    // instead of reporting a time for work that was not done.
    if (work(image) != 0) state.SkipWithError("operation failed");
    state.PauseTiming();
    KxBase_DestroyImage(image);
    state.ResumeTiming();
  }
}

// The output image is destroyed inside the timed work, so its release counts towards the result,
// unlike that of the input image, which on_images destroys with the timer paused.
void auto_crop(benchmark::State& state, uint32_t type) {
  on_images(state, type, [](KxImage image) {
    KxImage out = nullptr;
    const int rc = KxImgProc_ImageAutoCrop(image, 1, 1, 1, nullptr, 0, 0, 0, 0, &out);
    KxBase_DestroyImage(out);
    return rc;
  });
}

// The driver's stage: the same operation with the driver's arguments.
void driver_auto_crop(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // A new copy for each iteration, made with the timer paused, so that a crop never starts from
    // the result of the one before. Building the crop object, in contrast, is part of the measured
    // time.
    cv::Mat page = scan().clone();
    state.ResumeTiming();
    kx::imgproc::CImageApplyAutoCrop(true, true, true, cv::Size(0, 0), true, false, 40.0, 8, 5, false, true, 1.0,
                                     1.0)
        .apply(page, 0);
    benchmark::DoNotOptimize(page.data);
  }
}

// The switch applies to the whole process, so it has to be turned on again or the benchmarks that
// run afterwards would be measured without OpenCV's optimised code too.
void auto_crop_unoptimised(benchmark::State& state) {
  cv::setUseOptimized(false);
  auto_crop(state, KXBASE_IMGTYPE_BGR);
  cv::setUseOptimized(true);
}

KxImgWatermarkFont default_face(int size) {
  KxImgWatermarkFont f{"\xE5\xAE\x8B\xE4\xBD\x93", size, 0, 1, 0, 0};
  return f;
}

void register_all() {
  benchmark::RegisterBenchmark("auto_crop/bgr", auto_crop, KXBASE_IMGTYPE_BGR);
  benchmark::RegisterBenchmark("driver_auto_crop/bgr", driver_auto_crop);
  benchmark::RegisterBenchmark("auto_crop/bgr/unoptimised", auto_crop_unoptimised);
  benchmark::RegisterBenchmark("auto_crop/gray", auto_crop, KXBASE_IMGTYPE_GRAY);
  benchmark::RegisterBenchmark("auto_crop/rgb", auto_crop, KXBASE_IMGTYPE_RGB);
  // The table is local to this function, but RegisterBenchmark stores copies of the type and the
  // callable, so they outlive it. Coordinates and sizes in the entries are tied to the 2640 x 3708
  // page of a4_scan: the line ends at its last pixel, (2639, 3707).
  const struct {
    const char* name;
    uint32_t type;
    std::function<int(KxImage)> work;
  } operations[] = {
      {"adjust_colors/bgr", KXBASE_IMGTYPE_BGR, [](KxImage i) { return KxImgProc_ImageAdjustColors(i, nullptr, 20, 10, 1.2f); }},
      {"binarization_local_mean/gray", KXBASE_IMGTYPE_GRAY, [](KxImage i) { return KxImgProc_ImageBinarization(i, nullptr, 1, 128, 51, 41); }},
      {"binarization_otsu/bgr", KXBASE_IMGTYPE_BGR, [](KxImage i) { return KxImgProc_ImageBinarization(i, nullptr, 2, 128, 51, 41); }},
      {"binarization_diffusion/gray", KXBASE_IMGTYPE_GRAY, [](KxImage i) { return KxImgProc_ImageBinarization(i, nullptr, 5, 128, 51, 41); }},
      {"blank_check/bgr", KXBASE_IMGTYPE_BGR, [](KxImage i) { int b = 0; return KxImgProc_ImageBlankCheck(i, nullptr, &b); }},
      {"decontamination_outside/bgr", KXBASE_IMGTYPE_BGR, [](KxImage i) { return KxImgProc_ImageDecontamination(i, nullptr, 2, 100, 100, 2400, 3400, 0xffffff); }},
      {"draw_line/bgr", KXBASE_IMGTYPE_BGR, [](KxImage i) { return KxImgProc_ImageDrawLine(i, 0, 0, 2639, 3707, 0xff, 5, 1); }},
      {"fade_bk_color/bgr", KXBASE_IMGTYPE_BGR, [](KxImage i) { return KxImgProc_ImageFadeBkColor(i, nullptr, nullptr); }},
      {"resize_half_linear/bgr", KXBASE_IMGTYPE_BGR, [](KxImage i) {
         // 1320 x 1854 is exactly half the page in both directions. Creating and destroying the
         // target is part of the measured time.
         KxImage half = nullptr;
         KxBase_CreateImage(1320, 1854, KXBASE_IMGTYPE_BGR, KXBASE_IMGORIGIN_TOP, &half);
         const int rc = KxImgProc_ResizeImage(i, half, 2);
         KxBase_DestroyImage(half);
         return rc;
       }},
      {"watermark_centre_200px/bgr", KXBASE_IMGTYPE_BGR, [](KxImage i) {
         const KxImgWatermarkFont f = default_face(200);
         return KxImgProc_AddImageWatermark(i, "DornellScan 水印", 0x80808080, 9, 0, 0, &f);
       }},
  };
  for (const auto& op : operations)
    benchmark::RegisterBenchmark(op.name, on_images, op.type, op.work);
}

}  // namespace

// The thread count is set before anything runs, so it holds for all benchmarks. Registration has
// to come before RunSpecifiedBenchmarks, which runs only what is registered by then and matches
// the filter given on the command line.
int main(int argc, char** argv) {
  cv::setNumThreads(1);
  register_all();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

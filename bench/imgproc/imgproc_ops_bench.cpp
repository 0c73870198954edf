// Milliseconds per A4 300 dpi colour page (2480 x 3507) for each operation.
#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include "imgproc/color_test.h"
#include "imgproc/image_apply_adjust_colors.h"
#include "imgproc/image_apply_auto_contrast.h"
#include "imgproc/image_apply_channel.h"
#include "imgproc/image_apply_color_cast_correct.h"
#include "imgproc/image_apply_color_recognition.h"
#include "imgproc/image_apply_concatenation.h"
#include "imgproc/image_apply_custom_crop.h"
#include "imgproc/image_apply_custom_gamma.h"
#include "imgproc/image_apply_fade_back_color.h"
#include "imgproc/image_apply_filter.h"
#include "imgproc/image_apply_hsv_correct.h"
#include "imgproc/image_apply_refuse_inflow.h"
#include "imgproc/image_apply_resize.h"
#include "imgproc/image_apply_rotation.h"
#include "imgproc/page_split.h"

namespace {

using namespace kx::imgproc;

// A scanned-looking page: tinted paper with grain, lines of text, a gray
// photo and a red stamp.
const cv::Mat& a4_page() {
  // Built on the first call and shared from then on. Copying a cv::Mat shares its pixels, so an
  // operation that works in place must be given a clone.
  static const cv::Mat page = [] {
    cv::Mat p(3507, 2480, CV_8UC3, cv::Scalar(228, 236, 240));
    cv::Mat grain(p.size(), CV_8UC3);
    // Fixes the random state so that the grain is the same in each run.
    cv::theRNG().state = 42;
    cv::randn(grain, cv::Scalar::all(0), cv::Scalar::all(3));
    // Both the 8-bit grain and this sum saturate: negative samples were stored as 0, so grain only
    // lightens the paper, and no channel wraps past 255.
    p += grain;
    for (int line = 0; line < 60; ++line) {
      // The last baseline is at 300 + 59 * 50 = 3250, still inside the 3507 rows.
      cv::putText(p, "The quick brown fox jumps over the lazy dog 0123456789", cv::Point(200, 300 + line * 50),
                  cv::FONT_HERSHEY_SIMPLEX, 1.6, cv::Scalar(25, 25, 30), 3);
    }
    const cv::Rect photo(1300, 2000, 900, 700);
    // A ramp of one-pixel columns from black to white: column 450 gets 255 * 450 / 900 = 127.5,
    // stored as 128. It is drawn after the text and covers the lines beneath it.
    for (int x = 0; x < photo.width; ++x) {
      p(cv::Rect(photo.x + x, photo.y, 1, photo.height)).setTo(cv::Scalar::all(255.0 * x / photo.width));
    }
    // Channels are in BGR order, so the 210 in third place makes the stamp red.
    cv::circle(p, cv::Point(1900, 400), 150, cv::Scalar(30, 20, 210), cv::FILLED);
    return p;
  }();
  return page;
}

// Times op on a fresh copy of the page; the copy is not timed.
void run(benchmark::State& state, const std::function<void(cv::Mat&)>& op) {
  // Each iteration needs its own copy because the operation changes the page in place; otherwise
  // the second pass would work on the result of the first.
  for (auto _ : state) {
    state.PauseTiming();
    cv::Mat page = a4_page().clone();
    state.ResumeTiming();
    op(page);
    benchmark::DoNotOptimize(page.data);
  }
}

// The operation is built by the caller and reused for each iteration, so its constructor is not
// timed, but any state it keeps carries over from one page to the next.
void page_op(benchmark::State& state, CImageApply& op) {
  run(state, [&](cv::Mat& page) { op.apply(page, 0); });
}

// Defines and registers one benchmark. The operation is a named variable because page_op takes a
// non-const reference, which a temporary cannot bind to. The macro ends without a semicolon, so
// each use supplies it.
#define OP_BENCH(name, ...)                     \
  void name(benchmark::State& state) {          \
    auto op = __VA_ARGS__;                      \
    page_op(state, op);                         \
  }                                             \
  BENCHMARK(name)->Unit(benchmark::kMillisecond)

// Scales by 2/3, which takes 2480 x 3507 to about 1653 x 2338. The next benchmark asks for that
// size directly, so the two can be compared.
OP_BENCH(Resize_300_to_200, CImageApplyResize(200.0 / 300, 200.0 / 300, 0, 0, false));
OP_BENCH(Resize_to_A4_200, CImageApplyResize(0, 0, 1653, 2338, true));
OP_BENCH(Rotation_1, CImageApplyRotation(1, false));
OP_BENCH(Rotation_2, CImageApplyRotation(2, false));
OP_BENCH(Rotation_3, CImageApplyRotation(3, false));
OP_BENCH(CustomCrop, CImageApplyCustomCrop(100, 100, 2000, 3000));
// The first argument selects the filter. Number 5 is left out of this list because it needs a
// fixed iteration count, which OP_BENCH cannot set.
OP_BENCH(Filter_1_sharpen, CImageApplyFilter(1, 5, 30));
OP_BENCH(Filter_2_sharpen, CImageApplyFilter(2, 9, 30));
OP_BENCH(Filter_3_box5, CImageApplyFilter(3, 5, 30));
OP_BENCH(Filter_4_box9, CImageApplyFilter(4, 9, 30));
OP_BENCH(Filter_6_gauss31, CImageApplyFilter(6, 9, 30));
OP_BENCH(Filter_7_fixed, CImageApplyFilter(7, 0, 0));
OP_BENCH(AdjustColors, CImageApplyAdjustColors(20, 24, 1.8f));
OP_BENCH(CustomGamma_768, CImageApplyCustomGamma(nullptr, 768));
OP_BENCH(AutoContrast, CImageApplyAutoContrast());
OP_BENCH(ColorCastCorrect, CImageApplyColorCastCorrect());
OP_BENCH(RefuseInflow, CImageApplyRefuseInflow(35));
OP_BENCH(FadeBackGroudColor, CImageApplyFadeBackGroudColor(40, 0, 20));
OP_BENCH(Channel_0_red_dropout, CImageApplyChannel(0));
OP_BENCH(Channel_3_all_colours, CImageApplyChannel(3));
OP_BENCH(Channel_5_red_enhance, CImageApplyChannel(5));
OP_BENCH(Channel_8_red, CImageApplyChannel(8));
OP_BENCH(ColorRecognition, CImageApplyColorRecognition());

// Minutes-long at one iteration per second; a single iteration says enough.
void Filter_5_bilateral(benchmark::State& state) {
  CImageApplyFilter op(5, 9, 30);
  page_op(state, op);
}
// A fixed count stops the library from repeating the slow filter until it reaches its minimum
// time.
BENCHMARK(Filter_5_bilateral)->Unit(benchmark::kMillisecond)->Iterations(2);

void HSVCorrect_apply(benchmark::State& state) {
  CImageApplyHSVCorrect op;
  // The ranges are set before page_op starts its loop, so this call is outside the timing;
  // HSVCorrect_build_table times it instead.
  op.set_range({0, 63}, {30, 255}, {120, 255});
  op.set_range({200, 255}, {30, 255}, {120, 255});
  page_op(state, op);
}
BENCHMARK(HSVCorrect_apply)->Unit(benchmark::kMillisecond);

void HSVCorrect_build_table(benchmark::State& state) {
  for (auto _ : state) {
    // A new object in each iteration puts construction and both set_range calls inside the time.
    // Passing an entry to DoNotOptimize keeps the result in use.
    CImageApplyHSVCorrect op;
    op.set_range({0, 63}, {30, 255}, {120, 255});
    op.set_range({200, 255}, {30, 255}, {120, 255});
    benchmark::DoNotOptimize(op.entry(0xFF));
  }
}
BENCHMARK(HSVCorrect_build_table)->Unit(benchmark::kMillisecond);

void Concatenation_duplex(benchmark::State& state) {
  CImageApplyConcatenation op(0, cv::Scalar(0, 0, 0));
  for (auto _ : state) {
    state.PauseTiming();
    // The initializer list copies only the Mat headers, so the two clones are the real cost, and
    // they fall in the paused part. The loop is written out because run() hands over a single
    // page.
    std::vector<cv::Mat> pages = {a4_page().clone(), a4_page().clone()};
    state.ResumeTiming();
    op.apply(pages, true);
    benchmark::DoNotOptimize(pages[0].data);
  }
}
BENCHMARK(Concatenation_duplex)->Unit(benchmark::kMillisecond);

void SplitPages(benchmark::State& state) {
  // Shares the pixels of the common page without a clone. split_pages must leave them unchanged,
  // or later benchmarks would get a different page.
  const std::vector<cv::Mat> pages = {a4_page()};
  for (auto _ : state) benchmark::DoNotOptimize(split_pages(true, pages, false));
}
BENCHMARK(SplitPages)->Unit(benchmark::kMillisecond);

void ColourTest(benchmark::State& state) {
  // Passes the common page without a copy, so no cloning enters the time.
  for (auto _ : state) benchmark::DoNotOptimize(is_colourful(a4_page()));
}
BENCHMARK(ColourTest)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

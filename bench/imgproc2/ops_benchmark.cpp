// Google Benchmark timings of the crop, deskew, blank-page, binarisation, speck
// and hole operations on pages of the page set, one OpenCV thread unless
// IMGPROC2_THREADS says otherwise.
//   imgproc2_ops_benchmark PAGE_SET_FOLDER [--benchmark_...]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>

#include "imgproc/image_apply_auto_crop.h"
#include "imgproc/image_apply_bw_binary.h"
#include "imgproc/image_apply_detach_noise.h"
#include "imgproc/image_apply_discard_blank.h"
#include "imgproc/image_apply_out_hole.h"

namespace {

using nlohmann::json;
using kx::imgproc::CImageApplyAutoCrop;

// Both globals are set in main before register_all runs, because find_page and load depend on
// them.
std::string folder;
json truth;

// Returns the first matching record, or null. The pointer refers into truth, so it stays valid
// only while truth is left unchanged. Passing NaN as skew accepts any angle.
const json* find_page(const std::string& set, const std::string& mode, int dpi, double skew) {
  // NaN is the only value that differs from itself, so skew != skew is true for it and skew_deg is
  // then not read at all. This lets records be found without relying on that field.
  for (const json& page : truth["pages"])
    if (page["set"] == set && page.value("mode", "") == mode && page["dpi"] == dpi &&
        (skew != skew || page["skew_deg"] == skew))
      return &page;
  return nullptr;
}

// A failed read is reported on stderr and gives an empty image instead of an exception. on_copies
// checks for that case.
cv::Mat load(const std::string& file) {
  cv::Mat page = cv::imread(folder + "/" + file, cv::IMREAD_UNCHANGED);
  if (page.empty()) std::fprintf(stderr, "cannot read %s\n", file.c_str());
  return page;
}

CImageApplyAutoCrop pipeline_crop() {
  return CImageApplyAutoCrop(true, true, true, cv::Size(0, 0), false, false, 40.0, 8, 5, false, true, 1.0, 1.0);
}

// Clones first because the crop changes its argument in place, and a plain cv::Mat copy would
// share its pixels with scan.
cv::Mat cropped(const cv::Mat& scan) {
  cv::Mat page = scan.clone();
  pipeline_crop().apply(page, 0);
  return page;
}

// Runs work on a fresh copy of the page each iteration; the copy is not timed.
template <typename Work>
void on_copies(benchmark::State& state, const cv::Mat& page, Work work) {
  if (page.empty()) {
    // Marks this one benchmark as failed with a message and leaves before the timing loop, so the
    // remaining benchmarks still run.
    state.SkipWithError("page missing from the page set");
    return;
  }
  for (auto _ : state) {
    // Cloning a large page would add to the measured time, so the clock stands still while the
    // copy is made.
    state.PauseTiming();
    cv::Mat copy = page.clone();
    state.ResumeTiming();
    work(copy);
    // Keeps the compiler from treating the result as unused and dropping work.
    benchmark::DoNotOptimize(copy.data);
  }
}

void register_all() {
  // The skew is compared exactly with the truth record, so a case is found only if the page set
  // holds a page with precisely this angle.
  struct scan_case {
    const char* mode;
    int dpi;
    double skew;
  };
  for (const scan_case& c : {scan_case{"color", 200, 2.0}, scan_case{"color", 300, 2.0},
                             scan_case{"color", 600, 2.0}, scan_case{"gray", 300, 1.0},
                             scan_case{"bw", 300, -2.0}}) {
    const json* page = find_page("skew", c.mode, c.dpi, c.skew);
    // A case that the page set does not contain is passed over, and the others are still
    // registered.
    if (!page) continue;
    const std::string file = (*page)["file"];
    // Loaded during registration, outside any timing. The lambdas below capture the cv::Mat by
    // value, which shares the pixels by reference counting and keeps them alive after register_all
    // has returned.
    const cv::Mat scan = load(file);
    const std::string tag = std::string(c.mode) + "/" + std::to_string(c.dpi);
    // The file name is captured by value, because the benchmark runs only after this loop's
    // variables are gone. Reading the file is part of each timed iteration.
    benchmark::RegisterBenchmark(("decode/" + tag).c_str(), [file](benchmark::State& state) {
      for (auto _ : state) benchmark::DoNotOptimize(load(file).data);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("find_paper_outline/" + tag).c_str(), [scan](benchmark::State& state) {
      for (auto _ : state) benchmark::DoNotOptimize(kx::imgproc::find_paper_outline(scan, 40.0, 8).rect);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("auto_crop_deskew_fill/" + tag).c_str(), [scan](benchmark::State& state) {
      // Built once before the loop, so constructing the operation is not part of the time.
      auto op = pipeline_crop();
      on_copies(state, scan, [&](cv::Mat& p) { op.apply(p, 0); });
    })->Unit(benchmark::kMillisecond);
    // Cropped once here, so the blank and binarisation benchmarks start from a finished page and
    // do not time the crop.
    const cv::Mat page_after_crop = cropped(scan);
    benchmark::RegisterBenchmark(("discard_blank/" + tag).c_str(), [page_after_crop](benchmark::State& state) {
      for (auto _ : state)
        benchmark::DoNotOptimize(kx::imgproc::is_blank_page(page_after_crop, 40.0, 30, 30.0, 200.0));
    })->Unit(benchmark::kMillisecond);
    // Binarisation is registered for the gray case only, once per type from 0 to 4, with names
    // such as "bw_binary_type0/gray/300".
    if (std::string(c.mode) == "gray") {
      for (int type = 0; type <= 4; ++type)
        benchmark::RegisterBenchmark(("bw_binary_type" + std::to_string(type) + "/" + tag).c_str(),
                                     [page_after_crop, type](benchmark::State& state) {
                                       kx::imgproc::CImageApplyBWBinaray op(type, 120.0);
                                       on_copies(state, page_after_crop, [&](cv::Mat& p) { op.apply(p, 0); });
                                     })
            ->Unit(benchmark::kMillisecond);
    }
  }
  for (int dpi : {200, 300}) {
    // 0.0 / 0.0 is NaN, which tells find_page to ignore the skew.
    const json* page = find_page("specks", "bw", dpi, 0.0 / 0.0);
    if (page) {
      const cv::Mat specks = load((*page)["file"]);
      benchmark::RegisterBenchmark(("detach_noise/bw/" + std::to_string(dpi)).c_str(),
                                   [specks](benchmark::State& state) {
                                     kx::imgproc::CImageApplyDetachNoise op(3);
                                     on_copies(state, specks, [&](cv::Mat& p) { op.apply(p, 0); });
                                   })
          ->Unit(benchmark::kMillisecond);
    }
    const json* sheet = find_page("duplex", "color", dpi, 0.0 / 0.0);
    if (sheet) {
      const cv::Mat front = load((*sheet)["front"]);
      const cv::Mat back = load((*sheet)["back"]);
      benchmark::RegisterBenchmark(("out_hole_sheet/color/" + std::to_string(dpi)).c_str(),
                                   [front, back, dpi](benchmark::State& state) {
                                     // The first argument scales with the resolution: 20 at 200
                                     // dpi and 30 at 300 dpi.
                                     kx::imgproc::CImageApplyOutHole op(dpi / 10.0f, 0.1f, 0.1f, 0.1f, 0.1f, 50.0);
                                     for (auto _ : state) {
                                       state.PauseTiming();
                                       // Both sides are cloned anew in each iteration, since the
                                       // operation would otherwise meet holes that an earlier
                                       // iteration had already treated. The clock is paused
                                       // meanwhile.
                                       std::vector<cv::Mat> pages = {front.clone(), back.clone()};
                                       state.ResumeTiming();
                                       op.apply(pages, true);
                                     }
                                   })
          ->Unit(benchmark::kMillisecond);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The folder has to come first. A leading dash means that a benchmark flag stands in its place,
  // so the usage text is shown.
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: %s PAGE_SET_FOLDER [--benchmark_...]\n", argv[0]);
    return 2;
  }
  folder = argv[1];
  std::ifstream in(folder + "/truth.json");
  if (!in) {
    std::fprintf(stderr, "no truth.json in %s\n", folder.c_str());
    return 1;
  }
  truth = json::parse(in);
  const char* threads = std::getenv("IMGPROC2_THREADS");
  // Text that is not a number becomes 0, which makes OpenCV run without threads, and a negative
  // value selects its default number.
  cv::setNumThreads(threads ? std::atoi(threads) : 1);
  // Removes the folder from the command line by moving the program name one place up. "prog set
  // --benchmark_filter=x" becomes "prog --benchmark_filter=x" with rest = 2, which is the form
  // Initialize expects.
  argv[1] = argv[0];
  int rest = argc - 1;
  benchmark::Initialize(&rest, argv + 1);
  // Has to follow the loading of truth, which it searches, and come before the run, which executes
  // only what has been registered.
  register_all();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

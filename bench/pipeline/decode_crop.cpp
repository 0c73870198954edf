// Decode + automatic crop + deskew of the page set's skewed pages, beside a
// bare TurboJPEG decode of the same pages, in process (median of runs per
// page, median over pages); with --one, a single page once, for timing whole
// processes; with --hash, a hash of every cropped page to compare builds.
#include "imgproc/image_apply_auto_crop.h"

#ifdef KX_OWN_DECODER
#include "pipeline/page_decoder.h"
#else
#include <opencv2/imgcodecs.hpp>
#endif

#include <nlohmann/json.hpp>
#include <opencv2/core/utility.hpp>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The page as the driver's decode step gives it to the stages.
void decode(const std::vector<uint8_t>& bytes, cv::Mat& page) {
#ifdef KX_OWN_DECODER
  kx::pipeline::decode_page(bytes.data(), bytes.size(), true, page);
#else
  page = cv::imdecode(bytes, cv::IMREAD_COLOR);
#endif
}

// Threads for the crop's per-row work; 0 lets the crop choose.
int crop_threads = 0;

// The pipeline's crop stage: crop, deskew, fill, dispersion on, 40 / 8 / 5.
void crop(cv::Mat& page) {
  kx::imgproc::CImageApplyAutoCrop stage(true, true, true, cv::Size(0, 0), false, false, 40.0, 8, 5,
                                         false, true, 1.0, 1.0);
  stage.set_threads(crop_threads);
  stage.apply(page, 0);
}

struct bare_decoder {
  tjhandle tj = tjInitDecompress();
  std::vector<uint8_t> out;
  ~bare_decoder() { tjDestroy(tj); }
  void run(const std::vector<uint8_t>& bytes) {
    int w = 0, h = 0, s = 0, c = 0;
    tjDecompressHeader3(tj, bytes.data(), bytes.size(), &w, &h, &s, &c);
    out.resize(static_cast<size_t>(w) * h * 3);
    tjDecompress2(tj, bytes.data(), bytes.size(), out.data(), w, 0, h, TJPF_RGB, 0);
  }
};

// Wall time, or with --cpu the processor time of all the process's threads
// (the crop's own threads included): on a machine shared many ways the latter
// leaves out the waits for a processor.
bool cpu_time = false;

double cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double ms_of(const std::function<void()>& f) {
  if (cpu_time) {
    const double start = cpu_ms();
    f();
    return cpu_ms() - start;
  }
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

uint64_t hash_of(const cv::Mat& page) {
  uint64_t h = 1469598103934665603ull;
  for (int y = 0; y < page.rows; ++y) {
    const uint8_t* row = page.ptr<uint8_t>(y);
    for (size_t x = 0; x < page.cols * page.elemSize(); ++x) h = (h ^ row[x]) * 1099511628211ull;
  }
  return h ^ (static_cast<uint64_t>(page.cols) << 32 | static_cast<uint64_t>(page.rows));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: %s PAGE_SET [--mode color] [--dpi 300] [--runs 5] [--threads 1] [--hash]\n"
                 "          [--cpu] [--crop-threads N]\n"
                 "       %s --one PAGE.jpg\n",
                 argv[0], argv[0]);
    return 2;
  }
  cv::setNumThreads(1);
  if (std::strcmp(argv[1], "--one") == 0 && argc > 2) {
    cv::Mat page;
    decode(read_file(argv[2]), page);
    crop(page);
    return page.empty() ? 1 : 0;
  }
  const std::string folder = argv[1];
  std::string mode = "color";
  int dpi = 300, runs = 5;
  bool hashes = false;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--mode" && i + 1 < argc) mode = argv[++i];
    else if (a == "--dpi" && i + 1 < argc) dpi = std::atoi(argv[++i]);
    else if (a == "--runs" && i + 1 < argc) runs = std::atoi(argv[++i]);
    else if (a == "--hash") hashes = true;
    else if (a == "--cpu") cpu_time = true;
    else if (a == "--threads" && i + 1 < argc) cv::setNumThreads(std::atoi(argv[++i]));
    else if (a == "--crop-threads" && i + 1 < argc) crop_threads = std::atoi(argv[++i]);
  }
  std::ifstream in(folder + "/truth.json");
  if (!in) {
    std::fprintf(stderr, "no truth.json in %s\n", folder.c_str());
    return 1;
  }
  const nlohmann::json truth = nlohmann::json::parse(in);
  std::vector<double> bare_ms, ours_ms, ratios;
  bare_decoder bare;
  cv::Mat page;
  for (const auto& p : truth["pages"]) {
    if (p["set"] != "skew" || p["mode"] != mode || p["dpi"] != dpi) continue;
    const std::string file = p["file"];
    const std::vector<uint8_t> bytes = read_file(folder + "/" + file);
    if (hashes) {
      decode(bytes, page);
      crop(page);
      std::printf("%s %016llx\n", file.c_str(), static_cast<unsigned long long>(hash_of(page)));
      continue;
    }
    std::vector<double> b, o;
    for (int r = 0; r < runs; ++r) {
      b.push_back(ms_of([&] { bare.run(bytes); }));
      o.push_back(ms_of([&] {
        decode(bytes, page);
        crop(page);
      }));
    }
    bare_ms.push_back(median(b));
    ours_ms.push_back(median(o));
    ratios.push_back(ours_ms.back() / bare_ms.back());
  }
  if (!hashes)
    std::printf("%s%s %d dpi, %zu pages: bare decode %.1f ms, decode+crop+deskew %.1f ms, "
                "ratio of medians %.2f, median ratio %.2f\n",
                cpu_time ? "processor time, " : "", mode.c_str(), dpi, bare_ms.size(),
                median(bare_ms), median(ours_ms), median(ours_ms) / median(bare_ms), median(ratios));
  return 0;
}

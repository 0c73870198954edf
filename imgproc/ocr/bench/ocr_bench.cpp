// Pages per minute of OCR into text and searchable PDF through the manager, beside the tesseract program.
// Usage: OMP_THREAD_LIMIT=1 ocr_bench <page.png>... (A4 pages; the program runs
// tesseract itself with the engine's languages and page segmentation).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "KxImgFmt.h"
#include "KxImgProc.h"

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start) {
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

// Processor seconds (user + system) of this process or of its finished children:
// on a busy machine they compare work where the wall clock compares waiting.
double cpu_seconds(int who) {
  // Zeroed first, so a failed getrusage counts as 0 seconds instead of reading uninitialised
  // memory.
  rusage usage{};
  ::getrusage(who, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Both values are in seconds.
struct timing {
  double wall;
  double cpu;
};

// files and images run in parallel: index i is the same page in both. The destructor destroys the
// images, so a copy would destroy them twice; pass this by reference.
struct pages {
  std::vector<std::string> files;
  std::vector<KxImage> images;
  ~pages() {
    for (KxImage image : images) KxBase_DestroyImage(image);
  }
};

// Runs each loaded page through the manager once. Output kind 0 lets the extension choose text or
// PDF. A failed page is reported on stderr but still counts in the time, as does removing the
// output.
timing through_manager(KxOCRMgr mgr, const pages& p, const char* extension) {
  const auto start = clock_type::now();
  const double cpu = cpu_seconds(RUSAGE_SELF);
  for (std::size_t i = 0; i < p.images.size(); ++i) {
    const std::string out = "/tmp/ocr_bench_out_" + std::to_string(i) + extension;
    if (KxImgProc_ImageOCRToFile(mgr, p.images[i], 0, out.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", out.c_str());
    std::remove(out.c_str());
  }
  return {seconds_since(start), cpu_seconds(RUSAGE_SELF) - cpu};
}

// Starts one process per page, so program start and image decoding are part of each page's time.
// std::system waits for the child, which is what makes its processor time appear under
// RUSAGE_CHILDREN.
timing through_program(const pages& p, const char* kind) {
  const auto start = clock_type::now();
  const double cpu = cpu_seconds(RUSAGE_CHILDREN);
  for (std::size_t i = 0; i < p.files.size(); ++i) {
    // No extension here: tesseract appends "." and the kind itself, and the removal below rebuilds
    // that name.
    const std::string base = "/tmp/ocr_bench_cli_" + std::to_string(i);
    const std::string command = "tesseract '" + p.files[i] + "' " + base + " -l chi_sim+eng --psm 1 " + kind +
                                " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::remove((base + "." + kind).c_str());
  }
  return {seconds_since(start), cpu_seconds(RUSAGE_CHILDREN) - cpu};
}

void report(const char* what, timing t, std::size_t count) {
  // As an example, 10 pages in 30 s give 60 x 10 / 30 = 20 pages/min.
  const double n = static_cast<double>(count);
  std::printf("%-36s wall %7.2f s %6.1f pages/min   cpu %7.2f s %6.1f pages/min\n", what, t.wall,
              60.0 * n / t.wall, t.cpu, 60.0 * n / t.cpu);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s page.png...\n", argv[0]);
    return 2;
  }
  // Declared before the loading loop, so that an early return still destroys the images loaded so
  // far.
  pages p;
  for (int i = 1; i < argc; ++i) {
    KxImage image = nullptr;
    // All pages are decoded before any timing starts, so the manager's figures leave out the
    // decoding that the program's figures include.
    if (KxImgFmt_LoadImage(argv[i], 0, nullptr, 0, 0, &image) != 0) {
      std::fprintf(stderr, "cannot load %s\n", argv[i]);
      return 1;
    }
    p.files.emplace_back(argv[i]);
    p.images.push_back(image);
  }
  // Only printed here; the variable is inherited by the tesseract processes, so one setting covers
  // both sides. The null test matters because %s needs a string.
  const char* limit = std::getenv("OMP_THREAD_LIMIT");
  std::printf("%zu pages, OMP_THREAD_LIMIT=%s\n", p.images.size(), limit ? limit : "(unset)");
  for (const uint32_t type : {KXIMGPROC_OCRMGR_TESSERACT, KXIMGPROC_OCRMGR_KIT}) {
    KxOCRMgr mgr = nullptr;
    // A missing engine ends the whole run, so the tesseract program is not measured then either.
    if (KxImgProc_CreateOCRMgr(type, &mgr) != 0) {
      std::fprintf(stderr, "no manager of type %u\n", type);
      return 1;
    }
    const std::string name = type == KXIMGPROC_OCRMGR_KIT ? "kit engine" : "Tesseract engine";
    through_manager(mgr, p, ".txt");  // the text languages load at the first call
    report((name + ", text").c_str(), through_manager(mgr, p, ".txt"), p.images.size());
    report((name + ", searchable PDF").c_str(), through_manager(mgr, p, ".pdf"), p.images.size());
    const auto start = clock_type::now();
    const double cpu = cpu_seconds(RUSAGE_SELF);
    for (KxImage image : p.images) {
      // The direction found is not used, as only the time counts here.
      uint32_t direction = 0;
      KxImgProc_ImageTextDirectOCR(mgr, image, &direction);
    }
    const double n = static_cast<double>(p.images.size());
    std::printf("%-36s wall %7.0f ms/page   cpu %7.0f ms/page\n", (name + ", text direction").c_str(),
                1000.0 * seconds_since(start) / n, 1000.0 * (cpu_seconds(RUSAGE_SELF) - cpu) / n);
    // Destroyed before the next type is created, so the two engines are never held at once.
    KxImgProc_DestroyOCRMgr(mgr);
  }
  report("tesseract program, text", through_program(p, "txt"), p.files.size());
  report("tesseract program, searchable PDF", through_program(p, "pdf"), p.files.size());
  return 0;
}

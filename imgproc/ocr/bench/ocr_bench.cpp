// Pages per minute of OCR into text and searchable PDF through the manager, beside the tesseract program.
// Usage: OMP_THREAD_LIMIT=1 ocr_bench <page.png>... (A4 pages; the program runs
// tesseract itself with the engine's languages and page segmentation).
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

struct pages {
  std::vector<std::string> files;
  std::vector<KxImage> images;
  ~pages() {
    for (KxImage image : images) KxBase_DestroyImage(image);
  }
};

double through_manager(KxOCRMgr mgr, const pages& p, const char* extension) {
  const auto start = clock_type::now();
  for (std::size_t i = 0; i < p.images.size(); ++i) {
    const std::string out = "/tmp/ocr_bench_out_" + std::to_string(i) + extension;
    if (KxImgProc_ImageOCRToFile(mgr, p.images[i], 0, out.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", out.c_str());
    std::remove(out.c_str());
  }
  return seconds_since(start);
}

double through_program(const pages& p, const char* kind) {
  const auto start = clock_type::now();
  for (std::size_t i = 0; i < p.files.size(); ++i) {
    const std::string base = "/tmp/ocr_bench_cli_" + std::to_string(i);
    const std::string command = "tesseract '" + p.files[i] + "' " + base + " -l chi_sim+eng --psm 1 " + kind +
                                " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::remove((base + "." + kind).c_str());
  }
  return seconds_since(start);
}

void report(const char* what, double seconds, std::size_t count) {
  std::printf("%-44s %7.2f s  %6.1f pages/min\n", what, seconds, 60.0 * static_cast<double>(count) / seconds);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s page.png...\n", argv[0]);
    return 2;
  }
  pages p;
  for (int i = 1; i < argc; ++i) {
    KxImage image = nullptr;
    if (KxImgFmt_LoadImage(argv[i], 0, nullptr, 0, 0, &image) != 0) {
      std::fprintf(stderr, "cannot load %s\n", argv[i]);
      return 1;
    }
    p.files.emplace_back(argv[i]);
    p.images.push_back(image);
  }
  const char* limit = std::getenv("OMP_THREAD_LIMIT");
  std::printf("%zu pages, OMP_THREAD_LIMIT=%s\n", p.images.size(), limit ? limit : "(unset)");
  for (const uint32_t type : {KXIMGPROC_OCRMGR_TESSERACT, KXIMGPROC_OCRMGR_KIT}) {
    KxOCRMgr mgr = nullptr;
    if (KxImgProc_CreateOCRMgr(type, &mgr) != 0) {
      std::fprintf(stderr, "no manager of type %u\n", type);
      return 1;
    }
    const std::string name = type == KXIMGPROC_OCRMGR_KIT ? "kit engine" : "Tesseract engine";
    through_manager(mgr, p, ".txt");  // the text languages load at the first call
    report((name + ", text").c_str(), through_manager(mgr, p, ".txt"), p.images.size());
    report((name + ", searchable PDF").c_str(), through_manager(mgr, p, ".pdf"), p.images.size());
    const auto start = clock_type::now();
    for (KxImage image : p.images) {
      uint32_t direction = 0;
      KxImgProc_ImageTextDirectOCR(mgr, image, &direction);
    }
    std::printf("%-44s %7.0f ms/page\n", (name + ", text direction").c_str(),
                1000.0 * seconds_since(start) / static_cast<double>(p.images.size()));
    KxImgProc_DestroyOCRMgr(mgr);
  }
  report("tesseract program, text", through_program(p, "txt"), p.files.size());
  report("tesseract program, searchable PDF", through_program(p, "pdf"), p.files.size());
  return 0;
}

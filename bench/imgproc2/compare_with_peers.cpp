// Runs our crop, deskew, blank-page, hole, speck and binarisation operations
// and the outside peers (unpaper, ImageMagick, Leptonica) on the same pages of
// the page set, and prints the comparison as Markdown tables.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>

#include "compare_sections.h"

namespace kx::bench {

cv::Mat read_page(const std::string& file) {
  cv::Mat page = cv::imread(file, cv::IMREAD_UNCHANGED);
  if (page.empty()) throw std::runtime_error("cannot read " + file);
  return page;
}

}  // namespace kx::bench

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PAGE_SET_FOLDER [SECTION...]\n"
                         "sections: deskew blank holes specks binarise (default: all)\n", argv[0]);
    return 2;
  }
  kx::bench::compare_context context;
  context.folder = argv[1];
  const char* tmp = std::getenv("TMPDIR");
  context.scratch = std::string(tmp ? tmp : "/tmp") + "/imgproc2-peers";
  std::system(("mkdir -p '" + context.scratch + "'").c_str());
  try {
    std::ifstream in(context.path("truth.json"));
    if (!in) throw std::runtime_error("no truth.json in " + context.folder);
    context.truth = nlohmann::json::parse(in);
    // Timings are per core unless a section says otherwise.
    cv::setNumThreads(1);
    auto wanted = [&](const std::string& name) {
      if (argc == 2) return true;
      for (int i = 2; i < argc; ++i)
        if (name == argv[i]) return true;
      return false;
    };
    if (wanted("deskew")) kx::bench::compare_deskew_and_crop(context);
    if (wanted("blank")) kx::bench::compare_blank_pages(context);
    if (wanted("holes")) kx::bench::compare_holes(context);
    if (wanted("specks")) kx::bench::compare_specks(context);
    if (wanted("binarise")) kx::bench::compare_binarisation(context);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}

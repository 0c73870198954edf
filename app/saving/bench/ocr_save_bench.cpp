// Seconds per page of OCR to PDF through the program's save function beside the tesseract program, with the character error rate of both.
#include <sys/resource.h>
#include <sys/time.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "KxImgFmt.h"
#include "ocr_fixture.h"
#include "saving/image_saving.h"

namespace {

// Times two ways of turning the same page pictures into PDFs with text, the program's own save
// function and the tesseract program run through a shell, and prints the averages per page. For
// each picture main reads the wall clock and the processor time before and after each conversion,
// then takes the PDF's text with pdftotext and scores it against the lines truth builds for that
// page. Processor time comes from this process for the first way and from its children for the
// second, so both readings of a pair must name the same one.
double cpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The lines imgproc/ocr/bench/make-pages.sh renders on page p.
std::string truth(int p) {
  std::string text;
  for (int l = 0; l < 40; ++l)
    text += "Page " + std::to_string(p) + " line " + std::to_string(l) +
            ": the scanner turns paper into clear images quickly\n";
  return text;
}

}  // namespace

// ocr_save_bench page-1.png ... (pages of make-pages.sh, in the current folder)
int main(int argc, char** argv) {
  double programWall = 0, programCpu = 0, programCer = 0, toolWall = 0, toolCpu = 0, toolCer = 0;
  const int pages = argc - 1;
  for (int i = 1; i < argc; ++i) {
    const std::string png = argv[i];
    // For page-12.png the dash is at index 4, so atoi starts at "12.png", stops at the dot and
    // gives 12.
    const int p = std::atoi(png.c_str() + png.find('-') + 1);
    const std::string stem = png.substr(0, png.rfind('.'));
    KxImage image = nullptr;
    if (KxImgFmt_LoadImage(png.c_str(), 0, nullptr, 0, 0, &image) != KXBASE_ERR_OK) return 1;
    double wall = now(), cpu = cpuSeconds(RUSAGE_SELF);
    const int code = saveImageOrOcr(image, nullptr, true, stem + "-program.pdf");
    programWall += now() - wall;
    programCpu += cpuSeconds(RUSAGE_SELF) - cpu;
    KxBase_DestroyImage(image);
    if (code != KXBASE_ERR_OK) return 2;
    programCer += ocr_fixture::char_error_rate(ocr_fixture::shell("pdftotext " + stem + "-program.pdf -"), truth(p));

    wall = now();
    // The children's counter only grows, so this new start value leaves out the pdftotext run
    // above and the earlier pages.
    cpu = cpuSeconds(RUSAGE_CHILDREN);
    ocr_fixture::shell("tesseract " + png + " " + stem + "-tesseract -l chi_sim+eng --psm 1 pdf 2>/dev/null");
    toolWall += now() - wall;
    toolCpu += cpuSeconds(RUSAGE_CHILDREN) - cpu;
    toolCer += ocr_fixture::char_error_rate(ocr_fixture::shell("pdftotext " + stem + "-tesseract.pdf -"), truth(p));
  }
  std::printf("| %d pages | wall s/page | cpu s/page | character error rate |\n|---|---|---|---|\n", pages);
  std::printf("| save as OCR->PDF (saveImageOrOcr) | %.2f | %.2f | %.4f |\n", programWall / pages, programCpu / pages,
              programCer / pages);
  std::printf("| `tesseract` program, PDF | %.2f | %.2f | %.4f |\n", toolWall / pages, toolCpu / pages,
              toolCer / pages);
  return 0;
}

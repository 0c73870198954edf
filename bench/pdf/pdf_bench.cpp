// Times the PDF writer on 100 A4 300 dpi colour pages (JPEG encoding and the
// PDF container apart), its peak memory as pages are added, img2pdf on the
// same JPEGs, and the reader's open + render of a page beside mutool draw.
// Prints markdown tables.
#include "KxImgFmt.h"
#include "pdflib.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kWidth = 2480, kHeight = 3508;
constexpr int kPages = 100;

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double ShellSeconds(const std::string& command) {
  const auto start = Clock::now();
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
  return Since(start);
}

// Peak resident memory of this process so far, MiB.
double PeakMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

std::string PagePath(const std::string& dir, int i) {
  char name[32];
  std::snprintf(name, sizeof name, "/p%03d.jpg", i);
  return dir + name;
}

// A photo-like gradient with text-like strokes; each page marks its number
// with a band, so no two pages are the same.
void Paint(KxImage page, int number) {
  KxImageInfo ii{};
  uint8_t* data = nullptr;
  KxBase_GetImageInfo(page, &ii);
  KxBase_GetImageData(page, &data);
  for (uint32_t y = 0; y < kHeight; ++y) {
    uint8_t* p = data + size_t(y) * ii.widthStep;
    for (uint32_t x = 0; x < kWidth; ++x, p += 3) {
      const bool stroke = (y / 40) % 3 == 0 && (x / 7 + y) % 11 < 3 && x > 200 && x < 2280;
      const bool band = y / 100 == uint32_t(number % 35);
      p[0] = stroke ? 20 : uint8_t(230 - x / 20);
      p[1] = stroke ? 20 : uint8_t(200 + y / 100);
      p[2] = band ? 40 : stroke ? 30 : uint8_t(180 + (x + y) % 60);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : "/tmp/pdfbench";
  std::system(("mkdir -p '" + dir + "'").c_str());
  KxImage page = nullptr;
  KxBase_CreateImage(kWidth, kHeight, KXBASE_IMGTYPE_RGB, KXBASE_IMGORIGIN_TOP, &page);
  KxBase_SetImageDpi(page, 300, 300);

  // 1. The writer, image in, file out: peak memory as pages are added.
  const std::string ours = dir + "/ours.pdf";
  KxPdfImageWriter writer = nullptr;
  if (KxImgFmt_OpenPdfImageWriter(ours.c_str(), &writer) != 0) return 1;
  double paint = 0, write = 0;
  std::vector<std::pair<int, double>> peaks;
  for (int i = 0; i < kPages; ++i) {
    auto start = Clock::now();
    Paint(page, i);
    paint += Since(start);
    start = Clock::now();
    if (KxImgFmt_SaveJpegImageToPdfImageWriter(writer, page, nullptr) != 0) return 1;
    write += Since(start);
    if (i == 0 || i == 9 || i == 49 || i == kPages - 1) peaks.emplace_back(i + 1, PeakMiB());
  }
  auto start = Clock::now();
  KxImgFmt_ClosePdfImageWriter(writer);
  write += Since(start);

  // 2. The same pages split: the JPEG encoding, then the container taking
  // that JPEG from memory; the JPEGs are kept as files for the runs below.
  double encode = 0, wrap = 0;
  PDF* split = PDF_new();
  PDF_set_parameter(split, "errorpolicy", "return");
  PDF_begin_document(split, (dir + "/split.pdf").c_str(), 0, "");
  for (int i = 0; i < kPages; ++i) {
    Paint(page, i);
    start = Clock::now();
    KxBuffer buffer = nullptr;
    KxImgFmt_SaveJpegImageToBuffer(page, nullptr, &buffer);
    encode += Since(start);
    void* data = nullptr;
    size_t size = 0;
    KxBase_GetBufferData(buffer, &data);
    KxBase_GetBufferSize(buffer, &size);
    start = Clock::now();
    PDF_create_pvf(split, "virtual_file", 0, data, size, "");
    const int image = PDF_load_image(split, "auto", "virtual_file", 0, "page 1");
    PDF_begin_page_ext(split, 0, 0, "");
    PDF_fit_image(split, image, 0, 0, "adjustpage");
    PDF_end_page_ext(split, "");
    PDF_close_image(split, image);
    PDF_delete_pvf(split, "virtual_file", 0);
    wrap += Since(start);
    std::ofstream(PagePath(dir, i), std::ios::binary).write(static_cast<const char*>(data), std::streamsize(size));
    KxBase_DestroyBuffer(buffer);
  }
  start = Clock::now();
  PDF_end_document(split, "");
  PDF_delete(split);
  wrap += Since(start);
  KxBase_DestroyImage(page);

  // 3. The container alone: the JPEG files into a PDF through our PDF
  // library, reading included, as img2pdf does.
  std::vector<double> container, img2pdf, library;
  for (int run = 0; run < 3; ++run) {
    start = Clock::now();
    PDF* p = PDF_new();
    PDF_set_parameter(p, "errorpolicy", "return");
    PDF_begin_document(p, (dir + "/container.pdf").c_str(), 0, "");
    for (int i = 0; i < kPages; ++i) {
      std::ifstream in(PagePath(dir, i), std::ios::binary);
      const std::string jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      PDF_create_pvf(p, "virtual_file", 0, jpeg.data(), jpeg.size(), "");
      const int image = PDF_load_image(p, "auto", "virtual_file", 0, "page 1");
      PDF_begin_page_ext(p, 0, 0, "");
      PDF_fit_image(p, image, 0, 0, "adjustpage");
      PDF_end_page_ext(p, "");
      PDF_close_image(p, image);
      PDF_delete_pvf(p, "virtual_file", 0);
    }
    PDF_end_document(p, "");
    PDF_delete(p);
    container.push_back(Since(start));
    img2pdf.push_back(ShellSeconds("img2pdf -o '" + dir + "/img2pdf.pdf' '" + dir + "'/p*.jpg"));
    // The main program's road: each file opened as an image and saved
    // unchanged into one PDF through the generic writer.
    start = Clock::now();
    KxImgFmtWriter document = nullptr;
    if (KxImgFmt_OpenImageWriter((dir + "/library.pdf").c_str(), 0, &document) != 0) return 1;
    for (int i = 0; i < kPages; ++i) {
      KxImage loaded = nullptr;
      if (KxImgFmt_LoadImage(PagePath(dir, i).c_str(), 0, nullptr, 0, 0, &loaded) != 0 ||
          KxImgFmt_SaveImageToWriter(document, loaded, nullptr) != 0)
        return 1;
      KxBase_DestroyImage(loaded);
    }
    if (KxImgFmt_CloseImageWriter(document) != 0) return 1;
    library.push_back(Since(start));
  }

  std::printf("| 100 A4 300 dpi colour pages | seconds | per page ms |\n|---|---|---|\n");
  std::printf("| writer, image in (JPEG encode + container) | %.2f | %.1f |\n", write, write * 1000 / kPages);
  std::printf("| of which JPEG encode (second run, split) | %.2f | %.1f |\n", encode, encode * 1000 / kPages);
  std::printf("| of which container, JPEG from memory (second run, split) | %.2f | %.1f |\n", wrap,
              wrap * 1000 / kPages);
  std::printf("| container alone, JPEG files in (median of 3) | %.2f | %.1f |\n", Median(container),
              Median(container) * 1000 / kPages);
  std::printf("| img2pdf, same JPEG files (median of 3) | %.2f | %.1f |\n", Median(img2pdf),
              Median(img2pdf) * 1000 / kPages);
  std::printf("| image-formats library, same files loaded and saved unchanged into one PDF (median of 3) "
              "| %.2f | %.1f |\n\n",
              Median(library), Median(library) * 1000 / kPages);
  std::system(("qpdf --check '" + dir + "/library.pdf' | tail -n 1").c_str());
  std::printf("| pages written | peak resident MiB |\n|---|---|\n");
  for (const auto& peak : peaks) std::printf("| %d | %.1f |\n", peak.first, peak.second);

  // 4. Open + render one page at 200 dpi, a fresh reader each time (MuPDF
  // loaded each time), beside mutool draw as a process.
  std::vector<double> render, mutool;
  for (int i = 0; i < 10; ++i) {
    const uint32_t index = uint32_t(i * 10);
    start = Clock::now();
    KxPdfReader reader = nullptr;
    KxImage image = nullptr;
    if (KxImgFmt_OpenPdfReader(ours.c_str(), &reader) != 0 ||
        KxImgFmt_LoadImageFromPdfReader(reader, index, 200.0f / 72, 200.0f / 72, 0, 0, &image) != 0)
      return 1;
    KxBase_DestroyImage(image);
    KxImgFmt_ClosePdfReader(reader);
    render.push_back(Since(start));
    mutool.push_back(ShellSeconds("mutool draw -q -r 200 -o '" + dir + "/m.pnm' '" + ours + "' " +
                                  std::to_string(index + 1)));
  }
  std::printf("\n| open + render one page at 200 dpi (median of 10) | ms |\n|---|---|\n");
  std::printf("| our reader (open, render to an RGB image, close) | %.0f |\n", Median(render) * 1000);
  std::printf("| mutool draw -r 200 to a PNM file (a process) | %.0f |\n", Median(mutool) * 1000);
  return 0;
}

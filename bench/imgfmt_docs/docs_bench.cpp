// Times writing 100 A4 pages to an OFD and to a PDF document through the generic writer.
#include "KxImgFmt.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kWidth = 2480, kHeight = 3508;
constexpr int kPages = 100, kRuns = 3;

// A page with a photo-like gradient, text-like strokes and light noise
// (the page of the single-page format benchmark), shifted by the page number.
KxImage MakePage(uint32_t number) {
  KxImage page = nullptr;
  KxBase_CreateImage(kWidth, kHeight, KXBASE_IMGTYPE_RGB, KXBASE_IMGORIGIN_TOP, &page);
  KxBase_SetImageDpi(page, 300, 300);
  KxImageInfo ii{};
  uint8_t* data = nullptr;
  KxBase_GetImageInfo(page, &ii);
  KxBase_GetImageData(page, &data);
  uint32_t seed = 20261217 + number;
  for (uint32_t y = 0; y < kHeight; ++y) {
    uint8_t* p = data + size_t(y) * ii.widthStep;
    for (uint32_t x = 0; x < kWidth; ++x, p += 3) {
      seed = seed * 1103515245u + 12345u;
      const bool ink = ((y + number * 13) / 40) % 2 == 0 && (x / 9 + y / 7) % 5 == 0 && x > 200 && x < 2280;
      const uint8_t noise = uint8_t((seed >> 16) & 7);
      p[0] = ink ? 20 : uint8_t(235 + noise - (y < 1200 && x < 1000 ? x / 8 : 0));
      p[1] = ink ? 20 : uint8_t(232 + noise - (y < 1200 && x < 1000 ? y / 8 : 0));
      p[2] = ink ? 40 : uint8_t(225 + noise);
    }
  }
  return page;
}

struct Times {
  double wall, cpu;
};

// Wall and process CPU seconds to write every page and close the document;
// *rc is the first failure (the format is not written by this build).
Times WriteDocument(const std::vector<KxImage>& pages, const std::string& file, int* rc) {
  const auto start = std::chrono::steady_clock::now();
  const std::clock_t cpuStart = std::clock();
  KxImgFmtWriter writer = nullptr;
  if ((*rc = KxImgFmt_OpenImageWriter(file.c_str(), 0, &writer)) != 0) return {};
  const KxImgFmtSaveInfo save{80, 0, 0};
  for (KxImage page : pages)
    if ((*rc = KxImgFmt_SaveImageToWriter(writer, page, &save)) != 0) break;
  KxImgFmt_CloseImageWriter(writer);
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
          double(std::clock() - cpuStart) / CLOCKS_PER_SEC};
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "/tmp/docbench";
  mkdir(folder.c_str(), 0755);
  std::vector<KxImage> pages;
  // Ten distinct pages, each used ten times: 100 pages of realistic JPEG size.
  std::vector<KxImage> distinct;
  for (uint32_t i = 0; i < 10; ++i) distinct.push_back(MakePage(i));
  for (int i = 0; i < kPages; ++i) pages.push_back(distinct[size_t(i) % distinct.size()]);

  std::printf("| document | wall s, 100 pages (median of %d) | CPU s, 100 pages | CPU ms per page | file MB |\n"
              "|---|---|---|---|---|\n",
              kRuns);
  for (const char* extension : {".ofd", ".pdf"}) {
    const std::string file = folder + "/hundred" + extension;
    std::vector<double> wall, cpu;
    int rc = 0;
    for (int run = 0; run < kRuns && rc == 0; ++run) {
      const Times t = WriteDocument(pages, file, &rc);
      wall.push_back(t.wall);
      cpu.push_back(t.cpu);
    }
    if (rc != 0) {
      std::printf("| %s | not written (result %d) | | | |\n", extension + 1, rc);
      continue;
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    struct stat st {};
    stat(file.c_str(), &st);
    const double w = wall[wall.size() / 2], c = cpu[cpu.size() / 2];
    std::printf("| %s | %.2f | %.2f | %.0f | %.2f |\n", extension + 1, w, c, c * 1000 / kPages, st.st_size / 1e6);
  }
  for (KxImage page : distinct) KxBase_DestroyImage(page);
  return 0;
}

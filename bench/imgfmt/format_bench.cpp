// Times our load and save of one A4 300 dpi colour page per format, and the
// same work by convert (ImageMagick) and cjpeg/djpeg; prints a markdown table.
#include "KxImgFmt.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kWidth = 2480, kHeight = 3508;
// Odd, so that the median is one real measurement: 5 / 2 picks index 2 of the five sorted times.
constexpr int kRuns = 5;

// Runs the work kRuns times and returns the median. The work must be repeatable, so the callers
// overwrite the same output file or free what they load.
double Seconds(const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < kRuns; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[kRuns / 2];
}

// The time of a command includes starting the shell and the tool. A failure is only reported on
// stderr and the run goes on, so a figure counts only if no failure line came with it.
void Shell(const std::string& command) {
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
}

// A page with a photo-like gradient and text-like dark strokes.
KxImage MakePage() {
  KxImage page = nullptr;
  KxBase_CreateImage(kWidth, kHeight, KXBASE_IMGTYPE_RGB, KXBASE_IMGORIGIN_TOP, &page);
  KxBase_SetImageDpi(page, 300, 300);
  KxImageInfo ii{};
  uint8_t* data = nullptr;
  KxBase_GetImageInfo(page, &ii);
  KxBase_GetImageData(page, &data);
  // A fixed seed draws the same page in each run, which keeps times and file sizes comparable.
  uint32_t seed = 20261217;
  for (uint32_t y = 0; y < kHeight; ++y) {
    uint8_t* p = data + size_t(y) * ii.widthStep;
    for (uint32_t x = 0; x < kWidth; ++x, p += 3) {
      // The unsigned multiplication wraps modulo 2^32, which is well defined and which this
      // generator relies on.
      seed = seed * 1103515245u + 12345u;
      // Ink falls in alternate bands of 40 rows, in cells 9 wide and 7 high, one cell in five,
      // between the side margins. In row 0, x = 225 gives 25 % 5 = 0 and is ink, while x = 234
      // gives 26 % 5 = 1 and stays paper.
      const bool ink = (y / 40) % 2 == 0 && (x / 9 + y / 7) % 5 == 0 && x > 200 && x < 2280;
      // Takes bits 16 to 18, a value from 0 to 7, because the low bits of such a generator repeat
      // after short periods.
      const uint8_t noise = uint8_t((seed >> 16) & 7);
      // The gradient cannot wrap below zero: the lowest red is 235 - 999 / 8 = 111 and the lowest
      // green 232 - 1199 / 8 = 83. The highest value is 235 + 7 = 242.
      p[0] = ink ? 20 : uint8_t(235 + noise - (y < 1200 && x < 1000 ? x / 8 : 0));
      p[1] = ink ? 20 : uint8_t(232 + noise - (y < 1200 && x < 1000 ? y / 8 : 0));
      p[2] = ink ? 40 : uint8_t(225 + noise);
    }
  }
  return page;
}

// One table row: the extension names our file and also tells convert which format to write. An
// image returned through load belongs to the caller.
struct Format {
  const char* name;
  const char* extension;
  std::function<int(KxImage, const char*)> save;
  std::function<int(const char*, KxImage*)> load;
};

}  // namespace

// Megabytes here are 10^6 bytes. A file that cannot be opened counts as 0, so a row is still
// printed when a tool has written nothing.
double FileMb(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return 0;
  std::fseek(file, 0, SEEK_END);
  const double mb = double(std::ftell(file)) / 1e6;
  std::fclose(file);
  return mb;
}

// Writes `pages` copies of the page through our TIFF writer; seconds.
double WriteTiff(KxImage page, int pages, uint32_t compression, const std::string& file) {
  const auto start = std::chrono::steady_clock::now();
  KxTiffWriter writer = nullptr;
  KxImgFmt_OpenTiffWriter(file.c_str(), &writer);
  const KxTiffSaveInfo save{compression, 80, 2, 300.0f, 300.0f};
  for (int i = 0; i < pages; ++i) KxImgFmt_SaveImageToTiffWriter(writer, page, &save);
  // Closed before the clock is read, so work the writer leaves until the end is counted too.
  KxImgFmt_CloseTiffWriter(writer);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Every page of a TIFF file loaded through our reader and written through
// our writer in the compression; seconds.
double RewriteTiff(const std::string& from, uint32_t compression, const std::string& to) {
  const auto start = std::chrono::steady_clock::now();
  KxTiffReader reader = nullptr;
  KxTiffWriter writer = nullptr;
  KxImgFmt_OpenTiffReader(from.c_str(), &reader);
  KxImgFmt_OpenTiffWriter(to.c_str(), &writer);
  uint32_t pages = 0;
  KxImgFmt_GetTiffPageCount(reader, &pages);
  const KxTiffSaveInfo save{compression, 80, 2, 300.0f, 300.0f};
  // Pages are loaded, written and destroyed one at a time, so this loop holds a single decoded
  // page however long the file is.
  for (uint32_t i = 0; i < pages; ++i) {
    KxImage page = nullptr;
    if (KxImgFmt_LoadImageFromTiffReader(reader, i, nullptr, 0, 0, &page) == 0)
      KxImgFmt_SaveImageToTiffWriter(writer, page, &save);
    KxBase_DestroyImage(page);
  }
  // Both handles are closed inside the timed span, as tiffcp also has to finish its files before
  // its process ends.
  KxImgFmt_CloseTiffWriter(writer);
  KxImgFmt_CloseTiffReader(reader);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Our multi-page TIFF writer beside tiffcp recompressing the same pages.
void TiffBench(const std::string& dir, KxImage colour) {
  // The binary copy belongs to this function and is destroyed at its end; the colour page stays
  // the caller's.
  KxImage binary = nullptr;
  KxBase_CloneImage(colour, KXBASE_IMGTYPE_BINARY, 0, &binary);
  struct Case {
    const char* name;
    KxImage page;
    int pages;
    uint32_t compression;
    const char* tiffcp;
  } cases[] = {{"100 binary pages, Group 4", binary, 100, 4, "g4"},
               {"10 colour pages, LZW", colour, 10, 5, "lzw"}};
  std::printf("\n| TIFF | our writer s | our MB | tiffcp s | tiffcp MB |\n|---|---|---|---|---|\n");
  for (const Case& c : cases) {
    const std::string raw = dir + "/bench-raw.tif", ours = dir + "/bench-ours.tif", theirs = dir + "/bench-tiffcp.tif";
    // Compression 1 stores the pages uncompressed, so tiffcp has nothing to decode. Making this
    // file is not timed.
    WriteTiff(c.page, c.pages, 1, raw);
    const double our = WriteTiff(c.page, c.pages, c.compression, ours);
    // Timed once, not as a median. tiffcp reads its pages from disk while our writer had them in
    // memory, which is why the comparison after the loop makes both sides read and write.
    const auto start = std::chrono::steady_clock::now();
    Shell(std::string("tiffcp -c ") + c.tiffcp + " '" + raw + "' '" + theirs + "'");
    const double cp = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("| %s | %.2f | %.2f | %.2f | %.2f |\n", c.name, our, FileMb(ours), cp, FileMb(theirs));
  }
  // Pages in, pages out: the uncompressed binary pages rewritten as Group 4,
  // median of kRuns each.
  const std::string raw = dir + "/bench-raw.tif";
  // Needed again because the last case left the colour pages in this file.
  WriteTiff(binary, 100, 1, raw);
  const double cp = Seconds([&] { Shell("tiffcp -c g4 '" + raw + "' '" + dir + "/bench-tiffcp.tif'"); });
  const double ours = Seconds([&] { RewriteTiff(raw, 4, dir + "/bench-ours.tif"); });
  std::printf("\n100 binary pages read from an uncompressed TIFF and written as Group 4: ours %.2f s, "
              "tiffcp -c g4 %.2f s (median of %d)\n",
              ours, cp, kRuns);
  KxBase_DestroyImage(binary);
}

int main(int argc, char** argv) {
  // The folder must already exist, as it is not created here. The bench files stay in it after the
  // run.
  const std::string dir = argc > 1 ? argv[1] : "/tmp";
  KxImage page = MakePage();
  // The PPM copy is the common source for convert and cjpeg. It is uncompressed, so reading it
  // adds little to their encoding time.
  const std::string ppm = dir + "/bench-page.ppm";
  const uint32_t p6 = KXIMGFMT_PNM_P6;
  KxImgFmt_SavePnmImage(page, &p6, ppm.c_str());

  const Format formats[] = {
      {"JPEG q80", ".jpg", [](KxImage i, const char* f) { return KxImgFmt_SaveJpegImage(i, nullptr, f); },
       [](const char* f, KxImage* i) { return KxImgFmt_LoadJpegImage(f, nullptr, 0, 0, i); }},
      {"BMP 24-bit", ".bmp", [](KxImage i, const char* f) { return KxImgFmt_SaveBmpImage(i, nullptr, f); },
       [](const char* f, KxImage* i) { return KxImgFmt_LoadBmpImage(f, nullptr, 0, 0, i); }},
      {"PNG RGB", ".png", [](KxImage i, const char* f) { return KxImgFmt_SavePngImage(i, nullptr, f); },
       [](const char* f, KxImage* i) { return KxImgFmt_LoadPngImage(f, nullptr, 0, 0, i); }},
      {"PPM (P6)", ".ppm", [](KxImage i, const char* f) { return KxImgFmt_SavePnmImage(i, nullptr, f); },
       [](const char* f, KxImage* i) { return KxImgFmt_LoadPnmImage(f, nullptr, 0, 0, i); }},
  };
  std::printf("| format | our save s | our load s | convert save s | convert load s | file MB |\n");
  std::printf("|---|---|---|---|---|---|\n");
  for (const Format& f : formats) {
    const std::string ours = dir + "/bench-ours" + f.extension;
    const std::string theirs = dir + "/bench-magick" + f.extension;
    const double save = Seconds([&] { f.save(page, ours.c_str()); });
    // Reads the file that the save runs above left behind, so saving must come first. Freeing the
    // image is part of the time.
    const double load = Seconds([&] {
      KxImage image = nullptr;
      f.load(ours.c_str(), &image);
      KxBase_DestroyImage(image);
    });
    // Matches the q80 of our JPEG row. The other formats get no option; for PNG, convert would
    // take -quality as compression settings.
    const std::string quality = std::string(f.extension) == ".jpg" ? " -quality 80" : "";
    const double magickSave = Seconds([&] { Shell("convert '" + ppm + "'" + quality + " '" + theirs + "'"); });
    // convert decodes our file, not its own, so both loaders read the same bytes. Raw rgb output
    // keeps its writing cost low.
    const double magickLoad = Seconds([&] { Shell("convert '" + ours + "' 'rgb:" + dir + "/bench-magick.rgb'"); });
    FILE* file = std::fopen(ours.c_str(), "rb");
    std::fseek(file, 0, SEEK_END);
    const double mb = double(std::ftell(file)) / 1e6;
    std::fclose(file);
    std::printf("| %s | %.3f | %.3f | %.3f | %.3f | %.2f |\n", f.name, save, load, magickSave, magickLoad, mb);
  }
  // Written by the JPEG row of the loop above, so the djpeg timing has to come after it.
  const std::string jpg = dir + "/bench-ours.jpg";
  const double cjpeg = Seconds([&] { Shell("cjpeg -quality 80 -outfile '" + dir + "/bench-cjpeg.jpg' '" + ppm + "'"); });
  const double djpeg = Seconds([&] { Shell("djpeg -outfile '" + dir + "/bench-djpeg.ppm' '" + jpg + "'"); });
  std::printf("\ncjpeg -quality 80 (from PPM): %.3f s; djpeg (to PPM): %.3f s\n", cjpeg, djpeg);
  TiffBench(dir, page);
  KxBase_DestroyImage(page);
  return 0;
}

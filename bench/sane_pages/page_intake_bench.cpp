// Copying one page into the form the data source takes: an A4 colour page at
// 200 and 300 dpi in memory or in a mapped file, and a 200 MB page, which
// always goes to a file. Files are made in $TMPDIR (default /tmp).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "image_storage.h"
#include "sane_invoker.h"
#include "scanned_img.h"

namespace {

std::string folder() {
  const char* tmp = getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/";
}

void copy_page(benchmark::State& state, int width, int lines, bool to_file, int mechanism) {
  const int bpl = width * 3;
  std::vector<unsigned char> rows(static_cast<size_t>(bpl) * lines, 0x5A);
  SANE_Parameters p{};
  p.format = SANE_FRAME_RGB;
  p.depth = 8;
  p.pixels_per_line = width;
  p.lines = lines;
  p.bytes_per_line = bpl;
  image_storage::set_heap_limit(to_file ? 0 : 0x63FFFFF);
  const std::string path = folder() + "bench_page.bmp";
  for (auto _ : state) {
    auto* img = new scanned_img(nullptr, &p, rows.data(), rows.size(), 200, path, mechanism, nullptr);
    if (img->bytes() == 0) state.SkipWithError("the page could not be stored");
    img->release();  // the file, if any, goes with it
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(rows.size()));
}

void a4_200_memory(benchmark::State& s) { copy_page(s, 1654, 2339, false, TRANSFER_NATIVE); }
void a4_200_file(benchmark::State& s) { copy_page(s, 1654, 2339, true, TRANSFER_NATIVE); }
void a4_300_memory(benchmark::State& s) { copy_page(s, 2480, 3508, false, TRANSFER_NATIVE); }
void a4_300_file(benchmark::State& s) { copy_page(s, 2480, 3508, true, TRANSFER_NATIVE); }
void a4_300_memory_transfer(benchmark::State& s) { copy_page(s, 2480, 3508, false, TRANSFER_MEMORY); }
// 200 MB: 8000 x 8334 colour pixels.
void page_200mb_file(benchmark::State& s) { copy_page(s, 8000, 8334, true, TRANSFER_NATIVE); }

BENCHMARK(a4_200_memory)->Unit(benchmark::kMillisecond);
BENCHMARK(a4_200_file)->Unit(benchmark::kMillisecond);
BENCHMARK(a4_300_memory)->Unit(benchmark::kMillisecond);
BENCHMARK(a4_300_file)->Unit(benchmark::kMillisecond);
BENCHMARK(a4_300_memory_transfer)->Unit(benchmark::kMillisecond);
BENCHMARK(page_200mb_file)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

// A4 at 300 dpi: 2480 x 3508 pixels.
#include "KxBase.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kWidth = 2480, kHeight = 3508;

// Returns a page of random bytes that the caller must destroy. A failed creation aborts the
// program, since no timing would mean anything without the page.
KxImage Page(uint32_t type, uint32_t width = kWidth, uint32_t height = kHeight) {
  KxImage image = nullptr;
  if (KxBase_CreateImage(width, height, type, KXBASE_IMGORIGIN_TOP, &image) != KXBASE_ERR_OK) std::abort();
  KxImageInfo info{};
  KxBase_GetImageInfo(image, &info);
  uint8_t* data = nullptr;
  KxBase_GetImageData(image, &data);
  // The fixed seed gives the same bytes in each run, so results can be compared between runs.
  std::mt19937 rng(1);
  for (size_t i = 0; i < size_t(info.widthStep) * info.height; ++i) data[i] = uint8_t(rng());
  return image;
}

// Counts whole rows with any padding. A BGR page without padding would be 2480 * 3 * 3508 =
// 26,099,520 bytes.
size_t BytesOf(KxImage image) {
  KxImageInfo info{};
  KxBase_GetImageInfo(image, &info);
  return size_t(info.widthStep) * info.height;
}

void Memcpy(benchmark::State& state, uint32_t type) {
  KxImage page = Page(type);
  const size_t n = BytesOf(page);
  // Filling the target touches its memory before the loop, so the first copy does not pay for page
  // faults.
  std::vector<uint8_t> to(n, 1);
  uint8_t* from = nullptr;
  KxBase_GetImageData(page, &from);
  for (auto _ : state) {
    std::memcpy(to.data(), from, n);
    // This and ClobberMemory make the copied bytes count as used; without them the compiler could
    // drop the memcpy.
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
  KxBase_DestroyImage(page);
}

void MemcpyBgrPage(benchmark::State& state) { Memcpy(state, KXBASE_IMGTYPE_BGR); }
void MemcpyGrayPage(benchmark::State& state) { Memcpy(state, KXBASE_IMGTYPE_GRAY); }

void CloneBgrToGray(benchmark::State& state) {
  KxImage page = Page(KXBASE_IMGTYPE_BGR);
  for (auto _ : state) {
    // The gray image is made and destroyed inside the loop, so its allocation is part of the time,
    // unlike in CopyBgrToGray.
    KxImage gray = nullptr;
    KxBase_CloneImage(page, KXBASE_IMGTYPE_GRAY, 0, &gray);
    KxBase_DestroyImage(gray);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BytesOf(page)));
  KxBase_DestroyImage(page);
}

// Into an existing image, so that only the conversion is measured.
void CopyBgrToGray(benchmark::State& state) {
  KxImage page = Page(KXBASE_IMGTYPE_BGR), gray = Page(KXBASE_IMGTYPE_GRAY);
  for (auto _ : state) KxBase_CopyImage(page, gray);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BytesOf(page)));
  KxBase_DestroyImage(page);
  KxBase_DestroyImage(gray);
}

void QuarterTurn(benchmark::State& state, uint32_t type) {
  // The target swaps the sides, 3508 x 2480, as a quarter turn needs. It is made once, so the loop
  // times the rotation without an allocation.
  KxImage page = Page(type), turned = Page(type, kHeight, kWidth);
  for (auto _ : state) KxBase_ImageRotateRight(page, turned);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BytesOf(page)));
  KxBase_DestroyImage(page);
  KxBase_DestroyImage(turned);
}

void RotateRightBgr(benchmark::State& state) { QuarterTurn(state, KXBASE_IMGTYPE_BGR); }
void RotateRightGray(benchmark::State& state) { QuarterTurn(state, KXBASE_IMGTYPE_GRAY); }
void RotateRightBinary(benchmark::State& state) { QuarterTurn(state, KXBASE_IMGTYPE_BINARY); }

}  // namespace

// Benchmarks run in the order they are registered, so each memcpy result is printed ahead of the
// operations it serves as a baseline for.
BENCHMARK(MemcpyBgrPage)->Unit(benchmark::kMillisecond);
BENCHMARK(CloneBgrToGray)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyBgrToGray)->Unit(benchmark::kMillisecond);
BENCHMARK(RotateRightBgr)->Unit(benchmark::kMillisecond);
BENCHMARK(MemcpyGrayPage)->Unit(benchmark::kMillisecond);
BENCHMARK(RotateRightGray)->Unit(benchmark::kMillisecond);
BENCHMARK(RotateRightBinary)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

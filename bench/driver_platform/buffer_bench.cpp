// Reading an image buffer held in memory against one that fell back to a
// file, through the same windows the final-image queue reads with.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/tiny_buffer.h"

namespace {

void* no_memory(size_t, size_t) { return nullptr; }

void read_buffer(benchmark::State& state, bool file_backed) {
  const uint32_t size = 64u << 20;
  if (file_backed) tiny_buffer::set_allocator(no_memory);
  char cwd[4096];
  tiny_buffer buf(size);
  buf.init(getcwd(cwd, sizeof(cwd)) ? cwd : ".", "bench", "dat", 0);
  tiny_buffer::set_allocator(nullptr);
  if (file_backed == buf.file().empty() || !buf.data(0, nullptr)) {
    state.SkipWithError("the buffer could not be made");
    return;
  }
  // Written once, as an image would be: untouched pages read as one zero page.
  for (uint32_t offset = 0; offset < size;) {
    uint32_t len = size - offset;
    uint8_t* p = buf.data(offset, &len);
    if (!p) break;
    memset(p, 0x5A, len);
    offset += len;
  }
  std::vector<uint8_t> out(1u << 20);
  for (auto _ : state) {
    if (!buf.reload()) state.SkipWithError("reload failed");
    for (uint32_t offset = 0; offset < size;) {
      uint32_t len = static_cast<uint32_t>(out.size());
      const uint8_t* p = buf.data(offset, &len);
      if (!p) break;
      memcpy(out.data(), p, len);
      offset += len;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

void BM_ReadMemoryBuffer(benchmark::State& state) { read_buffer(state, false); }
void BM_ReadFileBuffer(benchmark::State& state) { read_buffer(state, true); }
BENCHMARK(BM_ReadMemoryBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFileBuffer)->Unit(benchmark::kMillisecond);

}  // namespace

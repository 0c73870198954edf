// How fast a plain SANE frontend gets a page's bytes out of the backend: the
// time from sane_start to the first byte, and sane_read's throughput once a
// page is queued, for an A4 colour page at 200 and 600 dpi.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "edition.h"
#include "sane_ex.h"
#include "sim.h"

namespace {

// Unplugs any device an earlier run left under the same id, plugs one with the wanted number of
// sheets, and only then starts the backend. The caller must close the handle and call
// sane_rysane_exit, so that the next run can start afresh.
SANE_Handle open_device(int sheets) {
  kxsim::remove("fremo1");
  const auto& row = kx::edition::supported_devices().front();
  const nlohmann::json entry = {{"id", "fremo1"},       {"model", "fremo"},
                                {"vendor_id", row.vendor_id}, {"product_id", row.product_id},
                                {"ports", {2}},         {"bus", 73},
                                {"paper", {{"sheets", sheets}, {"size", "A4"}, {"dpi", 200}}}};
  kxsim::plug(entry);
  sane_rysane_init(nullptr, nullptr);
  SANE_Handle h = nullptr;
  sane_rysane_open("", &h);
  return h;
}

// By the SANE standard, option 0 holds the number of options, itself included, so the search runs
// from 1 to count - 1. Gives -1 when no descriptor bears the name.
int option_number(SANE_Handle h, const char* name) {
  SANE_Int count = 0;
  sane_rysane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr);
  for (int i = 1; i < count; ++i) {
    const SANE_Option_Descriptor* d = sane_rysane_get_option_descriptor(h, i);
    if (d && d->name && strcmp(d->name, name) == 0) return i;
  }
  return -1;
}

void BM_SaneRead(benchmark::State& state) {
  const int dpi = static_cast<int>(state.range(0));
  const int piece = static_cast<int>(state.range(1));
  // Each iteration starts one page, so the feeder gets two sheets more than there are iterations:
  // Iterations(6) loads 8.
  SANE_Handle h = open_device(static_cast<int>(state.max_iterations) + 2);
  SANE_Word resolution = dpi;
  sane_rysane_control_option(h, option_number(h, "resolution"), SANE_ACTION_SET_VALUE, &resolution, nullptr);
  std::vector<SANE_Byte> buffer(static_cast<size_t>(piece));
  double first_byte = 0;
  int64_t bytes = 0;
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    if (sane_rysane_start(h) != SANE_STATUS_GOOD) {
      state.SkipWithError("sane_start failed");
      break;
    }
    const auto started = std::chrono::steady_clock::now();
    // Sums only the time spent in sane_start; six starts of 0.05 s make 0.3 s, which the counter
    // below averages to 50 ms.
    first_byte += std::chrono::duration<double>(started - begin).count();
    SANE_Int n = 0;
    int64_t page = 0;
    while (sane_rysane_read(h, buffer.data(), piece, &n) == SANE_STATUS_GOOD) page += n;
    const auto done = std::chrono::steady_clock::now();
    // Under UseManualTime this is the time that counts, so the throughput leaves out the wait in
    // sane_start.
    state.SetIterationTime(std::chrono::duration<double>(done - started).count());
    bytes += page;
  }
  state.SetBytesProcessed(bytes);
  state.counters["start_to_first_byte_ms"] =
      benchmark::Counter(first_byte * 1000, benchmark::Counter::kAvgIterations);
  sane_rysane_cancel(h);
  sane_rysane_close(h);
  sane_rysane_exit();
}

// The arguments are the resolution and the bytes asked for per read. An A4 colour page at 600 dpi
// is about 104 MB: some 3,200 reads of 32768 bytes, or 100 of 1 MiB.
BENCHMARK(BM_SaneRead)
    ->Args({200, 32768})
    ->Args({600, 32768})
    ->Args({600, 1 << 20})
    ->Iterations(6)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("KX_USB_BACKEND", "sim", 1);
  // The final 0 keeps a time scale already set by the caller.
  setenv("KX_TIME_SCALE", "0.05", 0);
  const std::string data = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/bench-sane-read";
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  const std::string folder = data + "/" + kx::edition::product_folder_word;
  // mkdir makes one level at a time, so parents come first.
  mkdir(data.c_str(), 0755);
  mkdir(folder.c_str(), 0755);
  mkdir((folder + "/config").c_str(), 0755);
  std::ofstream(folder + "/config/debug.cfg") << "[language]\ncode-page=20127\n";
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Cost of one log line written and flushed to the log file. Run it with
// XDG_DATA_HOME pointing at a scratch folder: the log lands in its
// DornellScan/Log folder.
#include <benchmark/benchmark.h>

#include "platform/scanner_log.h"
#include "platform/scanner_logger.h"

namespace {

void BM_LogLineToFile(benchmark::State& state) {
  if (scanner_logger::instance().setup() != 0) {
    state.SkipWithError("the log file cannot be opened");
    return;
  }
  int n = 0;
  for (auto _ : state) log_printf(LOG_LEVEL_DEBUG, "benchmark line %d with some text\n", ++n);
  state.SetItemsProcessed(state.iterations());
  scanner_logger::instance().shutdown();
}
BENCHMARK(BM_LogLineToFile)->Iterations(100000)->Unit(benchmark::kMicrosecond);

void BM_LogLineBelowLevel(benchmark::State& state) {
  for (auto _ : state) log_printf(-1, "dropped %d\n", 1);
}
BENCHMARK(BM_LogLineBelowLevel);

}  // namespace

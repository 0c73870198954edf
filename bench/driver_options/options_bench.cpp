// Timings of the option model: init_settings of a whole option set and one option read.
#include <benchmark/benchmark.h>

#include "edition.h"
#include "engine/tests/fake_family.h"

namespace {

// init_settings of the 77-option Eskel-Fremo set: parse, prune, ids, every
// default through its handler.
void BM_InitSettingsFremo(benchmark::State& state) {
  fake_family s(kx::edition::model_code::fremo, option_set::eskel_fremo);
  const std::string& text = builtin_option_text(option_set::eskel_fremo);
  for (auto _ : state) benchmark::DoNotOptimize(s.init_settings(text));
}
BENCHMARK(BM_InitSettingsFremo)->Unit(benchmark::kMillisecond);

// get_setting of every option once, per option.
void BM_GetSettingPerOption(benchmark::State& state) {
  fake_family s(kx::edition::model_code::fremo, option_set::eskel_fremo);
  const size_t count = s.names().size();
  char buf[4096];
  size_t n = 1;
  for (auto _ : state) {
    int len = sizeof(buf);
    benchmark::DoNotOptimize(s.get_setting(reinterpret_cast<const char*>(n), buf, &len));
    n = n + 1 < count ? n + 1 : 1;
  }
}
BENCHMARK(BM_GetSettingPerOption)->Unit(benchmark::kMicrosecond);

}  // namespace

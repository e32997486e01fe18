#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "bench_folder.hpp"
#include "core_logic/config.hpp"

namespace {

// Every inspector change saves the whole configuration on the GUI thread, so a
// save must stay far below a frame even with all eight page records in it.
void BM_SaveConfig(benchmark::State& state) {
  auto dir = tavelune::bench::bench_folder() / "tavelune-bench-config";
  std::filesystem::create_directories(dir);
  tavelune::Record c = tavelune::config_defaults();
  for (int i = 0; i < 8; ++i)
    c["screen_configs"]["Page" + std::to_string(i)] = {{"pos", {{"button", {1, 2}}}}, {"color", "#c62828"}};
  for (auto _ : state) benchmark::DoNotOptimize(tavelune::save_config(c, dir / "config.json"));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveConfig)->Unit(benchmark::kMicrosecond);

}  // namespace

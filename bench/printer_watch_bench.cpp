#include <benchmark/benchmark.h>

#include <cstdlib>

#include "core_logic/printer/printer_watch.hpp"
#include "core_logic/printer/timed_backend.hpp"
#include "os/system_printer.hpp"

namespace {

using namespace tavelune::printer;

// The kiosk looks at its printer every 3 s on a worker. One look (an IPP
// Get-Printer-Attributes through the time-limited backend, the readiness and
// the change check) must cost this process under 1 % of a core over those
// 3 s, that is under 30 ms of processor time. Against the scheduler of
// CUPS_SERVER (scripts/private-cups.sh) and its queue BENCH_PRINTER
// (default Tav_rig).
void BM_PrinterWatchLook(benchmark::State& state) {
  if (!std::getenv("CUPS_SERVER")) {
    state.SkipWithError("CUPS_SERVER not set: start scripts/private-cups.sh");
    return;
  }
  const char* queue = std::getenv("BENCH_PRINTER");
  auto backend = with_time_limits(tavelune::os::make_system_printer_backend());
  PrinterWatch watch([backend] { return backend; }, [] { return std::chrono::steady_clock::now(); },
                     [](const std::string&) {}, {});
  for (auto _ : state) benchmark::DoNotOptimize(watch.look(queue ? queue : "Tav_rig"));
  // Processor time per look (the whole process: the call runs on a worker of
  // its own) as a share of one core over the 3 s between looks, in percent.
  state.counters["core_percent_at_3s"] =
      benchmark::Counter(0.03 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PrinterWatchLook)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

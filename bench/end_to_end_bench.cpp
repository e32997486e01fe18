// The real kiosk program in its own process, steered through its test
// control channel against the simulator on loopback and the synthetic
// camera (times are manual: what the kiosk took, measured from outside):
// the cold start to the first screen drawn, a tap on start to the first
// photo countdown, and the last photo to the print screen. The customer's own
// waits (paying by QRIS, reading the paid confirmation) are shortened to
// 50 ms each and stay inside the second number, so it errs on the slow side.
// Targets: 1.5 s, 1 s and 1.5 s.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

#include "end_to_end/booth.hpp"
#include "end_to_end/customer.hpp"

namespace tavelune::e2e {
namespace {

using namespace std::chrono_literals;

Booth::Options options() {
  Booth::Options o;
  o.program = TAVELUNE_KIOSK;
  o.screen_configs = {{"CapturePage", {{"countdown", 1}}}, {"PrintPage", {{"timer", 300}}}};
  return o;
}

double seconds_between(long long from_ns, long long to_ns) { return static_cast<double>(to_ns - from_ns) / 1e9; }

void BM_ColdStartToFirstScreen(benchmark::State& state) {
  Booth booth(options());
  for (auto _ : state) {
    std::string why;
    auto kiosk = booth.launch(why);
    if (!kiosk) return state.SkipWithError(why.c_str());
    auto drawn = kiosk->wait_for([](const Record& s) { return int_or(s, "first_paint_ns", 0) > 0; }, 30s);
    if (!drawn) return state.SkipWithError("no screen drawn");
    state.SetIterationTime(seconds_between(kiosk->spawned_ns(), int_or(*drawn, "first_paint_ns", 0)));
    kiosk->quit();
  }
}
BENCHMARK(BM_ColdStartToFirstScreen)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// One kiosk for the session benchmarks; every iteration is a whole visit.
struct SessionKiosk {
  Booth booth{options()};
  std::unique_ptr<KioskProcess> kiosk;
  std::string why;
  SessionKiosk() {
    kiosk = booth.launch(why);
    if (kiosk && !booth.wait_for_content()) kiosk.reset(), why = "no heartbeat reached the simulator";
  }
};

void BM_TapToFirstCountdown(benchmark::State& state) {
  SessionKiosk k;
  if (!k.kiosk) return state.SkipWithError(k.why.c_str());
  KioskProcess& kiosk = *k.kiosk;
  const Visit visit{.choice = "Kolase", .print = false};
  for (auto _ : state) {
    VisitResult r;
    if (!kiosk.wait_page("TapToStartPage", 20s)) return state.SkipWithError("start screen");
    const long long t0 = monotonic_ns();
    if (!start_and_choose(kiosk, visit, r) || !pay(kiosk, visit, r) || !confirm_frame(kiosk, visit, r))
      return state.SkipWithError(r.failure.c_str());
    // The first tap on the shutter once the camera shows: the countdown's
    // first number comes with the "get ready" line.
    auto counting = kiosk.wait_for([&](const Record& s) {
      if (shows_part(s, "Bersiap")) return true;
      kiosk.tap_tag("shutter");
      return false;
    }, 30s);
    if (!counting) return state.SkipWithError("no countdown");
    state.SetIterationTime(seconds_between(t0, int_or(*counting, "now_ns", 0)));
    if (!take_photos(kiosk, visit, r) || !finish_in_editor(kiosk, visit, r) || !print_and_go_home(kiosk, visit, r))
      return state.SkipWithError(r.failure.c_str());
  }
}
BENCHMARK(BM_TapToFirstCountdown)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// From the moment the last photo shows as taken, the customer taps "Lanjut"
// and then confirms the filter at once: composition, the files in output/
// and the upload on loopback, until the print screen shows.
void BM_LastPhotoToPrintScreen(benchmark::State& state) {
  SessionKiosk k;
  if (!k.kiosk) return state.SkipWithError(k.why.c_str());
  KioskProcess& kiosk = *k.kiosk;
  const Visit visit{.choice = "Kolase", .print = false};
  for (auto _ : state) {
    VisitResult r;
    if (!start_and_choose(kiosk, visit, r) || !pay(kiosk, visit, r) || !confirm_frame(kiosk, visit, r))
      return state.SkipWithError(r.failure.c_str());
    auto last = kiosk.wait_for([&](const Record& s) {
      const auto [taken, needed] = photo_counts(s);
      if (taken >= 0 && taken == needed) return true;
      if (!shows_part(s, "Bersiap")) kiosk.tap_tag("shutter");
      return false;
    }, 60s);
    if (!last) return state.SkipWithError("photos not taken");
    const long long t0 = int_or(*last, "now_ns", 0);
    kiosk.tap_tag("side_next");
    if (!kiosk.wait_page("EditorPage", 20s) || !kiosk.tap_tag("confirm")) return state.SkipWithError("editor");
    auto shown = kiosk.wait_page("PrintPage", 60s);
    if (!shown) return state.SkipWithError("print screen");
    state.SetIterationTime(seconds_between(t0, int_or(*shown, "now_ns", 0)));
    if (!print_and_go_home(kiosk, visit, r)) return state.SkipWithError(r.failure.c_str());
  }
}
BENCHMARK(BM_LastPhotoToPrintScreen)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavelune::e2e

BENCHMARK_MAIN();

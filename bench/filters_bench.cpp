#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <opencv2/core.hpp>

#include "core_logic/image_processor/filters.hpp"

namespace {

using Clock = std::chrono::steady_clock;

const cv::Mat& camera_frame() {
  static const cv::Mat frame = [] {
    cv::Mat img(720, 1280, CV_8UC3);
    cv::RNG rng(7);
    rng.fill(img, cv::RNG::UNIFORM, 0, 256);
    return img;
  }();
  return frame;
}

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// The fastest of many plain copies of the frame (a new image each time, as
// every filter makes one): the cost of one pass over its pixels, measured in
// this run so that the filters below read as a number of such passes whatever
// the machine's load.
double copy_floor_ms() {
  static const double floor = [] {
    double best = 1e9;
    for (int i = 0; i < 200; ++i) {
      const auto t0 = Clock::now();
      cv::Mat copy = camera_frame().clone();
      benchmark::DoNotOptimize(copy.data);
      best = std::min(best, ms_since(t0));
    }
    return best;
  }();
  return floor;
}

// Fastest iteration and its multiple of the copy floor; the fastest run is the
// one least disturbed by other work on a shared machine.
template <typename Body>
void timed(benchmark::State& state, Body body) {
  double best = 1e9;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    body();
    best = std::min(best, ms_since(t0));
  }
  state.counters["best_ms"] = best;
  state.counters["passes"] = best / copy_floor_ms();
}

void BM_CopyFloor(benchmark::State& state) {
  state.SetLabel("plain copy, 1280x720 RGB");
  timed(state, [] {
    cv::Mat copy = camera_frame().clone();
    benchmark::DoNotOptimize(copy.data);
  });
}
BENCHMARK(BM_CopyFloor)->Unit(benchmark::kMillisecond);

// Every filter on a full 1280 x 720 camera frame, one thread.
void BM_Filter(benchmark::State& state) {
  const auto name = tavelune::imaging::FILTER_NAMES()[state.range(0)];
  state.SetLabel(name);
  timed(state, [&] { benchmark::DoNotOptimize(tavelune::imaging::apply_filter(camera_frame(), name).data); });
}
BENCHMARK(BM_Filter)->DenseRange(0, 17)->Unit(benchmark::kMillisecond);

// Half strength adds the mix with the unfiltered photo.
void BM_FilterHalfStrength(benchmark::State& state) {
  state.SetLabel("Vivid at 50");
  timed(state, [] { benchmark::DoNotOptimize(tavelune::imaging::apply_filter(camera_frame(), "Vivid", 50).data); });
}
BENCHMARK(BM_FilterHalfStrength)->Unit(benchmark::kMillisecond);

}  // namespace

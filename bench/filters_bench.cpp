#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include "core_logic/image_processor/filters.hpp"

namespace {

const cv::Mat& camera_frame() {
  static const cv::Mat frame = [] {
    cv::Mat img(720, 1280, CV_8UC3);
    cv::RNG rng(7);
    rng.fill(img, cv::RNG::UNIFORM, 0, 256);
    return img;
  }();
  return frame;
}

// Every filter on a full 1280 x 720 camera frame, one thread.
void BM_Filter(benchmark::State& state) {
  const auto name = tavelune::imaging::FILTER_NAMES()[state.range(0)];
  state.SetLabel(name);
  for (auto _ : state) benchmark::DoNotOptimize(tavelune::imaging::apply_filter(camera_frame(), name).data);
}
BENCHMARK(BM_Filter)->DenseRange(0, 17)->Unit(benchmark::kMillisecond);

}  // namespace

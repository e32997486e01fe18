#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "core_logic/camera/synthetic_source.hpp"
#include "core_logic/camera_handler.hpp"

namespace {

using namespace std::chrono_literals;

// The preview path: the newest 1280 x 720 frame scaled to the viewfinder
// width and converted to RGB, as the capture screen asks 25 times a second.
void BM_LatestFrame800(benchmark::State& state) {
  tavelune::CameraHandler cam(0, 1280, 720, true, 24, "asli", tavelune::camera::synthetic_factory({}));
  cam.start();
  while (!cam.is_live()) std::this_thread::sleep_for(5ms);
  for (auto _ : state) benchmark::DoNotOptimize(cam.latest_frame(800));
  cam.stop();
}
BENCHMARK(BM_LatestFrame800)->Unit(benchmark::kMillisecond);

double process_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// CPU share of one core taken by the capture thread (with the synthetic
// scene drawn on it) at 24 frames per second over two seconds.
void BM_CaptureThreadCpu(benchmark::State& state) {
  for (auto _ : state) {
    tavelune::CameraHandler cam(0, 1280, 720, true, 24, "asli", tavelune::camera::synthetic_factory({}));
    cam.start();
    while (!cam.is_live()) std::this_thread::sleep_for(5ms);
    const double cpu0 = process_cpu_seconds();
    const auto wall0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(2s);
    const double cpu = process_cpu_seconds() - cpu0;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    cam.stop();
    state.counters["core_percent"] = 100.0 * cpu / wall;
  }
}
BENCHMARK(BM_CaptureThreadCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

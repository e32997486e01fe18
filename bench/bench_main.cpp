#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include "os/allocator.hpp"

// The programs run with the same allocator settings as the kiosk.
int main(int argc, char** argv) {
  tavelune::os::tune_allocator_for_images();
  // The targets are single-threaded: OpenCV's own helpers must not borrow the
  // second core (benchmarks that use both cores start their own threads).
  cv::setNumThreads(1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

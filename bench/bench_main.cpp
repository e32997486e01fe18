#include <benchmark/benchmark.h>

#include "os/allocator.hpp"

// The programs run with the same allocator settings as the kiosk.
int main(int argc, char** argv) {
  tavelune::os::tune_allocator_for_images();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

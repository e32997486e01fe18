#pragma once
#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <opencv2/core.hpp>

#include "os/allocator.hpp"

namespace tavelune {

// Runs the registered screen benchmarks the way the kiosk runs: its allocator
// settings, OpenCV on one thread, Qt's offscreen platform unless another is
// chosen, and a throw-away application folder `folder` under the temporary
// directory (the kiosk's own config is not touched). `before_exit` lets go of
// what the benchmarks kept while Qt still lives.
inline int run_screen_benchmarks(int argc, char** argv, const char* folder,
                                 const std::function<void()>& before_exit = {}) {
  os::tune_allocator_for_images();
  cv::setNumThreads(1);
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const auto dir = std::filesystem::temp_directory_path() / folder;
  std::filesystem::create_directories(dir);
  setenv("TAVELUNE_APP_DIR", dir.c_str(), 1);
  QApplication qapp(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  if (before_exit) before_exit();
  benchmark::Shutdown();
  return 0;
}

}  // namespace tavelune

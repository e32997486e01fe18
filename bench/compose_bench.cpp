/*
 * Times strip composition, the search for photo windows in templates and the JPEG export, all on
 * made-up images. Fixed random seeds give every run the same pixels, and the two template files
 * are written on first use and then reused for the rest of the process. The compose benchmark
 * fills the template analysis cache before its timed loop, while the two cold ones empty it in
 * each iteration, so they can run in any order.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bench_folder.hpp"
#include "core_logic/image_processor/compose.hpp"
#include "core_logic/image_processor/export.hpp"
#include "core_logic/image_processor/filters.hpp"
#include "core_logic/image_processor/template_analysis.hpp"

namespace {

using namespace tavelune::imaging;

std::vector<cv::Mat> camera_photos(int n) {
  std::vector<cv::Mat> out;
  cv::RNG rng(11);
  for (int i = 0; i < n; ++i) {
    // A new Mat per photo: push_back shares the pixel buffer, so one Mat declared outside the loop
    // would leave n entries all showing the last fill.
    cv::Mat img(720, 1280, CV_8UC3);
    rng.fill(img, cv::RNG::UNIFORM, 0, 256);
    out.push_back(img);
  }
  return out;
}

// A 1200 x 1800 frame with four transparent windows, written once.
const std::filesystem::path& frame_png() {
  static const std::filesystem::path path = [] {
    auto p = tavelune::bench::bench_folder() / "tavelune-bench-frame.png";
    cv::Mat frame(1800, 1200, CV_8UC4, cv::Scalar(90, 20, 160, 255));
    // The windows span x 60-580 and 620-1140, y 80-840 and 900-1660, so 40 opaque pixels part the
    // columns and 60 the rows.
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c) frame(cv::Rect(60 + c * 560, 80 + r * 820, 520, 760)).setTo(cv::Scalar(0, 0, 0, 0));
    cv::imwrite(p.string(), frame);
    return p;
  }();
  return path;
}

// A 1200 x 1800 template without an alpha channel: two sample pictures stand on a light page where
// the photos go.
const std::filesystem::path& opaque_jpg() {
  static const std::filesystem::path path = [] {
    auto p = tavelune::bench::bench_folder() / "tavelune-bench-opaque-photos.jpg";
    cv::Mat img(1800, 1200, CV_8UC3, cv::Scalar(240, 240, 245));
    cv::RNG rng(2);
    for (int r = 0; r < 2; ++r) {
      // Photo-like sample pictures (smooth areas and edges), as templates carry.
      cv::Mat sample(760, 1080, CV_8UC3);
      rng.fill(sample, cv::RNG::UNIFORM, 0, 120);
      cv::GaussianBlur(sample, sample, cv::Size(0, 0), 4);
      // Size and type must match the region exactly; otherwise copyTo allocates a new image for
      // the temporary header and the page stays blank.
      sample.copyTo(img(cv::Rect(60, 80 + r * 820, 1080, 760)));
    }
    cv::imwrite(p.string(), img);
    return p;
  }();
  return path;
}

const char* const LAYOUT_KEYS[] = {"kolase", "flipbook", "newspaper", "receipt"};

// compose of each layout with its default number of 1280 x 720 photos and the
// "Dreamy" filter; range(1) = 1 adds the PNG frame template. compose spreads
// its work over the cores: wall-clock time.
void BM_Compose(benchmark::State& state) {
  const std::string key = LAYOUT_KEYS[state.range(0)];
  ComposeOptions o;
  o.layout_key = key;
  o.filter_name = "Dreamy";
  o.sub_caption = "15 Des 2026 10:00";
  if (state.range(1)) o.template_path = frame_png();
  const auto photos = camera_photos(layout_for(key).shots);
  compose(photos, o);   // warm the template analysis cache, as the kiosk's preview does
  state.SetLabel(key + (state.range(1) ? " + template" : ""));
  for (auto _ : state) benchmark::DoNotOptimize(compose(photos, o).data);
}
// The first list indexes LAYOUT_KEYS, so a key added there needs its number here; 4 layouts times
// 2 template choices give 8 runs.
BENCHMARK(BM_Compose)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DetectTemplateSlotsCold(benchmark::State& state) {
  for (auto _ : state) {
    // Inside the loop, or only the first iteration would be cold.
    clear_slot_cache();
    benchmark::DoNotOptimize(detect_template_slots(frame_png()));
  }
}
BENCHMARK(BM_DetectTemplateSlotsCold)->Unit(benchmark::kMillisecond);

void BM_DetectOpaqueSlotsCold(benchmark::State& state) {
  for (auto _ : state) {
    clear_slot_cache();
    benchmark::DoNotOptimize(detect_opaque_slots(opaque_jpg()));
  }
}
BENCHMARK(BM_DetectOpaqueSlotsCold)->Unit(benchmark::kMillisecond);

void BM_SaveJpegStrip(benchmark::State& state) {
  cv::Mat strip(1800, 1200, CV_8UC3);
  cv::RNG(4).fill(strip, cv::RNG::UNIFORM, 0, 256);
  cv::GaussianBlur(strip, strip, cv::Size(0, 0), 3);   // photo-like, not noise
  const auto path = tavelune::bench::bench_folder() / "tavelune-bench-strip.jpg";
  for (auto _ : state) benchmark::DoNotOptimize(save_jpeg(strip, path));
}
BENCHMARK(BM_SaveJpegStrip)->Unit(benchmark::kMillisecond);

}  // namespace

// The filter editor and the finalisation on Qt's offscreen platform at
// 1920 × 1080 with a four-photo strip: a slider change to a new preview on the
// canvas, the editor's full redraw, and the finalisation's own work without
// the upload (compose, JPEG, print sheet).
#include <benchmark/benchmark.h>

#include "bench_folder.hpp"
#include "qt_bench_main.hpp"

#include <QTest>
#include <filesystem>
#include <memory>

#include <opencv2/core.hpp>

#include "app/photo_booth_app.hpp"
#include "bench_kiosk.hpp"
#include "core_logic/image_processor/compose.hpp"
#include "core_logic/image_processor/export.hpp"
#include "ui_screens/editor/editor_page.hpp"

namespace tavelune {
namespace {

// Four camera frames with some texture, as filters and JPEG meet them.
std::vector<cv::Mat> four_photos() {
  std::vector<cv::Mat> out;
  cv::RNG rng(7);
  for (int i = 0; i < 4; ++i) {
    cv::Mat m(720, 1280, CV_8UC3);
    rng.fill(m, cv::RNG::UNIFORM, cv::Scalar(40 + 30 * i, 60, 90), cv::Scalar(200, 220, 250 - 30 * i));
    out.push_back(m);
  }
  return out;
}

std::unique_ptr<PhotoBoothApp> make_kiosk() {
  // A layout of four windows: the customer's four photos on the strip.
  auto app = make_bench_kiosk(Record{{"code", "S-B"}, {"paid", true}, {"layout", "Strip"}, {"layout_key", "kolase"},
                                     {"frame_shots", 4}, {"filter", "Warm"}, {"filter_intensity", 100}});
  app->session_keeper().set_photos(four_photos());
  show_bench_kiosk(*app);
  return app;
}

EditorPage& show_editor(PhotoBoothApp& app) {
  app.show_frame("EditorPage");
  auto* page = dynamic_cast<EditorPage*>(app.frame("EditorPage"));
  QTest::qWait(150);
  return *page;
}

// What the GUI thread does when the slider's debounce fires: the strip
// recomposed from the reduced photos with the filter, fitted, rounded, placed
// on the canvas and its part of the screen painted. CPU time is the GUI
// thread's.
void BM_EditorSliderToPreview(benchmark::State& state) {
  auto app = make_kiosk();
  EditorPage& page = show_editor(*app);
  int v = 100;
  for (auto _ : state) {
    v = v == 100 ? 37 : 100;
    page.flow().on_slider_move(v, false);
    page.flow().refresh_preview();
    page.canvas().viewport()->repaint(page.canvas().mapFromScene(page.canvas().bbox("strip")).boundingRect());
  }
  state.SetLabel(std::to_string(page.flow().reduced_photos().size()) + " photos");
  app->show_frame("TapToStartPage");
}
BENCHMARK(BM_EditorSliderToPreview)->Unit(benchmark::kMillisecond);

// The editor drawn again from scratch once its icons and preview are warm.
void BM_EditorRedrawWarm(benchmark::State& state) {
  auto app = make_kiosk();
  EditorPage& page = show_editor(*app);
  page.redraw_ui();
  for (auto _ : state) {
    page.redraw_ui();
    page.canvas().viewport()->repaint();
  }
  app->show_frame("TapToStartPage");
}
BENCHMARK(BM_EditorRedrawWarm)->Unit(benchmark::kMillisecond);

// The finalisation worker's own steps for four photos, without the upload:
// the strip composed with caption and filter, saved as JPEG, the print sheet
// made and saved.
void BM_FinalizeWithoutUpload(benchmark::State& state) {
  const auto photos = four_photos();
  const auto dir = tavelune::bench::bench_folder() / "tavelune-final-screen-bench-out";
  imaging::ComposeOptions o;
  o.layout_key = "kolase";
  o.caption = "TAVELUNE";
  o.sub_caption = "15 Des 2026 \u00B7 14:00";
  o.filter_name = "Warm";
  o.shots = 4;
  for (auto _ : state) {
    const cv::Mat strip = imaging::compose(photos, o);
    imaging::save_jpeg(strip, dir / "S-B.jpg");
    const cv::Mat sheet = imaging::print_sheet(strip);
    if (sheet.size() != strip.size()) imaging::save_jpeg(sheet, dir / "S-B_sheet.jpg");
    state.SetLabel(std::to_string(strip.cols) + "x" + std::to_string(strip.rows));
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_FinalizeWithoutUpload)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavelune

int main(int argc, char** argv) {
  return tavelune::run_screen_benchmarks(argc, argv, "tavelune-final-screen-bench");
}

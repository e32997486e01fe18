// Screen drawing on Qt's offscreen platform: full redraws of the pairing
// screen, the lens and the hold-ring animation step.
#include <benchmark/benchmark.h>

#include "qt_bench_main.hpp"

#include <QApplication>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <opencv2/core.hpp>

#include "app/photo_booth_app.hpp"
#include "os/allocator.hpp"
#include "ui_screens/connect/connect_page.hpp"
#include "ui_screens/toolkit/glass_images.hpp"
#include "ui_screens/toolkit/lens.hpp"

namespace tavelune {

struct Kiosk {
  std::unique_ptr<PhotoBoothApp> app;
  ConnectPage* page = nullptr;
  Kiosk() {
    PhotoBoothApp::Options o;
    o.windowed = true;
    o.timing.first_heartbeat_ms = 1 << 30;
    o.timing.warmup_start_ms = 1 << 30;
    app = std::make_unique<PhotoBoothApp>(o);
    app->window().resize(1920, 1080);
    app->window().show();
    QTest::qWait(200);
    page = dynamic_cast<ConnectPage*>(app->frame("ConnectPage"));
  }
};

// Made on first use and dropped before the QApplication goes.
std::unique_ptr<Kiosk> the_kiosk;
Kiosk& kiosk() {
  if (!the_kiosk) the_kiosk = std::make_unique<Kiosk>();
  return *the_kiosk;
}

// A redraw as the customer sees it: the canvas rebuilt and painted once.
void redraw_and_paint(ConnectPage& p) {
  p.redraw_ui();
  p.canvas().viewport()->repaint();
}

void BM_ConnectPageRedrawWarm(benchmark::State& state) {
  ConnectPage& p = *kiosk().page;
  redraw_and_paint(p);
  for (auto _ : state) redraw_and_paint(p);
  state.SetLabel(std::to_string(p.width()) + "x" + std::to_string(p.height()));
}
BENCHMARK(BM_ConnectPageRedrawWarm)->Unit(benchmark::kMillisecond);

// Every drawing meets a new accent, so the decorative background, every panel
// and every button image is composed again.
void BM_ConnectPageRedrawCold(benchmark::State& state) {
  ConnectPage& p = *kiosk().page;
  int n = 0;
  char colour[8];
  for (auto _ : state) {
    state.PauseTiming();
    std::snprintf(colour, sizeof colour, "#%06x", 0x102030 + (++n * 7919) % 0xefcfdf);
    p.page_config()["color"] = colour;
    state.ResumeTiming();
    redraw_and_paint(p);
  }
  p.page_config().erase("color");
}
BENCHMARK(BM_ConnectPageRedrawCold)->Unit(benchmark::kMillisecond);

void BM_LensCircle180Cold(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(glass::lens_image("circle", 180).data);
}
BENCHMARK(BM_LensCircle180Cold)->Unit(benchmark::kMillisecond);

// One step of the hold animation: a progress in a new hundredth, so a new
// ring is composed and placed on the canvas.
void BM_HoldRingStep(benchmark::State& state) {
  ConnectPage& p = *kiosk().page;
  p.redraw_ui();
  int step = 0;
  for (auto _ : state) {
    p.hold_progress = 0.01 * (1 + step++ % 99);
    if (step % 99 == 0) {
      state.PauseTiming();
      glass::shared_images().clear();
      state.ResumeTiming();
    }
    p.hold_redraw();
    p.canvas().viewport()->repaint(p.canvas().bbox("hold_ring").toAlignedRect());
  }
  p.hold_progress = 0;
}
BENCHMARK(BM_HoldRingStep)->Unit(benchmark::kMillisecond);

}  // namespace tavelune

int main(int argc, char** argv) {
  return tavelune::run_screen_benchmarks(argc, argv, "tavelune-screen-bench", [] { tavelune::the_kiosk.reset(); });
}

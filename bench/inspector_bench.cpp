// The inspector panel on Qt's offscreen platform beside a 1920 × 1080 kiosk:
// building it with the first page's controls, showing it again on the same
// screen, switching the edited screen, and a slider move redrawing the shown
// screen in place.
#include <benchmark/benchmark.h>

#include "qt_bench_main.hpp"

#include <QApplication>
#include <QSlider>
#include <memory>

#include "app/photo_booth_app.hpp"
#include "bench_kiosk.hpp"
#include "support/fake_inspector_host.hpp"
#include "ui_screens/inspector/inspector_sidebar.hpp"
#include "ui_screens/inspector/page_controls.hpp"
#include "ui_screens/tap_to_start/tap_to_start_page.hpp"
#include "ui_screens/toolkit/canvas.hpp"
#include "ui_screens/toolkit/glass_images.hpp"

namespace tavelune {
namespace {

// The kiosk's own screens and page configurations behind the inspector's
// interface; everything else answers as the stand-in does.
struct KioskBehindPanel : test::FakeInspectorHost {
  PhotoBoothApp& app;
  explicit KioskBehindPanel(PhotoBoothApp& a) : app(a) {}
  std::optional<std::string> current_frame_name() const override { return app.current_frame_name(); }
  void show_frame(const std::string& page) override { app.show_frame(page); }
  KioskPage* frame(const std::string& page) const override { return app.frame(page); }
  Record& screen_configs() override { return app.settings().screen_configs_for_editing(); }
  void set_session_time_left(int seconds) override { app.session_keeper().set_time_left(seconds); }
};

struct Bench {
  std::unique_ptr<PhotoBoothApp> app;
  std::unique_ptr<KioskBehindPanel> host;
  Bench() {
    app = make_bench_kiosk(Record{{"code", "S-B"}, {"paid", true}, {"layout", "Kolase & Strip"}, {"layout_key", "kolase"}});
    app->set_edit_mode(true);
    show_bench_kiosk(*app);
    app->show_frame("TapToStartPage");
    QApplication::processEvents();
    host = std::make_unique<KioskBehindPanel>(*app);
  }
  std::unique_ptr<InspectorSidebar> panel() {
    auto p = std::make_unique<InspectorSidebar>(nullptr, *host, 380);
    p->resize(380, 1080);
    p->show();
    QApplication::processEvents();
    return p;
  }
};

std::unique_ptr<Bench> the_bench;
Bench& bench() {
  if (!the_bench) the_bench = std::make_unique<Bench>();
  return *the_bench;
}

void BM_PanelBuildWithFirstPage(benchmark::State& state) {
  Bench& b = bench();
  b.panel();   // lens previews and fonts warm, as on the second opening of a run
  for (auto _ : state) {
    auto p = b.panel();
    state.PauseTiming();
    p.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PanelBuildWithFirstPage)->Unit(benchmark::kMillisecond);

void BM_PanelBuildCold(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state) {
    state.PauseTiming();
    glass::shared_images().clear();
    state.ResumeTiming();
    auto p = b.panel();
    state.PauseTiming();
    p.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PanelBuildCold)->Unit(benchmark::kMillisecond);

void BM_PanelShowAgainSamePage(benchmark::State& state) {
  auto p = bench().panel();
  for (auto _ : state) {
    p->hide();
    p->show();
    p->sync_page("TapToStartPage");
    QApplication::processEvents();
  }
  state.SetLabel("builds " + std::to_string(p->page_controls().builds()));
}
BENCHMARK(BM_PanelShowAgainSamePage)->Unit(benchmark::kMillisecond);

void BM_SwitchEditedScreen(benchmark::State& state) {
  auto p = bench().panel();
  int n = 0;
  for (auto _ : state) {
    p->sync_page(++n % 2 ? "CapturePage" : "TapToStartPage");
    QApplication::processEvents();
  }
}
BENCHMARK(BM_SwitchEditedScreen)->Unit(benchmark::kMillisecond);

// Arg 0: the start button's size (a size not drawn before makes a new lens);
// arg 1: the text scale.
void BM_SliderMoveRedrawsShownScreen(benchmark::State& state) {
  Bench& b = bench();
  auto p = b.panel();
  p->sync_page("TapToStartPage");
  auto* page = dynamic_cast<TapToStartPage*>(b.app->frame("TapToStartPage"));
  inspector::SliderRow* row = p->page_controls().slider(state.range(0) == 0 ? "size" : "font_scale");
  if (!page || !row) {
    state.SkipWithError("no start screen or slider");
    return;
  }
  const int steps = row->slider()->maximum();
  int n = 0;
  for (auto _ : state) {
    row->slider()->setValue(++n % (steps + 1));
    page->canvas().viewport()->repaint();
  }
  state.SetLabel(row->setup().key + ", " + std::to_string(steps + 1) + " positions");
  b.app->page_styles().persist();
}
BENCHMARK(BM_SliderMoveRedrawsShownScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same redraw without the panel: what the screen itself costs.
void BM_StartScreenApplyStyleAlone(benchmark::State& state) {
  Bench& b = bench();
  auto* page = dynamic_cast<TapToStartPage*>(b.app->frame("TapToStartPage"));
  if (!page) {
    state.SkipWithError("no start screen");
    return;
  }
  for (auto _ : state) {
    page->apply_style();
    page->canvas().viewport()->repaint();
  }
}
BENCHMARK(BM_StartScreenApplyStyleAlone)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavelune

int main(int argc, char** argv) {
  return tavelune::run_screen_benchmarks(argc, argv, "tavelune-inspector-bench", [] { tavelune::the_bench.reset(); });
}

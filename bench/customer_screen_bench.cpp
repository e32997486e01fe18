// The frame and capture screens on Qt's offscreen platform at 1920 × 1080:
// one live-preview step, the kiosk's CPU share while previewing, the print
// preview composed on the frame screen's worker, and a page flip of the cards.
#include <benchmark/benchmark.h>

#include "qt_bench_main.hpp"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>

#include <opencv2/core.hpp>

#include "app/photo_booth_app.hpp"
#include "bench_kiosk.hpp"
#include "core_logic/camera/synthetic_source.hpp"
#include "core_logic/image_processor/compose.hpp"
#include "core_logic/image_processor/export.hpp"
#include "os/allocator.hpp"
#include "ui_screens/capture/capture_page.hpp"
#include "ui_screens/frames/frame_images.hpp"
#include "ui_screens/frames/frames_page.hpp"

namespace tavelune {
namespace {

std::unique_ptr<PhotoBoothApp> make_kiosk() {
  auto app = make_bench_kiosk(Record{{"code", "S-B"}, {"paid", true}, {"layout", "Kolase & Strip"}, {"layout_key", "kolase"}});
  show_bench_kiosk(*app);
  return app;
}

// A 600 × 1800 template with three transparent windows, in the template cache.
std::string demo_template(PhotoBoothApp& app, int n) {
  const std::string url = "http://127.0.0.1:9/bench/t" + std::to_string(n) + ".png";
  const auto path = *app.print_desk().templates().cache_path(url);
  std::filesystem::create_directories(path.parent_path());
  QImage img(600, 1800, QImage::Format_RGBA8888);
  img.fill(QColor::fromHsv((n * 47) % 360, 160, 200));
  for (int i = 0; i < 3; ++i)
    for (int y = 70 + i * 550; y < 70 + i * 550 + 480; ++y)
      for (int x = 40; x < 560; ++x) img.setPixelColor(x, y, Qt::transparent);
  img.save(QString::fromStdString(path.string()), "PNG");
  return url;
}

double process_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

CapturePage& show_capture(PhotoBoothApp& app) {
  app.replace_camera(std::make_unique<CameraHandler>(0, 1280, 720, true, 24, "asli", camera::synthetic_factory({})));
  app.show_frame("CapturePage");
  auto* page = dynamic_cast<CapturePage*>(app.frame("CapturePage"));
  (void)QTest::qWaitFor(   // a camera that never comes up shows in the numbers
      [&] { return page->flow().live(); }, 5000);
  return *page;
}

// One preview tick's work: the camera's newest frame at the viewfinder width,
// rounded and placed on the canvas, and that part of the screen painted.
void BM_CapturePreviewTick(benchmark::State& state) {
  auto app = make_kiosk();
  CapturePage& page = show_capture(*app);
  const QRectF vf = page.viewfinder();
  const int want = std::max(160, std::min({1280, static_cast<int>(vf.width()), static_cast<int>(vf.height() * 16 / 9)}));
  const int steps = static_cast<int>(state.range(0));   // 1: frame, 2: + canvas item, 3: + painting
  for (auto _ : state) {
    auto frame = app->camera()->latest_frame(want, true);
    if (steps >= 2) page.show_camera_frame(*frame);
    if (steps >= 3) page.canvas().viewport()->repaint(vf.toAlignedRect());
  }
  state.SetLabel(std::to_string(static_cast<int>(vf.width())) + "x" + std::to_string(static_cast<int>(vf.height())));
  app->show_frame("TapToStartPage");
}
BENCHMARK(BM_CapturePreviewTick)->Arg(3)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The whole kiosk process (GUI thread, camera thread, painting) for three
// seconds on the capture screen, previewing at 25 frames per second.
void BM_KioskPreviewingCpu(benchmark::State& state) {
  for (auto _ : state) {
    auto app = make_kiosk();
    CapturePage& page = show_capture(*app);
    const double cpu0 = process_cpu_seconds();
    const auto wall0 = std::chrono::steady_clock::now();
    QTest::qWait(3000);
    const double cpu = process_cpu_seconds() - cpu0;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    state.counters["core_percent"] = 100.0 * cpu / wall;
    benchmark::DoNotOptimize(page.flow().live());
    app->show_frame("TapToStartPage");
  }
}
BENCHMARK(BM_KioskPreviewingCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// What the frame screen's worker does for one preview: the layout composed
// with a template and the placeholder photo, fitted into the preview box.
void BM_FramePreviewCompose(benchmark::State& state) {
  auto app = make_kiosk();
  imaging::ComposeOptions o;
  o.layout_key = "kolase";
  o.template_path = *app->print_desk().templates().cache_path(demo_template(*app, 1));
  o.shots = 3;
  const cv::Size box(708, 744);   // the preview box at 1920 × 1080
  for (auto _ : state)
    benchmark::DoNotOptimize(imaging::thumbnail(imaging::compose({frames::placeholder_photo()}, o), box).data);
}
BENCHMARK(BM_FramePreviewCompose)->Unit(benchmark::kMillisecond);

// Twelve designs with their thumbnails in the cache: a flip between the two
// full pages, drawn and painted.
void BM_FramesPageFlipWarm(benchmark::State& state) {
  auto app = make_kiosk();
  Record urls = Record::array();
  for (int n = 1; n <= 12; ++n) urls.push_back(demo_template(*app, n));
  app->content_store().set_layout_templates("kolase", urls);
  app->show_frame("FramesPage");
  auto* page = dynamic_cast<FramesPage*>(app->frame("FramesPage"));
  (void)QTest::qWaitFor([&] {   // thumbnails not yet warm show in the numbers
    for (const auto& u : urls)
      if (!frames::ThumbnailCache::shared().contains(u.get<std::string>())) return false;
    return true;
  }, 10000);
  int dir = 1;
  page->flip_page(dir);
  for (auto _ : state) {
    dir = -dir;
    page->flip_page(dir);
    page->canvas().viewport()->repaint();
  }
  app->show_frame("TapToStartPage");
}
BENCHMARK(BM_FramesPageFlipWarm)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavelune

int main(int argc, char** argv) {
  return tavelune::run_screen_benchmarks(argc, argv, "tavelune-customer-screen-bench");
}

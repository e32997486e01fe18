// The Windows platform layer, cross-built with MinGW-w64, run under Wine: each
// test runs one section of its check program (tests/windows/), and the GDI
// page geometry is held against what the CUPS side computes for the same
// queue, paper and picture.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "core_logic/printer/printer_handler.hpp"
#include "os/system_printer.hpp"
#include "support/shell_output.hpp"
#include "support/temp_app_dir.hpp"

namespace tavelune {
namespace {

struct WineRun {
  int code = -1;
  std::string text;
};

// Wine's helper processes may outlive the program: its output goes to a
// file, so nothing waits for them to close a pipe.
WineRun run_checks(const std::string& args, const std::string& input = "/dev/null") {
  test::TempAppDir dir;
  const auto out = dir.file("out.txt");
  const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY WINEPREFIX=" + std::string(TAVELUNE_WINE_PREFIX) +
                          " WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' " + TAVELUNE_WINE + " " + TAVELUNE_WINDOWS_CHECKS + " " + args + " >" + out.string() +
                          " 2>&1 <" + input + "; echo $?";
  WineRun r;
  r.code = std::stoi("0" + test::shell_output(cmd));
  std::ifstream in(out);
  std::stringstream s;
  s << in.rdbuf();
  r.text = s.str();
  return r;
}

// Every check of a section passes, and the section ran to its end.
void expect_section_passes(const std::string& section) {
  const WineRun r = run_checks(section);
  EXPECT_EQ(r.code, 0) << r.text;
  EXPECT_NE(r.text.find("passed " + section), std::string::npos) << r.text;
}

TEST(WindowsPlatformUnderWine, StatisticsFromKernel32) { expect_section_passes("statistics"); }
TEST(WindowsPlatformUnderWine, DurableWritesWithWidePaths) { expect_section_passes("durable"); }
TEST(WindowsPlatformUnderWine, PrivateFoldersAndFiles) { expect_section_passes("private"); }
TEST(WindowsPlatformUnderWine, ChildProcessesWithinTheirTimeLimit) { expect_section_passes("child"); }
TEST(WindowsPlatformUnderWine, StopRequests) { expect_section_passes("stop"); }
TEST(WindowsPlatformUnderWine, SpoolerJobStates) { expect_section_passes("spool"); }
TEST(WindowsPlatformUnderWine, PictureDrawnIntoItsRectangleByGdi) { expect_section_passes("gdi"); }

TEST(WindowsPlatformUnderWine, SecretLinesAndStreamsIntoTheLog) {
  test::TempAppDir dir;
  std::ofstream(dir.file("input.txt"), std::ios::binary) << "12345678\r\n123456789\nok\n";
  const auto log = dir.file("kiosk.log");
  std::ofstream(log) << "[awal] sebelumnya\n";
  const WineRun r = run_checks("streams Z:" + log.string(), dir.file("input.txt").string());
  std::ifstream in(log);
  std::stringstream s;
  s << in.rdbuf();
  // Every stream lands in the log, after what it held; no check failed.
  EXPECT_EQ(s.str(), "[awal] sebelumnya\n[satu] lewat printf\n[dua] lewat stderr\n[tiga] lewat handle\npassed streams\n")
      << r.text;
  EXPECT_EQ(r.code, 0) << r.text;
}

struct Drawn {
  int x = 0, y = 0, w = 0, h = 0;
};

// "geometry <paper name> dpi sheet_w sheet_h off_x off_y x y w h" lines.
std::map<std::string, Drawn> geometry_lines(const std::string& text) {
  std::map<std::string, Drawn> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("geometry ", 0) != 0) continue;
    std::vector<std::string> f;
    std::istringstream words(line.substr(9));
    for (std::string w; words >> w;) f.push_back(w);
    if (f.size() < 10) continue;
    std::string name = f[0];
    for (std::size_t i = 1; i + 9 < f.size(); ++i) name += " " + f[i];
    const std::size_t n = f.size();
    out[name] = {std::stoi(f[n - 4]), std::stoi(f[n - 3]), std::stoi(f[n - 2]), std::stoi(f[n - 1])};
  }
  return out;
}

// Where the CUPS side puts the picture on the sheet, in its device pixels.
Drawn cups_rectangle(const std::string& queue, const std::string& paper, int img_w, int img_h, const std::string& muat,
                     bool borderless) {
  auto b = os::make_system_printer_backend();
  printer::DeviceSetup setup;
  for (const auto& p : b->paper_sizes(queue))
    if (p.name == paper) setup.paper_id = p.code;
  EXPECT_TRUE(setup.paper_id) << paper;
  setup.landscape = false;
  const auto m = b->measure(queue, setup);
  const auto p = printer::place_image(img_w, img_h, m, muat, borderless);
  const int x0 = std::max(0, p.x + m.offset_x), y0 = std::max(0, p.y + m.offset_y);
  const int x1 = std::min(m.sheet_w, p.x + m.offset_x + p.w), y1 = std::min(m.sheet_h, p.y + m.offset_y + p.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

void expect_within_a_pixel(const Drawn& gdi, const Drawn& cups, const std::string& what) {
  EXPECT_LE(std::abs(gdi.x - cups.x), 1) << what;
  EXPECT_LE(std::abs(gdi.y - cups.y), 1) << what;
  EXPECT_LE(std::abs(gdi.w - cups.w), 1) << what;
  EXPECT_LE(std::abs(gdi.h - cups.h), 1) << what;
}

TEST(WindowsPlatformUnderWine, GdiAndCupsDrawTheSameRectangleAndAJobReachesTheQueue) {
  const char* cups = std::getenv("CUPS_SERVER");
  ASSERT_NE(cups, nullptr) << "runs against the suite's private CUPS scheduler";
  const std::filesystem::path queue_out = std::filesystem::path(cups).parent_path() / "out" / "Tav_photo.pdf";
  std::error_code ec;
  std::filesystem::remove(queue_out, ec);

  const WineRun r = run_checks("printer Tav_photo");
  ASSERT_EQ(r.code, 0) << r.text;
  const auto gdi = geometry_lines(r.text);
  ASSERT_EQ(gdi.count("4x6in Borderless"), 1u) << r.text;
  ASSERT_EQ(gdi.count("2x6in"), 1u) << r.text;
  const Drawn borderless = cups_rectangle("Tav_photo", "4x6in Borderless", 1200, 1800, "isi", true);
  const Drawn strip = cups_rectangle("Tav_photo", "2x6in", 600, 1800, "pas", false);
  expect_within_a_pixel(gdi.at("4x6in Borderless"), borderless, "4x6 borderless\n" + r.text);
  expect_within_a_pixel(gdi.at("2x6in"), strip, "2x6 with margins\n" + r.text);
  EXPECT_EQ(borderless.w, 1200);   // the whole sheet
  EXPECT_GT(strip.x, 30);          // inside the margins
  EXPECT_GT(strip.y, 60);

  // The job the check program printed on the strip paper, through Wine's
  // PostScript driver into the queue: its picture where the CUPS side puts it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline &&
         (!std::filesystem::exists(queue_out) || test::shell_output("lpstat -o Tav_photo").find("Tav_photo-") != std::string::npos))
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(std::filesystem::exists(queue_out)) << test::shell_output("lpstat -l -o Tav_photo");
  test::TempAppDir dir;
  test::shell_output("pdftoppm -r 100 -png -singlefile " + queue_out.string() + " " + (dir.path() / "page").string());
  cv::Mat page = cv::imread((dir.path() / "page.png").string());
  ASSERT_EQ(page.size(), cv::Size(200, 600));   // 2 x 6 in at 100 dpi
  cv::Mat mask;
  cv::inRange(page, cv::Scalar(0, 0, 0), cv::Scalar(250, 250, 250), mask);
  const cv::Rect printed = cv::boundingRect(mask);
  EXPECT_NEAR(printed.x, strip.x / 3.0, 2);
  EXPECT_NEAR(printed.y, strip.y / 3.0, 2);
  EXPECT_NEAR(printed.width, strip.w / 3.0, 2);
  EXPECT_NEAR(printed.height, strip.h / 3.0, 2);
}

}  // namespace
}  // namespace tavelune

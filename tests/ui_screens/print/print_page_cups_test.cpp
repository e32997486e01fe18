#include <QTest>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

#include "app/photo_booth_app.hpp"
#include "support/shell_output.hpp"
#include "core_logic/image_processor/export.hpp"
#include "core_logic/printer/printer_backend.hpp"
#include "os/system_printer.hpp"
#include "support/temp_app_dir.hpp"
#include "support/test_app.hpp"
#include "ui_screens/print/print_page.hpp"

namespace tavelune {
namespace {

int jobs_of(const std::string& queue) { return test::cups_jobs_of(queue); }

// Against the private CUPS scheduler the suite starts (CUPS_SERVER).
TEST(PrintScreenCups, ThreePaidSheetsGoToTheQueueInOnePress) {
  printer::set_backend(os::make_system_printer_backend());
  test::TempAppDir dir;
  std::unique_ptr<PhotoBoothApp> app;
  Record config = test::offline_paired_config();
  config["printer_name"] = "Tav_a4";
  const int before = jobs_of("Tav_a4");
  PrintPage& p = test::show_paired_screen<PrintPage>(dir, app, "PrintPage", 1280, false, [&](PhotoBoothApp& a) {
    // A strip wide enough to be its own sheet: one sheet per copy.
    const cv::Mat strip(1200, 1800, CV_8UC3, cv::Scalar(90, 90, 90));
    const auto file = imaging::save_jpeg(strip, dir.file("output/S-1.jpg")).string();
    a.session = Record{{"code", "S-1"}, {"paid", true}, {"layout", "Kolase & Strip"}, {"qty", 3},
                       {"output_file", file}, {"print_file", file}};
    a.session_composed = strip;
  }, config);
  p.do_print();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !p.flow().printing(); }, 30000));
  EXPECT_TRUE(p.flow().print_done());
  EXPECT_EQ(app->session["printed"], 3) << p.flow().result_text();
  EXPECT_EQ(jobs_of("Tav_a4") - before, 3);
  EXPECT_TRUE(p.flow().button_disabled());
  test::wait_for_server_calls(*app, 20000);
  app.reset();
  printer::set_backend(nullptr);
}

}  // namespace
}  // namespace tavelune

#include <QTest>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

#include "app/photo_booth_app.hpp"
#include "support/shell_output.hpp"
#include "core_logic/image_processor/export.hpp"
#include "core_logic/printer/printer_backend.hpp"
#include "core_logic/printer/timed_backend.hpp"
#include "support/test_printer.hpp"
#include "support/test_sim.hpp"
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
    a.session_keeper().set_record(Record{{"code", "S-1"}, {"paid", true}, {"layout", "Kolase & Strip"}, {"qty", 3},
                       {"output_file", file}, {"print_file", file}});
    a.session_keeper().set_composed(strip);
  }, config);
  p.do_print();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !p.flow().printing(); }, 30000));
  EXPECT_TRUE(p.flow().print_done());
  EXPECT_EQ(app->session_keeper().record()["printed"], 3) << p.flow().result_text();
  EXPECT_EQ(jobs_of("Tav_a4") - before, 3);
  EXPECT_TRUE(p.flow().button_disabled());
  test::wait_for_server_calls(*app, 20000);
  app.reset();
  printer::set_backend(nullptr);
}

void rig(const std::string& mode) { test::printer_mode("Tav_rig", mode); }
int rig_sheets() { return test::sheets_out("Tav_rig"); }

// The test printer runs out of paper while a paid customer is at the print
// screen: the sheet waits in the queue and the screen says so, it is not
// counted, a second press while the job is under way starts nothing, and
// after the refill the waiting sheet prints exactly once and is reported once.
TEST(PrintScreenCups, OutOfPaperIsToldAsItIsAndTheSheetPrintsOnceAfterTheRefill) {
  printer::set_backend(printer::with_time_limits(os::make_system_printer_backend()));
  auto sim = test::start_test_sim();
  ASSERT_TRUE(sim);
  test::TempAppDir dir;
  std::unique_ptr<PhotoBoothApp> app;
  Record config = test::paired_config(*sim);
  config["printer_name"] = "Tav_rig";
  const int before = rig_sheets();
  rig("slow 2");
  PrintPage& p = test::show_paired_screen<PrintPage>(dir, app, "PrintPage", 1280, false, [&](PhotoBoothApp& a) {
    const cv::Mat strip(1200, 1800, CV_8UC3, cv::Scalar(90, 90, 90));
    const auto file = imaging::save_jpeg(strip, dir.file("output/S-RIG1.jpg")).string();
    a.session_keeper().set_record(Record{{"code", "S-RIG1"}, {"paid", true}, {"layout", "Kolase & Strip"}, {"qty", 2},
                       {"output_file", file}, {"print_file", file}});
    a.session_keeper().set_composed(strip);
  }, config);
  auto logs = [&] {
    std::vector<Record> out;
    const Record state = sim->state();
    for (const auto& l : state["print_logs"])
      if (l["trx_id"] == "S-RIG1") out.push_back(l);
    return out;
  };

  // The first sheet is under way (slowly); then the paper runs out.
  p.do_print();
  ASSERT_TRUE(QTest::qWaitFor([&] { return test::printing_slowly("Tav_rig"); }, 10000));
  rig("paper-out");
  p.do_print();   // pressed again while the job waits
  std::optional<std::string> second;
  app->print_desk().request_print(2, [&](bool, const std::string& m) { second = m; });
  EXPECT_EQ(second, "Sedang mencetak, tunggu sebentar.");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !p.flow().printing(); }, 60000));
  // The second sheet waits in the stopped queue: said as it is, nothing
  // failed at the server, and no press begins anything meanwhile.
  EXPECT_EQ(p.flow().result_text(), "Lembar menunggu printer \u2014 foto tetap bisa diunduh lewat QR.");
  EXPECT_TRUE(p.flow().button_disabled());
  EXPECT_EQ(app->session_keeper().record()["printed"], 1);
  EXPECT_EQ(test::sheets_out_once("Tav_rig", before + 1) - before, 1);
  QTest::qWait(500);
  EXPECT_TRUE(logs().empty());

  // Refilled and the queue enabled: the waiting sheet prints by itself, once,
  // and the next heartbeat's settle counts it and reports the print once.
  rig("recover");
  EXPECT_EQ(test::sheets_out_once("Tav_rig", before + 2, std::chrono::seconds(30)) - before, 2);
  app->print_desk().settle_and_report();
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->session_keeper().record()["printed"] == 2; }, 30000));
  EXPECT_TRUE(p.flow().button_disabled());
  ASSERT_TRUE(QTest::qWaitFor([&] { return logs().size() == 1; }, 10000));
  EXPECT_EQ(logs()[0]["status"], "success");
  EXPECT_NE(std::string(logs()[0]["message"]).find("2 dari 2 lembar tercetak"), std::string::npos) << logs()[0].dump();
  EXPECT_EQ(test::sheets_out("Tav_rig") - before, 2);
  test::wait_for_server_calls(*app, 20000);
  app.reset();
  printer::set_backend(nullptr);
}

}  // namespace
}  // namespace tavelune

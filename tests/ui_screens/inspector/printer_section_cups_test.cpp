/*
 * Runs the printer section against a real CUPS scheduler and against one that stays silent. Each
 * test installs a backend before it builds the section, because the section starts asking the
 * spooler as soon as it exists. The section lives in an inner block so that it is gone before the
 * backend and the environment are put back. Answers arrive through the event loop, so results are
 * read after a wait that keeps the loop turning.
 */
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>

#include "core_logic/printer/print_trouble.hpp"
#include "core_logic/printer/printer_backend.hpp"
#include "core_logic/printer/timed_backend.hpp"
#include "os/system_printer.hpp"
#include "support/fake_inspector_host.hpp"
#include "support/silent_scheduler.hpp"
#include "support/temp_app_dir.hpp"
#include "ui_screens/inspector/panel_builders.hpp"
#include "ui_screens/inspector/printer_section.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune {
namespace {

// rfind from position 0 can match at the very start and nowhere else, so a long text is not
// searched through.
bool starts_with(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }

// The section asks the scheduler on workers: until its answers are in.
bool settled(const PrinterSection& section) { return QTest::qWaitFor([&] { return !section.waiting(); }, 30000); }

// The section on the kiosk's own printing stack, against the private CUPS
// scheduler the suite starts (CUPS_SERVER).
TEST(PrinterSectionCups, ChoosesChecksAndPrintsOnRealQueues) {
  // Must come before the section, whose first questions go out during construction.
  printer::set_backend(os::make_system_printer_backend());
  test::TempAppDir dir;
  ::setenv("TEMP", dir.path().c_str(), 1);
  test::FakeInspectorHost host;
  test::FakeSectionContext ctx(host);
  host.config = {{"printer_name", "Tav_3r"}};
  {
    PrinterSection section(nullptr, ctx);
    ASSERT_TRUE(settled(section));
    auto* note = section.findChild<QLabel*>("printerNote");
    // The search starts at the blank after the count, so the number of queues on the scheduler
    // does not matter.
    EXPECT_NE(note->text().toStdString().find(" printer terpasang. Default Windows: Tav_photo."), std::string::npos);
    auto* printers = section.findChild<QComboBox*>("printerMenu");
    EXPECT_EQ(printers->currentText().toStdString(), "Tav_3r");
    auto* papers = section.findChild<QComboBox*>("paperMenu");
    // findText gives -1 for no match and entry 0 is the driver default, so 1 or more means a real
    // paper carries the mark.
    EXPECT_GE(papers->findText("✕ ", Qt::MatchStartsWith), 1);   // the strip does not fit the 3R printer

    section.pilih_printer("Tav_photo");
    ASSERT_TRUE(settled(section));
    EXPECT_EQ(host.config["printer_name"], "Tav_photo");
    const int four_r = papers->findText("4R", Qt::MatchStartsWith);
    ASSERT_GE(four_r, 1);
    section.pilih_kertas(papers->itemText(four_r).toStdString());
    EXPECT_EQ(host.config["paper_key"], "foto:4R");
    // 0 is what a size without a driver code saves, so this shows that the real driver's own code
    // for 4R was found.
    EXPECT_NE(host.config["paper_id"], 0);

    auto* status = section.findChild<QLabel*>("printerStatus");
    section.cek_tepi();
    ASSERT_TRUE(settled(section));
    EXPECT_TRUE(starts_with(status->text().toStdString(), "Driver menyisakan tepi ~3.0 mm.")) << status->text().toStdString();
    EXPECT_EQ(inspector::label_colour(status), theme::WARNING);

    section.cetak_uji();
    ASSERT_TRUE(settled(section));
    // Only the head is compared; what follows the bracket is shown if the check fails.
    EXPECT_TRUE(starts_with(status->text().toStdString(), "Dikirim ke 'Tav_photo' (")) << status->text().toStdString();
    EXPECT_EQ(inspector::label_colour(status), theme::SUCCESS);
  }
  ::unsetenv("TEMP");
  printer::set_backend(nullptr);
}

// A scheduler that takes connections and never answers, on the kiosk's own
// time limits: the section is there at once and says so within seconds.
TEST(PrinterSectionCups, ASchedulerThatDoesNotAnswerIsToldWithinSeconds) {
  test::TempAppDir dir;
  test::SilentScheduler silent(dir.path());
  ASSERT_TRUE(silent.ok());
  // Copied into a string before setenv, which may invalidate the pointer getenv returned. A null
  // result becomes an empty text, as std::string cannot be built from null.
  const std::string server = std::getenv("CUPS_SERVER") ? std::getenv("CUPS_SERVER") : "";
  ::setenv("CUPS_SERVER", silent.path().c_str(), 1);   // read afresh by every new spooler thread
  printer::set_backend(printer::with_time_limits(os::make_system_printer_backend()));
  test::FakeInspectorHost host;
  test::FakeSectionContext ctx(host);
  host.config = {{"printer_name", "Tav_photo"}};
  {
    const auto start = std::chrono::steady_clock::now();
    PrinterSection section(nullptr, ctx);
    // The constructor must return without waiting for the spooler; a question asked on the GUI
    // thread would hold it here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    auto* printers = section.findChild<QComboBox*>("printerMenu");
    EXPECT_TRUE(QTest::qWaitFor([&] { return printers->currentText().toStdString() == printer::NO_ANSWER; },
                                PrinterSection::NO_ANSWER_MS + 2000));
    EXPECT_EQ(section.findChild<QLabel*>("printerStatus")->text().toStdString(), printer::NO_ANSWER);
    // Silence from the scheduler must not overwrite the saved printer.
    EXPECT_EQ(host.config["printer_name"], "Tav_photo");
  }
  ::setenv("CUPS_SERVER", server.c_str(), 1);
  printer::set_backend(nullptr);
}

}  // namespace
}  // namespace tavelune

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

#include "core_logic/printer/print_trouble.hpp"
#include "core_logic/printer/timed_backend.hpp"
#include "kiosk_base/run_async.hpp"
#include "support/fake_inspector_host.hpp"
#include "ui_screens/inspector/choice_controls.hpp"
#include "ui_screens/inspector/panel_builders.hpp"
#include "ui_screens/inspector/printer_section.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune {
namespace {

using printer::PaperOption;

// A kode of 0 stands for a size the driver has no code for; such a paper is passed on by its
// millimetres instead. The reason text is filled only when bisa is false.
PaperOption option(const std::string& kunci, const std::string& label, long long kode, double w, double h,
                   bool bisa = true, const std::string& asal = "driver") {
  return {kunci, label, label + " ket", kode, w, h, bisa, bisa ? "" : "lebih besar dari batas printer", asal};
}

// Two printers: a photo printer whose driver also lists A3 and A3+, and a
// small one that cannot take the strip.
class PrinterSectionTest : public ::testing::Test {
 protected:
  // The stand-ins run on the section's workers: what they note is guarded,
  // and the one named by `gated` waits while the gate is shut.
  inspector::PrinterDevices fakes() {
    // The functions are matched by position: printer list, default printer, papers, media, paper
    // check, margins, print.
    return {
        [this] {
          pass("list");
          // Comes after the gate, so a call can be held first and give up afterwards. The flag is
          // atomic because the test flips it on the GUI thread while workers read it.
          if (silent) throw printer::NoAnswer();
          std::lock_guard lock(noted);
          return printers;
        },
        [this] {
          std::lock_guard lock(noted);
          return default_name;
        },
        [this](const std::string& name) {
          pass("paper:" + name);
          std::lock_guard lock(noted);
          paper_asked.push_back(name);
          // operator[] adds an empty list for an unknown name, so such a printer simply has no
          // papers. As that writes to the map, the lock is needed for the lookup too.
          return papers[name];
        },
        [this](const std::string& name) {
          std::lock_guard lock(noted);
          media_asked.push_back(name);
          return media[name];
        },
        [this](const std::optional<PaperOption>& o, const std::string& name) {
          std::lock_guard lock(noted);
          // "-" notes a check made with no paper chosen, which means the driver's default size.
          checked.emplace_back(o ? o->kunci : "-", name);
          printer::PaperCheck c;
          // Without a paper the check counts as not accepted, which is why the status turns to the
          // dark accent colour in that case.
          c.diterima = o.has_value();
          c.pesan = o ? "Kertas diterima." : "Memakai ukuran bawaan driver.";
          return c;
        },
        [this](const std::string& name, std::optional<long long> id, std::optional<std::pair<double, double>> mm) {
          pass("margin");
          std::lock_guard lock(noted);
          margins.push_back({name, id, mm});
          printer::MarginRecord m;
          m.ok = true;
          // The measurement succeeds either way; this flag is what turns the status from the
          // warning to the success colour.
          m.borderless = driver_borderless;
          m.pesan = driver_borderless ? "Driver sedang borderless - tidak ada tepi putih."
                                      : "Driver menyisakan tepi ~3.0 mm.";
          return m;
        },
        [this](const printer::PrintRequest& r) {
          std::lock_guard lock(noted);
          prints.push_back(r);
          // The answer copies print_ok at the time of the call, so a test can make the second
          // print fail after a first that went well.
          return printer::PrintResult{print_ok, print_ok ? "Dikirim ke 'x'." : "Gagal mencetak: paper jam"};
        },
    };
  }
  // A gate shut for good lets the call through after a while: a section that
  // asked on the GUI thread then fails the test instead of hanging it.
  void pass(const std::string& call) {
    std::unique_lock lock(gate_mutex);
    // Only the gated name waits: with "paper:Tav_photo" gated, a call for "paper:Tav_3r" goes
    // straight through. The condition is tested again at every wake-up, so a spurious one does not
    // let the call pass.
    gate_turned.wait_for(lock, std::chrono::seconds(10), [&] { return !shut || call != gated; });
  }
  // Shut the gate before the action whose call is to be held; a call already past pass() is not
  // stopped. One name is held at a time, and a second call replaces the first name.
  void shut_gate(const std::string& call) {
    std::lock_guard lock(gate_mutex);
    gated = call;
    shut = true;
  }
  void open_gate() {
    {
      std::lock_guard lock(gate_mutex);
      shut = false;
    }
    // Wakes all waiting workers, after the mutex is released so that they can take it at once.
    gate_turned.notify_all();
  }
  void TearDown() override {
    open_gate();
    EXPECT_TRUE(wait_for_workers(std::chrono::seconds(5)));
  }
  // Until no question to the spooler is out and every answer is applied.
  void settle() { ASSERT_TRUE(QTest::qWaitFor([&] { return !section->waiting(); }, 5000)); }
  // The saved choices are read during construction, so host.config must be filled before. A second
  // build() in one test makes the new section first and then destroys the old one. Tests that hold
  // the list call construct the section themselves, since settle() would fail here.
  PrinterSection& build() {
    section = std::make_unique<PrinterSection>(nullptr, ctx, fakes());
    settle();
    return *section;
  }
  void click(const QString& t) {
    // Qt ignores click() on a disabled button, so without this check a test could go on as if the
    // action had run.
    ASSERT_TRUE(button(t) && button(t)->isEnabled()) << t.toStdString();
    button(t)->click();
    settle();
  }
  QComboBox* menu(const char* name) { return section->findChild<QComboBox*>(name); }
  std::string current(const char* name) { return menu(name)->currentText().toStdString(); }
  std::vector<std::string> entries(const char* name) {
    std::vector<std::string> out;
    for (int i = 0; i < menu(name)->count(); ++i) out.push_back(menu(name)->itemText(i).toStdString());
    return out;
  }
  QLabel* label(const char* name) { return section->findChild<QLabel*>(name); }
  std::string text(const char* name) { return label(name)->text().toStdString(); }
  // Matches the whole text, symbol and both blanks included; gives nullptr when no button has it.
  QPushButton* button(const QString& t) {
    for (auto* b : section->findChildren<QPushButton*>())
      if (b->text() == t) return b;
    return nullptr;
  }
  // Picks an entry as a user would. setCurrentIndex() alone does not send activated(), so the
  // signal is emitted by hand. findText() gives the first match, so entries that share a text have
  // to be picked by index.
  void choose(const char* name, const std::string& entry) {
    const int at = menu(name)->findText(QString::fromStdString(entry));
    ASSERT_GE(at, 0) << entry;
    menu(name)->setCurrentIndex(at);
    Q_EMIT menu(name)->activated(at);
    settle();
  }

  test::FakeInspectorHost host;
  // Holds a reference to host, which therefore has to be declared before it.
  test::FakeSectionContext ctx{host};
  std::vector<std::string> printers{"Tav_photo", "Tav_3r"};
  std::optional<std::string> default_name = std::string("Tav_photo");
  // The papers by printer name, where "" is asked for when the default printer is in use. A4 at
  // 297 mm stays under the 320 mm limit of the menu, while A3 at 420 and A3+ at 483 go over it.
  std::map<std::string, std::vector<PaperOption>> papers{
      {"", {option("foto:4R", "4R - 102x152 mm", 7, 101.6, 152.4)}},
      {"Tav_photo",
       {option("foto:Strip 2x6 in", "Strip 2x6 in - 51x152 mm", 0, 50.8, 152.4, true, "kustom"),
        option("foto:4R", "4R - 102x152 mm", 7, 101.6, 152.4), option("driver:9", "A4 - 210x297 mm", 9, 210, 297),
        option("driver:8", "A3 - 297x420 mm", 8, 297, 420), option("driver:100", "A3+ - 329x483 mm", 100, 329, 483)}},
      {"Tav_3r",
       {option("foto:Strip 2x6 in", "Strip 2x6 in - 51x152 mm", 0, 50.8, 152.4, false, "kustom"),
        option("foto:3R", "3R - 89x127 mm", 0, 88.9, 127, true, "kustom"),
        option("driver:9", "A4 - 210x297 mm", 9, 210, 297, false)}},
  };
  // There is no entry for "", so the default printer offers no media. The ids belong to one
  // printer: 11 exists for Tav_photo and not for Tav_3r.
  std::map<std::string, std::vector<printer::MediaType>> media{
      {"Tav_photo", {{1, "Plain Paper", "stationery"}, {11, "Photo Glossy", "photographic-glossy"}}},
      {"Tav_3r", {{5, "Photo Matte", "photographic-matte"}}},
  };
  bool driver_borderless = false;
  bool print_ok = true;
  std::atomic<bool> silent{false};   // the list gives up as the time-limited spooler does

  std::mutex noted;
  std::mutex gate_mutex;
  std::condition_variable gate_turned;
  std::string gated;
  bool shut = false;

  // One margin question. A paper with a driver code fills id, one without fills mm, and the
  // driver's default size leaves both empty.
  struct MarginCall {
    std::string printer;
    std::optional<long long> id;
    std::optional<std::pair<double, double>> mm;
  };
  std::vector<std::string> paper_asked, media_asked;
  std::vector<std::pair<std::string, std::string>> checked;
  std::vector<MarginCall> margins;
  std::vector<printer::PrintRequest> prints;
  // Declared last, so it is destroyed first, while the host, the context and the noted lists it
  // may still reach exist.
  std::unique_ptr<PrinterSection> section;
};

TEST_F(PrinterSectionTest, BuildsFromTheSavedChoices) {
  host.config = {{"printer_name", "Tav_photo"}, {"paper_key", "foto:4R"}, {"paper_id", 7}, {"print_media", 11},
                 {"print_quality", "tinggi"}, {"print_borderless", true}, {"print_fit", "isi"}};
  build();
  EXPECT_EQ(text("printerNote"), "2 printer terpasang. Default Windows: Tav_photo.");
  EXPECT_EQ(entries("printerMenu"), (std::vector<std::string>{"(printer default Windows)", "Tav_photo", "Tav_3r"}));
  EXPECT_EQ(current("printerMenu"), "Tav_photo");
  EXPECT_EQ(current("paperMenu"), "4R - 102x152 mm");
  EXPECT_EQ(current("mediaMenu"), "Photo Glossy");
  EXPECT_EQ(section->findChild<inspector::SegmentedChoice*>("qualityChoice")->value(), "tinggi");
  EXPECT_TRUE(section->findChild<QCheckBox*>("borderlessSwitch")->isChecked());
  EXPECT_TRUE(section->findChild<QRadioButton*>("fit_isi")->isChecked());
  EXPECT_EQ(text("printerStatus"),
            "Printer: Tav_photo  ·  Kertas: 4R - 102x152 mm  ·  Media: Photo Glossy  ·  Kualitas: tinggi  ·  Tanpa tepi: ya");
  EXPECT_EQ(host.saved, 0);   // showing the saved choices saves nothing
  // A saved borderless choice is shown without measuring; the margins are asked for when the
  // switch is clicked.
  EXPECT_TRUE(margins.empty());
}

TEST_F(PrinterSectionTest, DefaultsWithoutAnyPrinter) {
  printers.clear();
  default_name.reset();
  build();
  EXPECT_EQ(text("printerNote"), "0 printer terpasang. Default Windows: tidak ada.");
  EXPECT_EQ(entries("printerMenu"), std::vector<std::string>{"(printer default Windows)"});
  EXPECT_EQ(entries("mediaMenu"), std::vector<std::string>{"(bawaan driver)"});
  // The list for "" does hold a 4R, but with no saved paper the menu stays on the driver's
  // default.
  EXPECT_EQ(current("paperMenu"), "(bawaan driver)");
  EXPECT_EQ(section->findChild<inspector::SegmentedChoice*>("qualityChoice")->value(), "standar");
  EXPECT_TRUE(section->findChild<QRadioButton*>("fit_pas")->isChecked());
  EXPECT_FALSE(section->findChild<QCheckBox*>("borderlessSwitch")->isChecked());
  EXPECT_EQ(text("printerStatus"),
            "Printer: default Windows  ·  Kertas: (bawaan driver)  ·  Media: (bawaan driver)  ·  Kualitas: standar  ·  "
            "Tanpa tepi: tidak");
}

TEST_F(PrinterSectionTest, ASavedPrinterThatIsGoneShowsTheDefault) {
  host.config = {{"printer_name", "Old_Printer"}};
  build();
  EXPECT_EQ(current("printerMenu"), "(printer default Windows)");
  // The fallback is for display: the saved name is left alone, while the papers and media are
  // asked for under "".
  EXPECT_EQ(host.config["printer_name"], "Old_Printer");
  EXPECT_EQ(paper_asked, std::vector<std::string>{""});
  EXPECT_EQ(media_asked, std::vector<std::string>{""});
}

TEST_F(PrinterSectionTest, LargeDriverSizesAreHiddenAndCounted) {
  host.config = {{"printer_name", "Tav_photo"}};
  build();
  // A3 and A3+ are missing because their longer sides pass 320 mm; they are the 2 in the note
  // below.
  EXPECT_EQ(entries("paperMenu"), (std::vector<std::string>{"(bawaan driver)", "Strip 2x6 in - 51x152 mm",
                                                            "4R - 102x152 mm", "A4 - 210x297 mm"}));
  EXPECT_EQ(text("paperNote"), "Memakai ukuran bawaan driver printer. (2 ukuran di atas 320 mm disembunyikan.)");
  // The strip's origin is "kustom", which brings the warning, and the count of hidden sizes is
  // still added behind it.
  choose("paperMenu", "Strip 2x6 in - 51x152 mm");
  EXPECT_EQ(text("paperNote"),
            "Ukuran kustom — belum tentu diterima driver. Tekan Uji ukuran. (2 ukuran di atas 320 mm disembunyikan.)");
  EXPECT_EQ(inspector::label_colour(label("paperNote")), theme::WARNING);
}

TEST_F(PrinterSectionTest, ASavedPaperFoundByItsCode) {
  host.config = {{"printer_name", "Tav_3r"}, {"paper_key", "foto:A4-borderless"}, {"paper_id", 9}};
  build();
  // No paper has the saved key, but the saved id 9 is the code of A4, so that entry is chosen. Its
  // mark and the reason in the note come from bisa being false.
  EXPECT_EQ(current("paperMenu"), "✕ A4 - 210x297 mm");
  EXPECT_EQ(text("paperNote"), "✕ lebih besar dari batas printer.");
  EXPECT_EQ(inspector::label_colour(label("paperNote")), theme::ACCENT_DARK);
}

TEST_F(PrinterSectionTest, ChoosingAPrinterReloadsPapersAndMedia) {
  host.config = {{"printer_name", "Tav_photo"}, {"print_media", 11}, {"paper_key", "foto:4R"}, {"paper_id", 7}};
  build();
  choose("printerMenu", "Tav_3r");
  EXPECT_EQ(host.config["printer_name"], "Tav_3r");
  // A media id means nothing to another printer, so it goes back to 0 when the printer changes; 11
  // is unknown to Tav_3r.
  EXPECT_EQ(host.config["print_media"], 0);
  EXPECT_EQ(host.config["paper_key"], "foto:4R");   // the saved paper stays
  // The printer is saved first with false and the media after it with true. The status line still
  // names printer_name, so the second save leaves it alone.
  EXPECT_EQ(ctx.saved_keys, (std::vector<std::pair<std::string, bool>>{{"printer_name", false}, {"print_media", true}}));
  EXPECT_EQ(ctx.status, "✓ Disimpan: printer_name");
  EXPECT_EQ(entries("paperMenu").size(), 4u);
  EXPECT_EQ(entries("paperMenu")[1], "✕ Strip 2x6 in - 51x152 mm");
  // Tav_3r has neither the key foto:4R nor the code 7, so the menu shows the default although the
  // saved paper stays in the config.
  EXPECT_EQ(current("paperMenu"), "(bawaan driver)");
  EXPECT_EQ(entries("mediaMenu"), (std::vector<std::string>{"(bawaan driver)", "Photo Matte"}));
  EXPECT_EQ(current("mediaMenu"), "(bawaan driver)");

  choose("printerMenu", "(printer default Windows)");
  // The default entry is saved as an empty name, not as its menu text.
  EXPECT_EQ(host.config["printer_name"], "");
  EXPECT_EQ(paper_asked.back(), "");
}

TEST_F(PrinterSectionTest, ChoosingAPaperSavesItsKeys) {
  host.config = {{"printer_name", "Tav_3r"}};
  build();
  // A paper the printer cannot take can still be chosen and is saved; the status says why it will
  // not fit.
  choose("paperMenu", "✕ Strip 2x6 in - 51x152 mm");
  EXPECT_EQ(host.config["paper_key"], "foto:Strip 2x6 in");
  // The strip has no driver code, so its id is 0 and the width and height carry the size.
  EXPECT_EQ(host.config["paper_id"], 0);
  EXPECT_EQ(host.config["paper_w_mm"], 50.8);
  EXPECT_EQ(host.config["paper_h_mm"], 152.4);
  EXPECT_EQ(ctx.saved_keys, (std::vector<std::pair<std::string, bool>>{
                                {"paper_key", true}, {"paper_id", true}, {"paper_w_mm", true}, {"paper_h_mm", false}}));
  EXPECT_EQ(text("printerStatus"),
            "Printer ini tidak bisa memuat Strip 2x6 in - 51x152 mm — lebih besar dari batas printer.");
  EXPECT_EQ(inspector::label_colour(label("printerStatus")), theme::ACCENT_DARK);

  // Cleared so that the four keys counted below come from the second choice alone.
  ctx.saved_keys.clear();
  choose("paperMenu", "(bawaan driver)");
  EXPECT_EQ(host.config["paper_key"], "");
  EXPECT_EQ(host.config["paper_id"], 0);
  EXPECT_EQ(host.config["paper_w_mm"], 0);
  EXPECT_EQ(host.config["paper_h_mm"], 0);
  EXPECT_EQ(ctx.saved_keys.size(), 4u);
  // Here even the last key is saved with true, and the status shows a text of its own instead of
  // the name of a key.
  EXPECT_TRUE(ctx.saved_keys.back().second);
  EXPECT_EQ(ctx.status, "✓ Kertas: bawaan driver");
  EXPECT_EQ(ctx.status_colour, theme::SUCCESS);
  EXPECT_EQ(text("paperNote"), "Memakai ukuran bawaan driver printer.");
}

// A driver may name two sizes alike: the entry picked is the one saved.
TEST_F(PrinterSectionTest, TwoPapersOfOneNameSaveTheEntryPicked) {
  papers["Tav_photo"] = {option("driver:40", "Foto 4x6", 40, 101.6, 152.4), option("driver:41", "Foto 4x6", 41, 102, 152)};
  host.config = {{"printer_name", "Tav_photo"}};
  build();
  ASSERT_EQ(entries("paperMenu"), (std::vector<std::string>{"(bawaan driver)", "Foto 4x6", "Foto 4x6"}));
  // choose() would stop at the first "Foto 4x6", entry 1, so the second is set and activated by
  // its index.
  menu("paperMenu")->setCurrentIndex(2);
  Q_EMIT menu("paperMenu")->activated(2);
  settle();
  EXPECT_EQ(menu("paperMenu")->currentIndex(), 2);
  EXPECT_EQ(host.config["paper_key"], "driver:41");
  EXPECT_EQ(host.config["paper_id"], 41);
}

TEST_F(PrinterSectionTest, MediaQualityAndFitAreSaved) {
  host.config = {{"printer_name", "Tav_photo"}};
  build();
  choose("mediaMenu", "Photo Glossy");
  EXPECT_EQ(host.config["print_media"], 11);
  choose("mediaMenu", "(bawaan driver)");
  EXPECT_EQ(host.config["print_media"], 0);
  // These choices ask the spooler nothing, so the config is compared right after the click with no
  // settle().
  section->findChild<inspector::SegmentedChoice*>("qualityChoice")->button("draft")->click();
  EXPECT_EQ(host.config["print_quality"], "draft");
  section->findChild<QRadioButton*>("fit_isi")->click();
  EXPECT_EQ(host.config["print_fit"], "isi");
  EXPECT_EQ(ctx.status, "✓ Disimpan: print_fit");
}

TEST_F(PrinterSectionTest, BorderlessOnMeasuresTheMarginsAtOnce) {
  struct Case {
    bool driver_borderless;
    std::string colour;
  } cases[] = {{false, theme::WARNING}, {true, theme::SUCCESS}};
  for (const auto& c : cases) {
    driver_borderless = c.driver_borderless;
    // Both rounds share the fixture, so the noted calls, the config and the section start afresh
    // in each.
    margins.clear();
    host.config = {{"printer_name", "Tav_photo"}, {"paper_key", "foto:4R"}};
    build();
    section->findChild<QCheckBox*>("borderlessSwitch")->click();
    EXPECT_EQ(host.config["print_borderless"], true);
    // Read before the event loop turns again, so even a quick worker cannot have replaced the text
    // yet.
    EXPECT_EQ(text("printerStatus"), "Mengukur area cetak…");   // shown while the worker measures
    settle();
    ASSERT_EQ(margins.size(), 1u);
    EXPECT_EQ(margins[0].printer, "Tav_photo");
    // The config holds just the key here; the 7 comes from the driver code of the matching 4R
    // entry.
    EXPECT_EQ(margins[0].id, 7);
    EXPECT_EQ(margins[0].mm, std::nullopt);
    EXPECT_EQ(inspector::label_colour(label("printerStatus")), c.colour);
    section->findChild<QCheckBox*>("borderlessSwitch")->click();   // off: nothing measured
    EXPECT_FALSE(section->waiting());
    EXPECT_EQ(host.config["print_borderless"], false);
    EXPECT_EQ(margins.size(), 1u);
  }
  // Switching off leaves the last measurement on the status line, here that of the second round.
  EXPECT_EQ(text("printerStatus"), "Driver sedang borderless - tidak ada tepi putih.");
}

TEST_F(PrinterSectionTest, MarginsOfACustomSizeAndOfTheDefault) {
  host.config = {{"printer_name", "Tav_photo"}, {"paper_key", "foto:Strip 2x6 in"}};
  build();
  click("📏  Cek tepi");
  choose("paperMenu", "(bawaan driver)");
  click("📏  Cek tepi");
  ASSERT_EQ(margins.size(), 2u);
  // First round: the strip has code 0, so no id is sent and its 50.8 x 152.4 mm go instead. The
  // second, on the driver's default, sends neither.
  EXPECT_EQ(margins[0].id, std::nullopt);
  EXPECT_EQ(margins[0].mm, (std::pair{50.8, 152.4}));
  EXPECT_EQ(margins[1].id, std::nullopt);
  EXPECT_EQ(margins[1].mm, std::nullopt);
  EXPECT_EQ(text("printerStatus"), "Driver menyisakan tepi ~3.0 mm.");
}

TEST_F(PrinterSectionTest, TestPrintUsesTheCurrentChoices) {
  host.config = {{"printer_name", "Tav_photo"}, {"print_media", 11}, {"print_quality", "rendah"}, {"print_fit", "isi"},
                 {"print_borderless", true}};
  build();
  click("🖨  Cetak uji");
  ASSERT_EQ(prints.size(), 1u);
  EXPECT_EQ(prints[0].printer_name, "Tav_photo");
  EXPECT_EQ(prints[0].paper_id, std::nullopt);   // the driver's default paper
  EXPECT_EQ(prints[0].kertas_mm, std::nullopt);
  EXPECT_EQ(prints[0].muat, "isi");
  // The saved quality reaches the print request unchanged.
  EXPECT_EQ(prints[0].kualitas, "rendah");
  EXPECT_EQ(prints[0].media, 11);
  EXPECT_TRUE(prints[0].borderless);
  EXPECT_EQ(text("printerStatus"), "Dikirim ke 'x'.");
  EXPECT_EQ(inspector::label_colour(label("printerStatus")), theme::SUCCESS);

  print_ok = false;
  choose("paperMenu", "4R - 102x152 mm");
  section->cetak_uji();
  settle();
  EXPECT_EQ(prints[1].paper_id, 7);
  // 4R has a driver code, so the id goes out and the millimetres stay empty.
  EXPECT_EQ(prints[1].kertas_mm, std::nullopt);
  EXPECT_EQ(text("printerStatus"), "Gagal mencetak: paper jam");
  EXPECT_EQ(inspector::label_colour(label("printerStatus")), theme::ACCENT_DARK);
}

TEST_F(PrinterSectionTest, PaperCheckAndReload) {
  host.config = {{"printer_name", "Tav_photo"}};
  build();
  click("✓  Uji ukuran ini ke driver");
  // "-" shows that no paper was handed over, though the printer's name was.
  EXPECT_EQ(checked.back(), (std::pair<std::string, std::string>{"-", "Tav_photo"}));
  EXPECT_EQ(text("printerStatus"), "Memakai ukuran bawaan driver.");
  EXPECT_EQ(inspector::label_colour(label("printerStatus")), theme::ACCENT_DARK);
  choose("paperMenu", "4R - 102x152 mm");
  section->uji_kertas();
  settle();
  EXPECT_EQ(checked.back(), (std::pair<std::string, std::string>{"foto:4R", "Tav_photo"}));
  EXPECT_EQ(inspector::label_colour(label("printerStatus")), theme::SUCCESS);

  // The spooler's answers change under an open section; nothing shows until the reload asks again.
  printers = {"Tav_photo"};
  default_name.reset();
  click("↻  Muat ulang daftar printer");
  EXPECT_EQ(entries("printerMenu"), (std::vector<std::string>{"(printer default Windows)", "Tav_photo"}));
  EXPECT_EQ(current("printerMenu"), "Tav_photo");
  EXPECT_EQ(text("printerStatus"), "1 printer terbaca. Default Windows: tidak ada.");
  // One question from build() and one from the reload: choosing or checking a paper does not ask
  // for the list again.
  EXPECT_EQ(paper_asked.size(), 2u);
}


// A spooler that takes its time holds nobody up: the section is built and
// shown while the list is out, its menus wait disabled and the event loop
// turns; the answer fills them, and an action asked meanwhile runs then.
TEST_F(PrinterSectionTest, MenusWaitForASlowSpoolerWithoutHoldingTheScreen) {
  host.config = {{"printer_name", "Tav_photo"}, {"paper_key", "foto:4R"}};
  // Shut before construction, which sends the list question at once.
  shut_gate("list");
  // Built without build(), whose settle() would wait on the shut gate and fail.
  section = std::make_unique<PrinterSection>(nullptr, ctx, fakes());
  section->show();
  for (const char* name : {"printerMenu", "paperMenu", "mediaMenu"}) {
    EXPECT_FALSE(menu(name)->isEnabled()) << name;
    EXPECT_EQ(entries(name), std::vector<std::string>{"Memuat…"}) << name;
  }
  EXPECT_EQ(text("printerNote"), "Memuat…");
  EXPECT_FALSE(button("🖨  Cetak uji")->isEnabled());
  section->cetak_uji();                        // asked for while the menus load
  section->pilih_kertas("(bawaan driver)");    // a waiting menu takes no choice
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(10);
  QTest::qWait(300);
  // A 10 ms timer could fire about 30 times in 300 ms; asking for 10 leaves room for a busy
  // machine, yet a blocked GUI thread would miss it.
  EXPECT_GE(ticks, 10);
  EXPECT_TRUE(section->waiting());
  EXPECT_TRUE(prints.empty());
  // The choice made on the waiting menu was ignored, so the saved paper is still there to be found
  // once the list arrives.
  EXPECT_EQ(host.config["paper_key"], "foto:4R");

  open_gate();
  settle();
  EXPECT_EQ(current("printerMenu"), "Tav_photo");
  EXPECT_EQ(current("paperMenu"), "4R - 102x152 mm");
  EXPECT_EQ(entries("mediaMenu"), (std::vector<std::string>{"(bawaan driver)", "Plain Paper", "Photo Glossy"}));
  EXPECT_EQ(text("printerNote"), "2 printer terpasang. Default Windows: Tav_photo.");
  // The print asked for during loading runs exactly once, after the menus are filled.
  ASSERT_EQ(prints.size(), 1u);
  EXPECT_EQ(prints[0].paper_id, 7);   // the saved paper, known by then
  EXPECT_EQ(text("printerStatus"), "Dikirim ke 'x'.");
  EXPECT_TRUE(button("🖨  Cetak uji")->isEnabled());
  EXPECT_EQ(host.saved, 0);
}

// A spooler that keeps silent is told within seconds, whether its call hangs
// or gives up on its own; an answer that comes after all, or a reload that
// gets one, brings every menu back.
TEST_F(PrinterSectionTest, ASilentSpoolerIsToldWithinSeconds) {
  host.config = {{"printer_name", "Tav_photo"}, {"print_media", 11}};
  shut_gate("list");
  section = std::make_unique<PrinterSection>(nullptr, ctx, fakes());
  ASSERT_TRUE(QTest::qWaitFor([&] { return text("printerStatus") == printer::NO_ANSWER; },
                              PrinterSection::NO_ANSWER_MS + 2000));
  EXPECT_EQ(inspector::label_colour(label("printerStatus")), theme::ACCENT_DARK);
  // The notice does not end the question: it is still out, so the late answer is taken when the
  // gate opens.
  EXPECT_TRUE(section->waiting());
  open_gate();
  settle();
  EXPECT_EQ(current("printerMenu"), "Tav_photo");
  // The late answer replaces the notice with the usual summary; rfind at 0 compares just its head.
  EXPECT_EQ(text("printerStatus").rfind("Printer: Tav_photo  ·  ", 0), 0u) << text("printerStatus");

  // From here the list call throws NoAnswer at once instead of hanging. That counts as an answer,
  // so the settle() in build() returns.
  silent = true;
  build();
  for (const char* name : {"printerMenu", "paperMenu", "mediaMenu"}) {
    EXPECT_FALSE(menu(name)->isEnabled()) << name;
    EXPECT_EQ(entries(name), std::vector<std::string>{printer::NO_ANSWER}) << name;
  }
  EXPECT_EQ(text("printerNote"), printer::NO_ANSWER);
  EXPECT_EQ(text("printerStatus"), printer::NO_ANSWER);
  section->pilih_printer("(printer default Windows)");
  EXPECT_EQ(host.config["printer_name"], "Tav_photo");   // nothing to choose from: the choice stands

  silent = false;
  // The reload button works although the menus are disabled, which makes it the way back after a
  // spooler has given up.
  click("↻  Muat ulang daftar printer");
  EXPECT_EQ(current("printerMenu"), "Tav_photo");
  EXPECT_EQ(entries("paperMenu").size(), 4u);
  // The media id 11 survived the silence in the config, so its entry is chosen again.
  EXPECT_EQ(current("mediaMenu"), "Photo Glossy");
  EXPECT_EQ(text("printerNote"), "2 printer terpasang. Default Windows: Tav_photo.");
}

// Answers that come too late go nowhere: to a panel already closed, or about
// a printer no longer chosen.
TEST_F(PrinterSectionTest, LateAnswersAreDropped) {
  shut_gate("list");
  section = std::make_unique<PrinterSection>(nullptr, ctx, fakes());
  // The section goes while its question is still held at the gate; the worker later finishes with
  // nobody to answer.
  section.reset();
  open_gate();
  // Waiting for the workers is not enough, as their answer still has to pass through the event
  // loop; the short wait after it gives that a chance to happen.
  ASSERT_TRUE(wait_for_workers(std::chrono::seconds(5)));
  QTest::qWait(50);   // the answer reaches the event loop and is dropped

  host.config = {{"printer_name", "Tav_3r"}};
  build();
  // Holds the papers of the photo printer alone, so those of Tav_3r can arrive first.
  shut_gate("paper:Tav_photo");
  section->pilih_printer("Tav_photo");
  section->pilih_printer("Tav_3r");   // before the photo printer's papers came
  // Returns although the first question is still at the gate: a question about a printer no longer
  // chosen does not count as waiting. Otherwise this would run out after 5 seconds, before the
  // gate's 10.
  settle();
  open_gate();
  ASSERT_TRUE(wait_for_workers(std::chrono::seconds(5)));
  QTest::qWait(50);
  // The held answer has come in by now, and the menu must still list the papers of Tav_3r.
  EXPECT_EQ(entries("paperMenu"), (std::vector<std::string>{"(bawaan driver)", "✕ Strip 2x6 in - 51x152 mm",
                                                            "3R - 89x127 mm", "✕ A4 - 210x297 mm"}));
  EXPECT_EQ(entries("mediaMenu"), (std::vector<std::string>{"(bawaan driver)", "Photo Matte"}));

  shut_gate("margin");
  section->cek_tepi();
  // Changes the printer while the margins are being measured, so that result no longer fits what
  // is on screen.
  section->pilih_printer("Tav_photo");   // the margins measured were the 3R printer's
  open_gate();
  settle();
  ASSERT_EQ(margins.size(), 1u);
  EXPECT_EQ(margins[0].printer, "Tav_3r");
  // The measurement did run, for Tav_3r, but the status shows the summary of the new printer and
  // not its margins.
  EXPECT_EQ(text("printerStatus").rfind("Printer: Tav_photo  ·  ", 0), 0u) << text("printerStatus");
}

// Drivers and queues can have very long names: the section still fits the
// narrowest panel (the menus elide, the list shows them in full).
TEST_F(PrinterSectionTest, LongPrinterAndPaperNamesDoNotWidenThePanel) {
  const std::string queue = "Photo_Printer_With_A_Very_Long_Queue_Name_From_The_Installer";
  printers.push_back(queue);
  // The paper label is long as well, so both menus are put to the test and not just the printer's.
  papers[queue] = {option("driver:1", "na_index-4x6_4x6in_borderless - 102x152 mm (borderless, tanpa tepi putih)", 1,
                          101.6, 152.4)};
  host.config["printer_name"] = queue;
  build();
  // The full name is still the entry's text; shortening affects only how it is drawn.
  EXPECT_EQ(current("printerMenu"), queue);
  // 360 less 10 leaves 350 pixels, and the minimum width is what counts, since a layout cannot
  // shrink the section below it.
  EXPECT_LE(section->minimumSizeHint().width(), 360 - 10);   // the narrowest panel, less its scroll bar
}

}  // namespace
}  // namespace tavelune

// The page controls: which cards each screen gets, where each control
// writes, when it saves, and what the status line says.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include "inspector_fixture.hpp"
#include "support/temp_app_dir.hpp"
#include "support/test_sim.hpp"
#include "ui_screens/framework/editable.hpp"
#include "ui_screens/inspector/page_controls.hpp"
#include "ui_screens/inspector/panel_builders.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune {
namespace {

using inspector::PageControls;

// Page controls in a box, with the panel's status line and switch as fields.
struct Controls {
  // The order of these fields matters: the context uses the host, and the controls use the context
  // and the box, so the controls must be made last and destroyed first.
  test::InspectorKiosk host;
  test::FakeSectionContext ctx{host};
  QWidget box;
  // Read through the callback at the time of a change, so a test can flip it without building the
  // controls again.
  bool all_screens = false;
  int rebuilds_asked = 0;
  // Takes the panel's part: it answers for the switch, and when a rebuild is asked for it counts
  // the request and builds the same page at once. The callbacks capture `this`, so a Controls has
  // to stay where it was made.
  PageControls controls{&box, ctx, [this] { return all_screens; }, [this] {
                          ++rebuilds_asked;
                          controls.build(controls.page());
                        }};

  // With `shown` false the kiosk is on the start screen while another page is edited, which
  // separates writes to the page from effects on the running session.
  explicit Controls(const std::string& page, bool shown = true) {
    host.current = shown ? std::optional<std::string>(page) : std::optional<std::string>(pages::TAP_TO_START);
    controls.build(page);
  }
  Record& cfg(const std::string& page) { return host.kiosk.configs[page]; }
  // Section headings are told from other labels by their colour alone, and come back in the order
  // of the widget tree. A heading in another colour would be missing here.
  std::vector<std::string> headings() {
    std::vector<std::string> out;
    for (auto* label : controls.content()->findChildren<QLabel*>())
      if (inspector::label_colour(label) == inspector::LABEL_BAGIAN) out.push_back(label->text().toStdString());
    return out;
  }
  // Finds a widget of type W by the text the user sees, with doubled ampersands reduced to one.
  // The first match wins; a miss records a failure and returns null, so callers that go on to use
  // the result check it first.
  template <typename W>
  W* find(const QString& text) {
    for (auto* w : controls.content()->findChildren<W*>())
      if (QString(w->text()).replace("&&", "&") == text) return w;
    ADD_FAILURE() << "nothing reads " << text.toStdString();
    return nullptr;
  }
  // Moves a slider's knob to `index` the way a drag does, then lets go.
  void drag(inspector::SliderRow* row, int index, bool release) {
    // Setting the value sends the slider's change signal without any mouse event, as a drag under
    // way would. `index` is the knob's position, not the setting's value, and an index equal to
    // the present one sends nothing.
    row->slider()->setValue(index);
    if (release) QTest::mouseRelease(row->slider(), Qt::LeftButton);
  }
};

TEST(PageControls, EachScreenGetsItsCardsInOrder) {
  struct Case {
    const char* page;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {pages::CONNECT, {"TEKS LAYAR INI", "WARNA AKSEN LAYAR INI", "ELEMEN LAYAR INI"}},
      {pages::TAP_TO_START,
       {"TEMA TOMBOL MULAI", "BENTUK LAIN", "TEKS LAYAR INI", "WARNA AKSEN LAYAR INI", "ELEMEN LAYAR INI"}},
      {pages::SELECT_LAYOUT,
       {"LAYOUT YANG DITAWARKAN", "WAKTU & PERILAKU LAYAR INI", "TEKS LAYAR INI", "WARNA AKSEN LAYAR INI",
        "ELEMEN LAYAR INI"}},
      {pages::PAYMENT,
       {"WAKTU & PERILAKU LAYAR INI", "TEKS LAYAR INI", "WARNA AKSEN LAYAR INI", "OPSI LAYAR INI",
        "ELEMEN LAYAR INI"}},
      {pages::CAPTURE,
       {"WAKTU & PERILAKU LAYAR INI", "TEKS LAYAR INI", "WARNA AKSEN LAYAR INI", "SUARA LAYAR INI",
        "ELEMEN LAYAR INI"}},
      {pages::PRINT, {"WAKTU & PERILAKU LAYAR INI", "TEKS LAYAR INI", "WARNA AKSEN LAYAR INI", "ELEMEN LAYAR INI"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    Controls k(c.page);
    // Whole lists are compared, so a missing, added or misplaced card fails for that page.
    EXPECT_EQ(k.headings(), c.want);
  }
  Controls capture(pages::CAPTURE);
  for (const char* key : {"timer", "countdown", "retake_limit", "retake_seconds", "font_scale"})
    EXPECT_NE(capture.controls.slider(key), nullptr) << key;
  // slider() gives null for a control the page does not have; the button size belongs to the start
  // screen.
  EXPECT_EQ(capture.controls.slider("size"), nullptr);
  Controls start(pages::TAP_TO_START);
  EXPECT_NE(start.controls.slider("size"), nullptr);
  EXPECT_NE(start.controls.shape_button("cloud"), nullptr);
}

TEST(PageControls, InitialSliderValuesAndTheirBadges) {
  Controls k(pages::CAPTURE);
  EXPECT_EQ(k.controls.slider("timer")->badge_text(), "60 dtk");   // the screen's own default
  EXPECT_EQ(k.controls.slider("countdown")->badge_text(), "3 dtk");
  EXPECT_EQ(k.controls.slider("retake_limit")->badge_text(), "3 x");
  EXPECT_EQ(k.controls.slider("font_scale")->badge_text(), "100%");

  k.cfg(pages::CAPTURE) = {{"font_scale", 1.15}, {"timer", "lama"}, {"countdown", 7}};
  // The sliders take their values from the configuration when they are built, so the values
  // written above show only after another build.
  k.controls.build(pages::CAPTURE);
  EXPECT_EQ(k.controls.slider("font_scale")->badge_text(), "115%");
  // The stored timer is text, not a number: the badge stays blank and the row reports no value,
  // rather than showing a default as if it had been stored.
  EXPECT_EQ(k.controls.slider("timer")->badge_text(), "");
  EXPECT_FALSE(k.controls.slider("timer")->value().has_value());
  EXPECT_EQ(k.controls.slider("countdown")->badge_text(), "7 dtk");
  // The knob counts positions from zero: position 6 stands for 7 seconds, as this range starts at
  // 1 and goes up by one.
  EXPECT_EQ(k.controls.slider("countdown")->slider()->value(), 6);
  EXPECT_EQ(k.host.persisted, 0);   // building writes nothing
  EXPECT_FALSE(k.cfg(pages::CAPTURE).contains("local"));

  Controls start(pages::TAP_TO_START);
  // The defaults belong to the screens: the timer starts at 60 seconds for the frames page but at
  // 180 for payment.
  EXPECT_EQ(start.controls.slider("size")->badge_text(), "180 px");
  Controls frames(pages::FRAMES);
  EXPECT_EQ(frames.controls.slider("timer")->badge_text(), "60 dtk");
  Controls pay(pages::PAYMENT);
  EXPECT_EQ(pay.controls.slider("timer")->badge_text(), "180 dtk");
}

TEST(PageControls, SliderMoveWritesTheEditedScreenAndSavesOnlyOnRelease) {
  Controls k(pages::CAPTURE);
  k.all_screens = true;   // sliders ignore the switch
  // Taken as a starting point because the screen may have been redrawn before the drag; only the
  // increase counts.
  const int redraws = k.host.screen(pages::CAPTURE).redraw_count();
  inspector::SliderRow* timer = k.controls.slider("timer");
  k.drag(timer, 4, false);   // 10 + 4 × 5
  EXPECT_EQ(k.cfg(pages::CAPTURE)["timer"], 30);
  EXPECT_EQ(k.cfg(pages::CAPTURE)["local"], true);
  EXPECT_EQ(timer->badge_text(), "30 dtk");
  // The edited screen is the one on show, so the running session's time left follows the slider at
  // once.
  EXPECT_EQ(k.host.time_left, 30);
  EXPECT_EQ(k.host.screen(pages::CAPTURE).timer_to_show(), 30);
  EXPECT_GT(k.host.screen(pages::CAPTURE).redraw_count(), redraws);
  // A drag passes through many values, so moving the knob changes the record and the screen but
  // leaves the save to the release.
  EXPECT_EQ(k.host.persisted, 0);
  EXPECT_EQ(k.ctx.status, "✓ Disimpan: timer → 30");
  EXPECT_FALSE(k.host.kiosk.configs[pages::FRAMES].contains("timer"));
  k.drag(timer, 5, true);
  EXPECT_EQ(k.cfg(pages::CAPTURE)["timer"], 35);
  EXPECT_EQ(k.host.persisted, 1);

  inspector::SliderRow* scale = k.controls.slider("font_scale");
  k.drag(scale, 9, true);   // 0.7 + 9 × 0.05
  // Compared for exact equality, so stray digits from adding up steps of 0.05 would fail here and
  // in the status text below.
  EXPECT_EQ(k.cfg(pages::CAPTURE)["font_scale"], 1.15);
  EXPECT_EQ(scale->badge_text(), "115%");
  EXPECT_EQ(k.ctx.status, "✓ Disimpan: font_scale → 1.15");
  EXPECT_FALSE(k.host.kiosk.configs[pages::PRINT].contains("font_scale"));
}

TEST(PageControls, TimerOfAScreenNotShownLeavesTheTimeLeftAlone) {
  Controls k(pages::PRINT, false);
  // An odd value that the slider's steps do not give, so an unwanted write would be noticed.
  k.host.time_left = 11;
  k.drag(k.controls.slider("timer"), 1, true);
  // Position 1 means 20 seconds here, where the capture screen's range would give 15: ranges
  // differ from screen to screen.
  EXPECT_EQ(k.cfg(pages::PRINT)["timer"], 20);
  EXPECT_EQ(k.host.time_left, 11);
}

TEST(PageControls, AllScreensSwitchDecidesColourAndFontButNotShape) {
  Controls k(pages::TAP_TO_START);
  k.all_screens = true;
  QTest::mouseClick(k.controls.swatch("#38a169"), Qt::LeftButton);
  for (const char* page : pages::ALL_PAGES) {
    SCOPED_TRACE(page);
    EXPECT_EQ(k.cfg(page)["color"], "#38a169");
    EXPECT_EQ(k.cfg(page)["local"], true);
    EXPECT_GT(k.host.screen(page).redraw_count(), 0);
  }
  // The colour went to every page, yet the configurations are shared and one save covers them.
  EXPECT_EQ(k.host.persisted, 1);
  EXPECT_EQ(k.controls.colour_entry()->text(), "#38a169");
  EXPECT_TRUE(k.controls.swatch("#38a169")->property("inspector_chosen").toBool());
  EXPECT_FALSE(k.controls.swatch("#c62828")->property("inspector_chosen").toBool());

  // Clears what the colour click wrote to the other pages. Without this the check below could not
  // tell whether the shape had been written to them as well.
  k.host.kiosk.configs = Record::object();
  QTest::mouseClick(k.controls.shape_button("cloud"), Qt::LeftButton);
  EXPECT_EQ(k.cfg(pages::TAP_TO_START)["shape"], "cloud");
  EXPECT_FALSE(k.host.kiosk.configs.contains(pages::CONNECT));
  EXPECT_EQ(inspector::button_colour(k.controls.shape_button("cloud")), theme::ACCENT);
  EXPECT_EQ(inspector::button_colour(k.controls.shape_button("circle")), inspector::CHIP);
  EXPECT_EQ(k.ctx.status, "✓ Disimpan: shape → cloud");

  QComboBox* fonts = k.controls.font_menu();
  ASSERT_GE(fonts->count(), 1);
  const std::vector<std::string> offered = available_fonts();
  ASSERT_EQ(fonts->count(), static_cast<int>(offered.size()));
  // Setting the index from code does not send `activated`, which Qt keeps for a choice made by the
  // user, so the test sends it itself.
  Q_EMIT fonts->activated(fonts->count() - 1);
  for (const char* page : pages::ALL_PAGES) EXPECT_EQ(k.cfg(page)["font"], offered.back()) << page;

  k.all_screens = false;
  QTest::mouseClick(k.controls.swatch("#6b46c1"), Qt::LeftButton);
  EXPECT_EQ(k.cfg(pages::TAP_TO_START)["color"], "#6b46c1");
  // The record was cleared after the first colour, and the font choice since then wrote no colour,
  // so a colour here could only come from the click just made.
  EXPECT_FALSE(k.cfg(pages::CONNECT).contains("color"));
}

TEST(PageControls, FontMenuShowsThePagesFontEvenWhenThisMachineLacksIt) {
  Controls k(pages::TAP_TO_START);
  const std::size_t installed = available_fonts().size();
  k.cfg(pages::TAP_TO_START)["font"] = "Candara";   // a preset's font, not installed here
  k.controls.build(pages::TAP_TO_START);
  QComboBox* fonts = k.controls.font_menu();
  EXPECT_EQ(fonts->currentText().toStdString(), "Candara");
  // The missing font is added as one more entry. Without it the menu would show another font than
  // the one the page is set to.
  EXPECT_EQ(fonts->count(), static_cast<int>(installed) + 1);

  k.cfg(pages::TAP_TO_START)["font"] = theme::family();
  k.controls.build(pages::TAP_TO_START);
  EXPECT_EQ(k.controls.font_menu()->currentText().toStdString(), theme::family());
  // A font that is already offered must not be added a second time.
  EXPECT_EQ(k.controls.font_menu()->count(), static_cast<int>(installed));
}

TEST(PageControls, ColourEntryTakesHexAndRefusesAnythingElse) {
  Controls k(pages::EDITOR);
  // A page without a colour of its own shows the theme's accent in the entry.
  EXPECT_EQ(k.controls.colour_entry()->text(), theme::ACCENT);
  // Spaces are trimmed, the missing # is added and the letters are made lower case before the
  // value is stored.
  k.controls.colour_entry()->setText(" ABCDEF ");
  QTest::mouseClick(k.find<QPushButton>("Pakai"), Qt::LeftButton);
  EXPECT_EQ(k.cfg(pages::EDITOR)["color"], "#abcdef");
  EXPECT_EQ(k.controls.colour_entry()->text(), "#abcdef");
  EXPECT_EQ(k.ctx.status, "✓ Disimpan: color → #abcdef");

  // The first has five digits in place of six, the second a letter that is not a hex digit. Both
  // are refused before anything is written, so the earlier colour stays.
  for (const char* bad : {"#12345", "#abcdeg"}) {
    k.controls.colour_entry()->setText(bad);
    k.controls.apply_hex();
    EXPECT_EQ(k.ctx.status, "Format warna harus #rrggbb");
    EXPECT_EQ(k.ctx.status_colour, theme::ACCENT);
    EXPECT_EQ(k.cfg(pages::EDITOR)["color"], "#abcdef");
  }
}

TEST(PageControls, PresetGoesThroughTheControllerToTheSwitchTargetsAndRebuilds) {
  Controls k(pages::TAP_TO_START);
  QToolButton* bintang = k.find<QToolButton>("Bintang");
  ASSERT_NE(bintang, nullptr);
  QTest::mouseClick(bintang, Qt::LeftButton);   // the button goes with the rebuild it asks for
  ASSERT_EQ(k.host.presets.size(), 1u);
  EXPECT_EQ(k.host.presets[0].first, "bintang");
  EXPECT_EQ(k.host.presets[0].second, std::vector<std::string>{pages::TAP_TO_START});
  EXPECT_EQ(k.rebuilds_asked, 1);
  EXPECT_EQ(k.ctx.status, "✓ Preset 'bintang' diterapkan");
  // Carries out deletions that are still posted after the rebuild, so a fault in them shows within
  // this test. `bintang` must not be used from here on.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  k.all_screens = true;
  k.controls.apply_preset("tombol");
  // With the switch on the same call names every page as a target; the click above named the
  // edited page alone.
  EXPECT_EQ(k.host.presets[1].second.size(), pages::ALL_PAGES.size());
}

TEST(PageControls, SoundAndOptionMenusWriteTheEditedScreenOnly) {
  test::TempAppDir app_dir;   // the previewed sound is made in its cache
  Controls capture(pages::CAPTURE);
  capture.all_screens = true;
  auto* sound = capture.controls.content()->findChild<QComboBox*>("choice_sound");
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->currentText(), "Bip elektronik");   // the page default
  // The menu's display name is turned into the key that is stored: "Lonceng lembut" becomes
  // "chime".
  capture.controls.pick_sound("sound", "Lonceng lembut");
  EXPECT_EQ(capture.cfg(pages::CAPTURE)["sound"], "chime");
  EXPECT_FALSE(capture.host.kiosk.configs[pages::PRINT].contains("sound"));
  EXPECT_EQ(capture.host.persisted, 1);
  capture.controls.pick_sound("sound", "Terompet");
  // A name the menu does not know is ignored: the stored key stays and the number of saves does
  // not rise.
  EXPECT_EQ(capture.cfg(pages::CAPTURE)["sound"], "chime");
  EXPECT_EQ(capture.host.persisted, 1);

  capture.cfg(pages::CAPTURE)["sound"] = "gong";
  capture.controls.build(pages::CAPTURE);
  // A stored key that is not among the offered sounds is shown as no sound, and the build itself
  // must not fail on it.
  EXPECT_EQ(capture.controls.content()->findChild<QComboBox*>("choice_sound")->currentText(), "Tanpa suara");

  Controls pay(pages::PAYMENT);
  auto* theme_menu = pay.controls.content()->findChild<QComboBox*>("choice_pay_theme");
  ASSERT_NE(theme_menu, nullptr);
  EXPECT_EQ(theme_menu->currentIndex(), 0);
  Q_EMIT theme_menu->activated(1);
  EXPECT_EQ(pay.cfg(pages::PAYMENT)["pay_theme"], "bulat");
  EXPECT_EQ(pay.host.persisted, 1);
}

TEST(PageControls, ElementRowsSwitchesAndResets) {
  Controls k(pages::PRINT);
  PlaceholderPage& screen = k.host.screen(pages::PRINT);
  // Differs from the next element in its flags: this one gets a check box with a resize mark, the
  // next a plain bulleted label without a switch.
  screen.register_editable({"qr", "Kode QR", nullptr, {}, true, true, false});
  screen.register_editable({"title", "Judul", nullptr, {}, false, false, false});
  // Element rows are made during a build, so elements registered later need another one to appear.
  k.controls.build(pages::PRINT);
  QCheckBox* qr = k.find<QCheckBox>("Kode QR  ⤡");
  ASSERT_NE(qr, nullptr);
  EXPECT_TRUE(qr->isChecked());
  EXPECT_NE(k.find<QLabel>("•  Judul"), nullptr);

  qr->setChecked(false);
  EXPECT_FALSE(screen.is_visible("qr"));
  EXPECT_EQ(k.ctx.status, "✓ Elemen disembunyikan");
  EXPECT_EQ(k.host.persisted, 1);
  qr->setChecked(true);
  EXPECT_TRUE(screen.is_visible("qr"));
  EXPECT_EQ(k.ctx.status, "✓ Elemen ditampilkan");

  k.cfg(pages::PRINT)["pos"] = {{"qr", {5, 5}}};
  k.cfg(pages::PRINT)["pos_v"] = 4;
  k.cfg(pages::PRINT)["size_el"] = {{"qr", {10, 10}}};
  QTest::mouseClick(k.find<QPushButton>("↺  Ukuran"), Qt::LeftButton);
  // The size reset removes the sizes and leaves the positions alone, which the next line checks.
  EXPECT_FALSE(k.cfg(pages::PRINT).contains("size_el"));
  EXPECT_EQ(k.cfg(pages::PRINT)["pos"]["qr"], Record({5, 5}));
  EXPECT_EQ(k.ctx.status, "✓ Ukuran elemen dikembalikan");
  QTest::mouseClick(k.find<QPushButton>("↺  Posisi"), Qt::LeftButton);
  EXPECT_TRUE(k.cfg(pages::PRINT)["pos"].empty());
  EXPECT_EQ(k.ctx.status, "✓ Posisi elemen dikembalikan");
  // One save for each of the four actions: hide, show, reset sizes, reset positions. The values
  // written directly into the record above add none.
  EXPECT_EQ(k.host.persisted, 4);

  Controls bare(pages::CONNECT);
  EXPECT_NE(bare.find<QLabel>("(layar ini belum punya elemen yang bisa diatur)"), nullptr);
  // The fixture still owns the screen, so only the look-up by name fails from here on. A reset
  // must then do nothing: no status text and no save.
  bare.host.pages.erase(pages::CONNECT);   // a screen the kiosk does not have
  bare.controls.reset_positions();
  EXPECT_EQ(bare.ctx.status, "");
  EXPECT_EQ(bare.host.persisted, 0);
}

TEST(PageControls, LayoutSwitchOffStaysOffWhenTheServerFails) {
  Controls k(pages::SELECT_LAYOUT);
  k.host.api_client = std::make_shared<ApiClient>("http://127.0.0.1:9/");   // never paired: no token
  QCheckBox* receipt = k.find<QCheckBox>("Receipt");
  ASSERT_NE(receipt, nullptr);
  EXPECT_TRUE(receipt->isChecked());
  receipt->setChecked(false);
  // The flag changes and the layouts are refreshed before the server has answered, so the kiosk
  // follows the switch without waiting.
  EXPECT_FALSE(k.host.layout_flag("active_receipt"));
  EXPECT_EQ(k.host.refreshed, 1);
  EXPECT_EQ(k.ctx.status, "Menyimpan ke server…");
  EXPECT_EQ(k.ctx.status_colour, theme::WARNING);
  // The answer comes through the event loop, so the test lets it run until the waiting text is
  // replaced, for five seconds at most.
  ASSERT_TRUE(QTest::qWaitFor([&] { return k.ctx.status != "Menyimpan ke server…"; }, 5000));
  EXPECT_EQ(k.ctx.status, "Gagal simpan: Belum ada token perangkat (belum pairing).");
  EXPECT_EQ(k.ctx.status_colour, theme::ACCENT);
  // The failure is reported but the operator's choice is not undone, so this kiosk no longer
  // offers the layout.
  EXPECT_FALSE(k.host.layout_flag("active_receipt"));

  k.host.api_client = nullptr;
  k.find<QCheckBox>("Flipbook")->setChecked(false);
  EXPECT_FALSE(k.host.layout_flag("active_flipbook"));
  // rfind with position 0 can match only at the very start, so this checks the beginning of the
  // text and leaves the reason open.
  EXPECT_EQ(k.ctx.status.rfind("Gagal simpan: ", 0), 0u);
}

TEST(PageControls, LayoutSwitchReportsTheServersAnswer) {
  auto sim = test::start_test_sim();
  if (!sim) GTEST_SKIP() << "no loopback port";
  const Record config = test::paired_config(*sim);
  Controls k(pages::SELECT_LAYOUT);
  // Starts the switch in the off position. A box that was already checked would send no change
  // when set to true, and no request would go out.
  k.host.flags["active_newspaper"] = false;
  k.controls.build(pages::SELECT_LAYOUT);
  k.host.api_client = std::make_shared<ApiClient>(sim->base_url(), config["device_token"].get<std::string>());
  QCheckBox* newspaper = k.find<QCheckBox>("Newspaper");
  EXPECT_FALSE(newspaper->isChecked());
  newspaper->setChecked(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return k.ctx.status != "Menyimpan ke server…"; }, 5000));
  EXPECT_EQ(k.ctx.status, "✓ Tersimpan ke server: active_newspaper = 1");
  EXPECT_EQ(k.ctx.status_colour, theme::SUCCESS);
}

// Quick flips of one switch reach the server in the order made, even when the
// first request is slow: the server ends as the switch shows.
TEST(PageControls, QuickLayoutFlipsLeaveTheServerAsTheSwitchShows) {
  auto sim = test::start_test_sim();
  if (!sim) GTEST_SKIP() << "no loopback port";
  const Record config = test::paired_config(*sim);
  Controls k(pages::SELECT_LAYOUT);
  k.host.api_client = std::make_shared<ApiClient>(sim->base_url(), config["device_token"].get<std::string>());
  // Holds back one request to this endpoint, the first flip, by 800 ms; the second goes through at
  // normal speed.
  sim->control("fault", {{"endpoint", "api_update.php"}, {"kind", "delay"}, {"delay_ms", 800}, {"count", 1}});
  QCheckBox* kolase = k.find<QCheckBox>("Kolase & Strip");
  ASSERT_TRUE(kolase->isChecked());
  kolase->setChecked(false);   // slow to arrive
  // Gives the first request time to leave, while staying well inside its delay, so that the second
  // flip is made before the first is answered.
  QTest::qWait(100);
  kolase->setChecked(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return k.ctx.status != "Menyimpan ke server…"; }, 5000));
  // Longer than the 800 ms delay. Were both requests sent side by side, the 1 would be stored
  // first and the late 0 would overwrite it; without this wait the check could run before that
  // happened.
  QTest::qWait(1000);   // whatever is still on its way arrives
  // Asks the server itself, because the status line and the local flag could both read 1 while the
  // server held 0.
  EXPECT_EQ(sim->state()["devices"].back()["settings"]["active_kolase"], 1);
  EXPECT_EQ(k.ctx.status, "✓ Tersimpan ke server: active_kolase = 1");
  EXPECT_TRUE(k.host.layout_flag("active_kolase"));
}

}  // namespace
}  // namespace tavelune

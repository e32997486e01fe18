// The panel shell: sections behind their tabs, following the edited screen,
// the global card, the footer and the status line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "inspector_fixture.hpp"
#include "ui_screens/inspector/inspector_sidebar.hpp"
#include "ui_screens/inspector/note_label.hpp"
#include "ui_screens/inspector/page_controls.hpp"
#include "ui_screens/inspector/panel_header.hpp"
#include "ui_screens/inspector/panel_builders.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune {
namespace {

using inspector::button_colour;
using inspector::button_text_colour;

// Finds the first push button, at any depth under root, whose text as the user sees it equals
// `text`. The match uses shown_text, so callers write a single ampersand where the button's own
// text doubles it. A miss records a test failure and returns null rather than stopping the test.
QPushButton* button(QWidget& root, const QString& text) {
  for (auto* b : root.findChildren<QPushButton*>())
    if (inspector::shown_text(b) == text.toStdString()) return b;
  ADD_FAILURE() << "no button " << text.toStdString();
  return nullptr;
}

// A panel that notes the status line each time it paints pending drawing.
class WatchedSidebar : public InspectorSidebar {
 public:
  using InspectorSidebar::InspectorSidebar;
  // The status is noted before the base class paints, because a text set just for the length of a
  // slow step is replaced before the call that set it returns. Calls made by the base constructor
  // do not arrive here, as the override is not yet in force then.
  void flush_drawing() override {
    flushed_status.push_back(status_text());
    InspectorSidebar::flush_drawing();
  }
  std::vector<std::string> flushed_status;
};

// A real sidebar on the fake host, with its device sections stubbed. The host is declared before
// the panel, so it is made first and outlives it. The two operators let a test write `p->` for the
// sidebar and `p.` for the host and the counters.
struct Panel {
  test::InspectorKiosk host;
  std::unique_ptr<WatchedSidebar> panel;
  std::map<std::string, int> sections_made;

  explicit Panel(std::optional<std::string> current = std::string(pages::FRAMES)) {
    // Must come before the panel is made: its constructor takes the page to edit from the host,
    // and an empty value makes it fall back to the start screen.
    host.current = current;
    panel = std::make_unique<WatchedSidebar>(nullptr, host, 380);
    // Puts an empty widget, owned by its parent, in place of a real device section, so a test can
    // count how often a section is asked for without building one.
    panel->make_section = [this](const std::string& section, QWidget* parent, SectionContext&) {
      ++sections_made[section];
      return new QWidget(parent);
    };
  }
  InspectorSidebar& operator*() { return *panel; }
  InspectorSidebar* operator->() { return panel.get(); }
  // The constructor already builds the page controls once, so a fresh panel reports 1 and the
  // tests count up from there.
  int builds() { return panel->page_controls().builds(); }
};

TEST(InspectorSidebar, OpensOnTheShownScreenOrTheStartScreen) {
  Panel shown;
  EXPECT_EQ(shown->edited_page(), pages::FRAMES);
  EXPECT_EQ(shown->page_line(), "Mengedit: Pilih Frame  ·  mengikuti tema admin");
  EXPECT_EQ(shown->status_text(), "Seret pegangan ✥ di layar untuk memindahkan elemen.");
  EXPECT_EQ(shown->status_colour(), theme::MUTED);
  EXPECT_EQ(button_colour(shown->nav_button(pages::FRAMES)), theme::ACCENT);
  EXPECT_EQ(button_text_colour(shown->nav_button(pages::FRAMES)), theme::WHITE);
  EXPECT_EQ(button_colour(shown->nav_button(pages::PRINT)), inspector::CHIP);
  // The open tab is told by accent-coloured text, while the edited page's navigation button above
  // is told by an accent background with white text, so the two rows need different checks.
  EXPECT_EQ(button_text_colour(shown->tab_button("tampilan")), theme::ACCENT);
  EXPECT_EQ(button_colour(shown->tab_button("kamera")), inspector::CHIP);
  EXPECT_EQ(shown.builds(), 1);

  Panel none(std::nullopt);
  EXPECT_EQ(none->edited_page(), pages::TAP_TO_START);
  EXPECT_EQ(none->page_controls().page(), pages::TAP_TO_START);
}

TEST(InspectorSidebar, PageControlsAreRebuiltOnlyForAnotherPageOrWhenForced) {
  Panel p;
  QWidget* first = p->page_controls().content();
  p->sync_page(pages::FRAMES);
  EXPECT_EQ(p.builds(), 1);
  // The same pointer shows that the widgets were kept. A rebuild would replace them and lose
  // whatever the user had half entered.
  EXPECT_EQ(p->page_controls().content(), first);

  p->sync_page(pages::PRINT);
  EXPECT_EQ(p.builds(), 2);
  EXPECT_EQ(p->page_controls().page(), pages::PRINT);
  EXPECT_EQ(p->page_line(), "Mengedit: Cetak  ·  mengikuti tema admin");
  EXPECT_EQ(button_colour(p->nav_button(pages::PRINT)), theme::ACCENT);
  EXPECT_EQ(button_colour(p->nav_button(pages::FRAMES)), inspector::CHIP);

  // Force is the way to pick up changes to a page that is already being edited; without it this
  // call would be skipped like the first one above.
  p->sync_page(pages::PRINT, true);
  EXPECT_EQ(p.builds(), 3);
}

TEST(InspectorSidebar, PageLineTellsALocallyAdjustedPage) {
  Panel p;
  // Written straight into the record that the kiosk screens and the panel share, behind the
  // panel's back. The sync_page that follows brings the page line up to date.
  p.host.kiosk.configs["PrintPage"] = {{"local", true}};
  p->sync_page("PrintPage");
  EXPECT_EQ(p->page_line(), "Mengedit: Cetak  ·  disesuaikan lokal");
  // A page without a known title is shown by its raw name, and one without an entry in the
  // configurations counts as following the admin theme.
  p->sync_page("OddPage");
  EXPECT_EQ(p->page_line(), "Mengedit: OddPage  ·  mengikuti tema admin");

  // A change made in the panel tells at once.
  p->sync_page("FramesPage");
  EXPECT_EQ(p->page_line(), "Mengedit: Pilih Frame  ·  mengikuti tema admin");
  p->page_controls().colour_entry()->setText("#112233");
  // Stores the colour and marks the page local. No sync_page follows, so the line can change only
  // through the panel's own reaction to the write.
  p->page_controls().apply_hex();
  EXPECT_EQ(p->page_line(), "Mengedit: Pilih Frame  ·  disesuaikan lokal");
}

TEST(InspectorSidebar, DeviceSectionIsBuiltOnceBehindAPreparingText) {
  Panel p;
  p->pilih_bagian("kamera");
  EXPECT_EQ(p.sections_made["kamera"], 1);
  // The preparing text is gone again when pilih_bagian returns, so the list kept by WatchedSidebar
  // is the one place where it can be seen. The usual hint and its muted colour are back
  // afterwards.
  EXPECT_EQ(p.panel->flushed_status, std::vector<std::string>{"Menyiapkan…"});
  EXPECT_EQ(p->status_text(), "Seret pegangan ✥ di layar untuk memindahkan elemen.");
  EXPECT_EQ(p->status_colour(), theme::MUTED);
  EXPECT_EQ(p->page_line(), "Sumber, resolusi, dan rasio kamera");
  EXPECT_EQ(button_colour(p->tab_button("kamera")), inspector::CARD_BG);
  EXPECT_EQ(button_text_colour(p->tab_button("tampilan")), inspector::CHIP_TEXT);

  p->pilih_bagian("tampilan");
  p->pilih_bagian("kamera");
  // Coming back to a tab reuses the section made the first time: no second call to make_section
  // and no second flush with the preparing text.
  EXPECT_EQ(p.sections_made["kamera"], 1);
  EXPECT_EQ(p.panel->flushed_status.size(), 1u);

  QTest::mouseClick(p->tab_button("printer"), Qt::LeftButton);
  EXPECT_EQ(p->section(), "printer");
  EXPECT_EQ(p.sections_made["printer"], 1);
  EXPECT_EQ(p->page_line(), "Printer, kertas, kualitas, dan tanpa tepi");
  p->pilih_bagian("gudang");   // no such section
  // An unknown name leaves the open section as it was, rather than showing an empty body.
  EXPECT_EQ(p->section(), "printer");
}

// A note capped narrower than its card wraps into more lines than the card's
// width would give: the card must ask for those lines, or the next control is
// laid over the note's last ones.
TEST(PanelBuilders, ANarrowNoteGetsTheHeightOfItsOwnLines) {
  QWidget card;
  auto* column = new QVBoxLayout(&card);
  // Without margins the card's height comes from the note alone, so it can be compared directly
  // with the note's own height.
  column->setContentsMargins(0, 0, 0, 0);
  QLabel* note = inspector::_ket(column,
                                 "Gambar digambar sampai ke tepi kertas fisik; tombol di bawah memberi tahu berapa "
                                 "mm tepi yang masih tersisa.",
                                 200);
  // The qualified call asks plain QLabel for its wrapped height and passes by any override in the
  // note's own class, which gives an independent figure to compare with.
  const int lines_at_cap = note->QLabel::heightForWidth(200);
  // Makes sure the text really takes more height at 200 than at 400 pixels. If it did not, the
  // check below would pass whichever width the card had used.
  EXPECT_GT(lines_at_cap, note->QLabel::heightForWidth(400));
  EXPECT_GE(card.heightForWidth(400), lines_at_cap);
}

// Widths of the arrow in a menu's drop-down button, row by row from its top:
// pixels nearer `colour` than the button's own background. Looks at the
// middle of the button only, clear of its rounded corners.
std::vector<int> arrow_rows(QComboBox* menu, const QColor& colour) {
  const QImage image = menu->grab().toImage();
  // The background is sampled three pixels from the right edge at mid-height, a spot that must
  // stay clear of the arrow for the comparison below to work.
  const QColor bg = image.pixelColor(image.width() - 3, image.height() / 2);
  // Distance is the sum of the three channel differences, from 0 for equal colours to 765 for
  // black against white. A blended edge pixel counts as arrow when it is strictly nearer the
  // arrow's colour.
  auto distance = [](const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
  };
  std::vector<int> rows;
  // Looks at 19 rows around the middle and, in each, the 22 columns from 24 to 3 pixels before the
  // right edge. Arrow parts outside that window are not counted.
  for (int y = image.height() / 2 - 9; y <= image.height() / 2 + 9; ++y) {
    int n = 0;
    for (int x = image.width() - 24; x < image.width() - 2; ++x)
      n += distance(image.pixelColor(x, y), colour) < distance(image.pixelColor(x, y), bg);
    // Rows without arrow pixels are left out, so the result starts at the arrow's top row and its
    // size is the arrow's height.
    if (n > 0) rows.push_back(n);
  }
  return rows;
}

// Both kinds of menu show a downward triangle in their own colour: wide at
// the top, a point at the bottom (a style sheet's border trick drew a bar).
TEST(PanelBuilders, MenusShowADownwardTriangle) {
  Panel p;
  p->resize(380, 800);
  p->show();
  QWidget card;
  auto* column = new QVBoxLayout(&card);
  QComboBox* plain = inspector::_menu(column, {"A4", "4R (102 x 152 mm)"}, "A4", {});
  card.resize(340, 60);
  card.show();
  // Lets the shown widgets be laid out first, so the grabbed images have their final sizes.
  QApplication::processEvents();
  const std::pair<QComboBox*, QColor> menus[] = {{plain, QColor(inspector::CHIP_TEXT)},
                                                  {p->page_controls().font_menu(), QColor("#ffffff")}};
  for (const auto& [menu, colour] : menus) {
    ASSERT_NE(menu, nullptr);
    const std::vector<int> rows = arrow_rows(menu, colour);
    // Has to stop the test when it fails, because front() and back() below are undefined on an
    // empty list.
    ASSERT_GE(rows.size(), 4u) << colour.name().toStdString();
    EXPECT_LE(rows.size(), 8u) << colour.name().toStdString();
    EXPECT_GE(rows.front(), 8) << colour.name().toStdString();
    EXPECT_LE(rows.back(), 3) << colour.name().toStdString();
    // Read from the bottom up the widths may not shrink, so downwards they never grow: 10, 8, 6,
    // 4, 2 passes. A bar such as 10, 10, 10, 10 passes here too and is caught by the limit on the
    // last row.
    EXPECT_TRUE(std::is_sorted(rows.rbegin(), rows.rend())) << colour.name().toStdString();
  }
}

// The title, the display scale, the hide chip and the page line each keep
// their whole text and their own place, down to panels narrower than a
// standing screen gives (where the scale moves under the title).
TEST(PanelHeader, NothingIsSqueezedOrStackedAtAnyPanelWidth) {
  for (int width : {330, 360, 380, 420}) {
    inspector::PanelHeader h = inspector::build_header(width, {});
    h.page_line->setText("Sumber, resolusi, dan rasio kamera");
    h.frame->setFixedWidth(width);
    h.frame->show();
    QApplication::processEvents();
    const std::pair<const char*, QWidget*> parts[] = {
        {"title", h.title}, {"scale", h.scale}, {"hide", h.hide}, {"page line", h.page_line}};
    for (const auto& [name, part] : parts) {
      // A part narrower or lower than its size hint would have its text cut, so the hint serves as
      // the measure of whole text.
      EXPECT_GE(part->width(), part->sizeHint().width()) << name << " at " << width;
      EXPECT_GE(part->height(), part->sizeHint().height()) << name << " at " << width;
      // geometry() is given in the parent's coordinates, so this check and the overlap check below
      // compare like with like for parts placed directly in the frame.
      EXPECT_TRUE(h.frame->rect().contains(part->geometry())) << name << " at " << width;
      for (const auto& [other_name, other] : parts)
        if (part != other)
          EXPECT_FALSE(part->geometry().intersects(other->geometry())) << name << " / " << other_name << " at " << width;
    }
  }
}

TEST(InspectorSidebar, AnotherScreenWhileThePrinterTabIsOpenWaitsForTampilan) {
  Panel p;
  p->pilih_bagian("printer");
  p->sync_page(pages::EDITOR);
  // The new page is remembered but not built while its controls are hidden. The page line keeps
  // describing the printer section and the navigation mark stays on the old page until Tampilan
  // opens.
  EXPECT_EQ(p.builds(), 1);
  EXPECT_EQ(p->page_line(), "Printer, kertas, kualitas, dan tanpa tepi");
  EXPECT_EQ(button_colour(p->nav_button(pages::FRAMES)), theme::ACCENT);

  p->pilih_bagian("tampilan");
  // Opening the tab catches up with one build, for the remembered page, and moves the mark and the
  // page line along with it.
  EXPECT_EQ(p.builds(), 2);
  EXPECT_EQ(p->page_controls().page(), pages::EDITOR);
  EXPECT_EQ(p->page_line(), "Mengedit: Filter  ·  mengikuti tema admin");
  EXPECT_EQ(button_colour(p->nav_button(pages::EDITOR)), theme::ACCENT);
}

TEST(InspectorSidebar, HeaderNavigationAndFooterAskTheController) {
  Panel p;
  QTest::mouseClick(p->nav_button(pages::CAPTURE), Qt::LeftButton);
  // The fake controller just records the requests, so these checks prove what the panel asks for,
  // not what the kiosk does with it.
  EXPECT_EQ(p.host.shown, std::vector<std::string>{pages::CAPTURE});
  QTest::mouseClick(button(*p, "Sembunyikan  ›"), Qt::LeftButton);
  EXPECT_EQ(p.host.hidden_calls, std::vector<bool>{true});
  QPushButton* close = button(*p, "Simpan & Tutup");
  EXPECT_EQ(close->text().toStdString(), "Simpan && Tutup");   // shown as written, not as a shortcut
  QTest::mouseClick(close, Qt::LeftButton);
  EXPECT_EQ(p.host.closed, 1);
}

TEST(InspectorSidebar, GlobalCardBackgroundAndResets) {
  Panel p;
  std::optional<std::string> chosen;
  int asked = 0;
  // Replaces the file dialog, which would block the test. `chosen` is captured by reference, so
  // the test sets the answer before each click, and an empty value means the user cancelled.
  p->choose_background = [&](QWidget*) {
    ++asked;
    return chosen;
  };
  QTest::mouseClick(button(*p, "📁  Latar gambar"), Qt::LeftButton);   // cancelled
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(p.host.backgrounds.empty());
  EXPECT_EQ(p->status_text(), "Seret pegangan ✥ di layar untuk memindahkan elemen.");

  chosen = "/srv/latar.png";
  QTest::mouseClick(button(*p, "📁  Latar gambar"), Qt::LeftButton);
  ASSERT_EQ(p.host.backgrounds.size(), 1u);
  EXPECT_EQ(p.host.backgrounds[0], "/srv/latar.png");
  EXPECT_EQ(p->status_text(), "✓ Latar diterapkan ke semua layar");
  EXPECT_EQ(p->status_colour(), theme::SUCCESS);

  QTest::mouseClick(button(*p, "🗑  Hapus latar"), Qt::LeftButton);
  ASSERT_EQ(p.host.backgrounds.size(), 2u);
  // Removing the background goes through the same controller call as setting one, with an empty
  // value in place of the path.
  EXPECT_FALSE(p.host.backgrounds[1].has_value());

  QTest::mouseClick(button(*p, "↺  Reset layar ini"), Qt::LeftButton);
  EXPECT_EQ(p.host.resets, std::vector<std::string>{pages::FRAMES});
  // Both resets change values the controls are showing, so each one is followed by a rebuild: 1 at
  // the start, 2 here, 3 after following the admin theme.
  EXPECT_EQ(p.builds(), 2);
  QTest::mouseClick(button(*p, "☁  Ikuti tema admin"), Qt::LeftButton);
  EXPECT_EQ(p.host.followed_admin, 1);
  EXPECT_EQ(p.builds(), 3);
}

TEST(InspectorSidebar, AllScreensSwitchIsThePanelsFlag) {
  Panel p;
  QCheckBox* all = nullptr;
  for (auto* c : p->findChildren<QCheckBox*>())
    if (inspector::shown_text(c) == "Terapkan font & warna ke semua layar") all = c;
  ASSERT_NE(all, nullptr);
  EXPECT_FALSE(p->all_screens());
  all->setChecked(true);
  EXPECT_TRUE(p->all_screens());
  // Checks the other direction: setting the flag from code must move the check box too, or the two
  // would disagree.
  p->set_all_screens(false);
  EXPECT_FALSE(all->isChecked());
}

TEST(InspectorSidebar, OperatorPinIsSetOrClearedAndARefusalShowsItsReason) {
  struct RefusingHost : test::InspectorKiosk {
    // Refuses values of one to three characters and gives the reason through `error`. The empty
    // value is let through because that is how a PIN is cleared: "12" is refused, "482913" and ""
    // are stored.
    bool set_operator_pin(const std::string&, const std::string& value, std::string& error) override {
      if (!value.empty() && value.size() < 4) {
        error = "PIN minimal 4 angka";
        return false;
      }
      pin = value;
      return true;
    }
  } host;
  InspectorSidebar panel(nullptr, host, 380);
  auto* entry = panel.findChild<QLineEdit*>("operatorPin");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->echoMode(), QLineEdit::Password);

  entry->setText("12");
  QTest::mouseClick(button(panel, "Simpan"), Qt::LeftButton);
  EXPECT_EQ(panel.status_text(), "PIN minimal 4 angka");
  EXPECT_EQ(panel.status_colour(), theme::ACCENT);
  // The entry is emptied after a refusal as well, so a rejected PIN does not linger in the field.
  EXPECT_TRUE(entry->text().isEmpty());
  EXPECT_TRUE(host.pin.empty());

  entry->setText("482913");
  QTest::mouseClick(button(panel, "Simpan"), Qt::LeftButton);
  EXPECT_EQ(host.pin, "482913");
  EXPECT_EQ(panel.status_text(), "✓ PIN operator disimpan");
  // The status line is readable by anyone at the kiosk, so it may confirm the change but must not
  // repeat the PIN.
  EXPECT_EQ(panel.status_text().find("482913"), std::string::npos);

  QTest::mouseClick(button(panel, "Hapus"), Qt::LeftButton);
  EXPECT_TRUE(host.pin.empty());
  EXPECT_EQ(panel.status_text(), "✓ PIN operator dihapus");
}

TEST(InspectorSidebar, SimpanCfgStoresSavesDropsTheHardwareCacheAndNamesTheLastKey) {
  Panel p;
  p->simpan_cfg("kamera_index", 2, true);
  p->simpan_cfg("cermin", false);
  EXPECT_EQ(p.host.config["kamera_index"], 2);
  EXPECT_EQ(p.host.config["cermin"], false);
  EXPECT_EQ(p.host.saved, 2);
  // Two stores give two saves and two drops: the cache goes with each store, whichever key was
  // written.
  EXPECT_EQ(p.host.hardware_cache_dropped, 2);
  // Booleans are written with a capital, as False, and only the last key is named.
  EXPECT_EQ(p->status_text(), "✓ Disimpan: cermin → False");
  EXPECT_EQ(p->status_colour(), theme::SUCCESS);
  p->simpan_cfg("zoom", 1.5);
  EXPECT_EQ(p->status_text(), "✓ Disimpan: zoom → 1.5");
}

TEST(InspectorSidebar, WheelOverTheBodyScrollsItAndLeavesSlidersAlone) {
  Panel p{std::string(pages::CAPTURE)};
  p->resize(380, 500);
  p->show();
  QTest::qWait(20);
  QScrollBar* bar = p->body()->verticalScrollBar();
  // The body must overflow at this height, or the wheel would have nothing to scroll.
  ASSERT_GT(bar->maximum(), 0);
  inspector::SliderRow* timer = p->page_controls().slider("timer");
  ASSERT_NE(timer, nullptr);
  const int before = timer->slider()->value();
  const QPointF at(10, 5);
  // An angle delta of 120 is one notch in Qt, negative for downwards. The event goes straight to
  // the slider, which would by default take it and move its own value.
  QWheelEvent down(at, timer->slider()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(timer->slider(), &down);
  EXPECT_EQ(bar->value(), 3 * bar->singleStep());
  EXPECT_EQ(timer->slider()->value(), before);
  QWheelEvent up(at, p->body()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                 Qt::NoScrollPhase, false);
  QApplication::sendEvent(p->page_controls().content(), &up);
  EXPECT_EQ(bar->value(), 0);
}

// Anywhere over the panel the wheel scrolls its body; a touchpad's small steps
// scroll their share of a notch (three steps), not a notch each.
TEST(InspectorSidebar, WheelAnywhereOverThePanelScrollsInProportion) {
  struct Case {
    const char* over;   // object name of the widget under the pointer
    std::vector<int> steps;
    // A notch of 120 is three steps, thus 24 eighths, and a delta of 15 is 3 eighths. With a step
    // of 20 pixels that makes 60 pixels and, after integer division, 7. Eight small deltas must
    // still reach 60, so fractions have to be carried over: eight times 7 would give 56.
    int expected_steps_of_20px_times_8;   // eighths of a step scrolled
  };
  const std::vector<Case> cases{
      {"inspectorBar", {-120}, 24},
      {"inspectorTabs", {-120}, 24},
      {"inspectorFooter", {-120}, 24},
      {"inspectorBody", std::vector<int>(8, -15), 24},   // eight touchpad steps make one notch
      {"inspectorBody", {-15}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.over) + " x" + std::to_string(c.steps.size()));
    // A new panel for each case starts with the scroll bar at zero, so no case inherits the
    // distance scrolled by another.
    Panel p{std::string(pages::CAPTURE)};
    p->resize(380, 500);
    p->show();
    QTest::qWait(20);
    QScrollBar* bar = p->body()->verticalScrollBar();
    // Leaves room for a full notch, so that the bar's end does not cut the distance short.
    ASSERT_GT(bar->maximum(), 200);
    auto* target = p->findChild<QWidget*>(c.over);
    ASSERT_NE(target, nullptr);
    for (int delta : c.steps) {
      const QPointF at(5, 5);
      QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                    Qt::ScrollUpdate, false);
      QApplication::sendEvent(target, &e);
    }
    EXPECT_EQ(bar->value(), c.expected_steps_of_20px_times_8 * bar->singleStep() / 8);
  }
}

// Texts from the server and the printer driver reach the status line, the
// page line and the notes: markup in them is shown as it is, never obeyed.
TEST(InspectorSidebar, StatusPageLineAndNotesArePlainText) {
  Panel p;
  const std::string markup = "<b>HP</b><img src='/etc/passwd'><a href='x'>klik</a>";
  p->set_status(markup, theme::ACCENT);
  int plain = 0;
  for (auto* label : p->findChildren<QLabel*>()) {
    // The labels are recognised by their text, not by name, so the count of two after the loop is
    // needed to prove that both the status and the page line were found.
    if (label->text().toStdString() == markup || label->text().toStdString() == p->page_line()) {
      EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
      ++plain;
    }
  }
  EXPECT_EQ(plain, 2);
  QWidget holder;
  QLabel* box = inspector::_status(new QVBoxLayout(&holder), 300);
  EXPECT_EQ(box->textFormat(), Qt::PlainText);
  QLabel note;
  inspector::show_note(&note, {markup, inspector::Tone::failure});
  EXPECT_EQ(note.textFormat(), Qt::PlainText);
}

// An element switch marks the page local: the page line says so at once.
TEST(InspectorSidebar, AnElementSwitchTurnsThePageLineLocalAtOnce) {
  Panel p;
  p.host.screen(pages::FRAMES).register_editable({"qr", "Kode QR", nullptr, {}, true, true, false});
  // The page is already being edited, so only a forced sync builds the row for the element
  // registered just now.
  p->sync_page(pages::FRAMES, true);
  ASSERT_NE(p->page_line().find("mengikuti tema admin"), std::string::npos) << p->page_line();
  QCheckBox* qr = nullptr;
  for (auto* c : p->findChildren<QCheckBox*>())
    if (inspector::shown_text(c) == "Kode QR  ⤡") qr = c;
  ASSERT_NE(qr, nullptr);
  qr->setChecked(false);
  EXPECT_NE(p->page_line().find("disesuaikan lokal"), std::string::npos) << p->page_line();
}

}  // namespace
}  // namespace tavelune

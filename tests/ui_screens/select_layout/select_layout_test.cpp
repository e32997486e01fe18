/*
 * Drives the layout page of a paired kiosk through a PhotoBoothApp and reads the result from
 * cards(), the canvas texts and the session record. Each test gets its page from start(), changes
 * content or page state, then checks what the page shows. A change in the content store is
 * followed by redraw_ui() before the page is read, so that order matters.
 */
#include <QTest>
#include <gtest/gtest.h>

#include "app/photo_booth_app.hpp"
#include "support/canvas_texts.hpp"
#include "support/temp_app_dir.hpp"
#include "support/test_app.hpp"
#include "ui_screens/select_layout/select_layout_page.hpp"

namespace tavelune {
namespace {

// A paired kiosk with a session on the layout screen.
class SelectLayout : public ::testing::Test {
 protected:
  // The callback puts a session priced 25000 in place, a value that differs from the event price
  // used below.
  SelectLayoutPage& start(int width = 1280, bool edit_mode = false) {
    return test::show_paired_screen<SelectLayoutPage>(dir_, app_, "SelectLayoutPage", width, edit_mode, [](PhotoBoothApp& a) {
      a.session_keeper().set_record(Record{{"code", "S-1"}, {"harga", 25000}});
    });
  }
  std::vector<std::string> texts(SelectLayoutPage& p) { return test::canvas_texts(p.canvas()); }
  bool shows(SelectLayoutPage& p, const std::string& text) { return test::canvas_shows(p.canvas(), text); }
  // Counts tags bundle1 to bundle19, each once however many items carry it, so a surplus above
  // four would show.
  int bundles_drawn(SelectLayoutPage& p) {
    int n = 0;
    for (int i = 1; i < 20; ++i) n += !p.canvas().find_withtag("bundle" + std::to_string(i)).empty();
    return n;
  }
  // Declared before app_, so it is destroyed after it and the directory outlives the app.
  test::TempAppDir dir_;
  std::unique_ptr<PhotoBoothApp> app_;
};

// Both widths leave 24 between cards: 952 - 4 * 220 = 72 and 672 - 4 * 150 = 72, shared by three
// gaps.
TEST_F(SelectLayout, CardSizesFollowThePageWidth) {
  struct Case {
    int width;
    double card_w, card_h, grid_w;
  };
  for (const Case& c : {Case{1280, 220, 230, 952}, Case{800, 150, 156, 672}}) {
    SelectLayoutPage& p = start(c.width);
    ASSERT_EQ(p.cards().size(), 4u) << c.width;
    EXPECT_NEAR(p.cards()[0].w, c.card_w, 0.01) << c.width;
    EXPECT_EQ(p.cards()[0].h, c.card_h) << c.width;
    EXPECT_NEAR(p.cards()[3].x + p.cards()[3].w - p.cards()[0].x, c.grid_w, 0.01) << c.width;
    EXPECT_EQ(p.cards()[0].y, p.cards()[3].y);   // one row
  }
  // Two active layouts stand in one row of two.
  for (const char* flag : {"active_flipbook", "active_newspaper"}) app_->content_store().set_layout_flag(flag, false);
  // The loop's reference is out of scope here, so the page is looked up by name; the cast relies
  // on that name belonging to this type.
  SelectLayoutPage& p = *static_cast<SelectLayoutPage*>(app_->frame("SelectLayoutPage"));
  p.redraw_ui();
  ASSERT_EQ(p.cards().size(), 2u);
  EXPECT_EQ(p.cards()[0].y, p.cards()[1].y);
}

TEST_F(SelectLayout, EventPriceOnCardsButTheSessionGetsTheLayoutPrice) {
  SelectLayoutPage& p = start();
  app_->content_store().put_content("event", Record{{"nama", "Pesta"}, {"harga_sesi", 9000}});
  p.redraw_ui();
  for (const auto& c : p.cards()) EXPECT_EQ(c.price, "Rp 9.000");
  EXPECT_TRUE(shows(p, "\U0001F389  Pesta  \u00B7  harga event Rp 9.000"));
  // Index 1 is used for cards() and active_layouts() alike, so the two lists must keep the same
  // order.
  p._pick_layout(1);
  EXPECT_EQ(p.pressed(), 1);
  EXPECT_EQ(app_->session_keeper().record()["layout_key"], p.cards()[1].key);
  EXPECT_EQ(app_->session_keeper().record()["harga"], app_->content_store().active_layouts()[1].price);
  // The pick marks the card at once, but the page changes later, so the event loop has to run
  // before the mark is seen cleared.
  ASSERT_TRUE(QTest::qWaitFor([&] { return app_->current_frame_name().value_or("") == "PaymentPage"; }, 2000));
  EXPECT_EQ(p.pressed(), -1);
}

TEST_F(SelectLayout, NoLayoutsAndAtMostFourBundles) {
  SelectLayoutPage& p = start();
  for (const char* flag : {"active_flipbook", "active_newspaper", "active_kolase", "active_receipt"})
    app_->content_store().set_layout_flag(flag, false);
  Record bundles = Record::array();
  // Six valid bundles and one plain string go in. Their layout is switched off above, yet four are
  // still drawn.
  for (int i = 1; i <= 6; ++i) bundles.push_back({{"id", i}, {"nama", "Paket " + std::to_string(i)}, {"layout", "kolase"}, {"harga", 30000}});
  bundles.push_back("not a record");
  app_->content_store().put_content("bundles", bundles);
  p.redraw_ui();
  EXPECT_TRUE(p.cards().empty());
  EXPECT_TRUE(shows(p, "Belum ada layout yang aktif. Hubungi petugas."));
  EXPECT_EQ(bundles_drawn(p), 4);
  EXPECT_TRUE(shows(p, "Kolase & Strip \u00B7 1 lembar"));
}

TEST_F(SelectLayout, TimerPillTurnsToTheAccentAtTenSeconds) {
  SelectLayoutPage& p = start();
  auto timer_colour = [&] {
    // Items without text also may carry this tag and are skipped. With no text at all, the invalid
    // QColor matches neither expected colour.
    for (int id : p.canvas().find_withtag("timer"))
      if (!p.canvas().text_of(id).empty()) return p.canvas().fill_of(id);
    return QColor();
  };
  p.on_timer_tick(11);
  EXPECT_EQ(timer_colour(), QColor(glass::INK));
  p.on_timer_tick(10);
  EXPECT_EQ(timer_colour(), QColor(theme::ACCENT));
}

TEST_F(SelectLayout, LateLeaveDoesNotClearTheNextCardsHover) {
  SelectLayoutPage& p = start();
  p._set_hover(0);
  p._set_hover(1);        // entering card 1 ...
  // The second argument names the card being left; the hover is cleared only if that card still
  // holds it.
  p._set_hover(-1, 0);    // ... before card 0's leave arrives
  EXPECT_EQ(p.hovered(), 1);
  const int name = p.cards()[1].name_item;
  EXPECT_EQ(p.canvas().fill_of(name), QColor(theme::ACCENT));
  p._set_hover(-1, 1);
  EXPECT_EQ(p.hovered(), -1);
  EXPECT_EQ(p.canvas().fill_of(name), QColor(glass::INK));
}

TEST_F(SelectLayout, EditModeShowsPlaceholdersAndKeepsTheSession) {
  SelectLayoutPage& p = start(1280, true);
  EXPECT_TRUE(shows(p, "(banner event tampil di sini saat ada event aktif)"));
  EXPECT_TRUE(shows(p, "(kartu paket tampil di sini saat ada paket aktif)"));
  // Leaving and running out of time are called directly, and neither may drop the session record
  // in edit mode.
  p._on_back();
  p.on_timer_expired();
  EXPECT_TRUE(app_->session_keeper().record().is_object());
}

}  // namespace
}  // namespace tavelune

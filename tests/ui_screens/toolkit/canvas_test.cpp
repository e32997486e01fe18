/*
 * Checks Canvas, a widget whose drawn items are addressed by integer id or by string tag, through
 * direct queries and simulated mouse events. Tests create items, act on them by tag, and read back
 * geometry, stacking or a log filled by bound callbacks. Mouse events go to viewport(), after
 * Shown has put the window on screen.
 */
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "ui_screens/toolkit/canvas.hpp"

namespace tavelune {
namespace {

ItemStyle filled(const char* colour, std::vector<std::string> tags) {
  ItemStyle s;
  s.fill = colour;
  s.tags = std::move(tags);
  return s;
}

// Uses EXPECT because a gtest ASSERT returns from its function and cannot be used in a
// constructor; a window that is not exposed is recorded as a failure and the test goes on.
struct Shown {
  Canvas canvas;
  Shown() {
    canvas.resize(400, 300);
    canvas.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&canvas));
  }
};

TEST(Canvas, TagsFindMoveAndStacking) {
  Shown s;
  Canvas& c = s.canvas;
  const int a = c.create_rectangle(10, 10, 110, 60, filled("#ff0000", {"button", "card"}));
  const int b = c.create_oval(50, 20, 150, 120, filled("#0000ff", {"card"}));
  QImage img(20, 10, QImage::Format_RGB32);
  img.fill(Qt::green);
  const int i = c.create_image(200, 100, img, "center", {"icon"});
  EXPECT_EQ(c.find_withtag("card"), (std::vector<int>{a, b}));
  EXPECT_EQ(c.find_withtag("all").size(), 3u);
  // An id written as decimal text works wherever a tag does.
  EXPECT_EQ(c.find_withtag(std::to_string(i)), std::vector<int>{i});
  EXPECT_EQ(c.position(i), QPointF(190, 95));   // centred on its anchor point
  c.move("card", 5, -5);
  EXPECT_EQ(c.bbox(std::to_string(a)).topLeft(), QPointF(15, 5));
  // coords() takes the anchor point while position() gives the top left corner: 20 - 20 / 2 = 10
  // and 20 - 10 / 2 = 15.
  c.coords("icon", 20, 20);
  EXPECT_EQ(c.position(i), QPointF(10, 15));
  // After the move a covers x 15 to 115 and y 5 to 55, and the oval is centred on (105, 65) with
  // radius 50, so (100, 40) lies in both.
  EXPECT_EQ(c.item_at(100, 40), b);   // b was created later, so it lies above a
  c.tag_raise("button");
  EXPECT_EQ(c.item_at(100, 40), a);
  c.tag_lower("button");
  // The front of the stacking order is the lowest item.
  EXPECT_EQ(c.stacking_order().front(), a);
  c.set_visible(std::to_string(b), false);
  // This point lies inside the hidden oval and to the right of a, so nothing is hit and the answer
  // is 0.
  EXPECT_EQ(c.item_at(120, 90), 0);
  c.remove("card");
  EXPECT_EQ(c.find_withtag("all"), std::vector<int>{i});

  TextStyle ts;
  ts.font = theme::F(14);
  ts.anchor = "nw";
  ts.tags = {"label"};
  const int t = c.create_text(5, 5, "Halo", ts);
  // Changing the text keeps the item's id and tags, so t stays usable.
  c.set_text("label", "Halo dunia");
  EXPECT_EQ(c.text_of(t), "Halo dunia");
  EXPECT_EQ(c.gettags(t), std::vector<std::string>{"label"});
  const QImage page = c.render_page();
  EXPECT_EQ(page.size(), QSize(400, 300));
}

TEST(Canvas, PointerBindingsAndThePressOwnerRule) {
  Shown s;
  Canvas& c = s.canvas;
  const int a = c.create_rectangle(0, 0, 100, 100, filled("#ff0000", {"a"}));
  const int b = c.create_rectangle(200, 0, 300, 100, filled("#00ff00", {"b"}));
  std::vector<std::string> log;
  for (const char* tag : {"a", "b"}) {
    // The tag is captured by value because the loop variable changes and is gone when the
    // callbacks run.
    c.tag_bind(tag, CanvasEventKind::Press, [&, tag](const CanvasEvent&) { log.push_back(std::string(tag) + ".press"); });
    c.tag_bind(tag, CanvasEventKind::Release, [&, tag](const CanvasEvent& e) {
      log.push_back(std::string(tag) + ".release@" + std::to_string(static_cast<int>(e.x)));
    });
    c.tag_bind(tag, CanvasEventKind::Enter, [&, tag](const CanvasEvent&) { log.push_back(std::string(tag) + ".enter"); });
    c.tag_bind(tag, CanvasEventKind::Leave, [&, tag](const CanvasEvent&) { log.push_back(std::string(tag) + ".leave"); });
  }
  c.set_tag_cursor("b", Qt::PointingHandCursor);
  QWidget* vp = c.viewport();
  QTest::mouseMove(vp, QPoint(50, 50));
  QTest::mouseMove(vp, QPoint(250, 50));
  EXPECT_EQ(vp->cursor().shape(), Qt::PointingHandCursor);
  // The pointer was last moved over b, yet the log gains no enter or leave here: only the moves
  // above produced them.
  QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(50, 50));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(250, 50));   // released over b
  // The item that took the press also gets the release, with the real pointer position (x 250),
  // and b hears nothing of it.
  EXPECT_EQ(log, (std::vector<std::string>{"a.enter", "a.leave", "b.enter", "a.press", "a.release@250"}));
  (void)a;
  (void)b;
}


// Where an image leaves marks: the pixels opaque enough, wherever they sit in
// the image (edges included), and nothing for a fully faint one.
TEST(Canvas, InkBoxOfAnImageIsItsOpaqueEnoughPixels) {
  struct Case {
    QRect opaque;      // painted at alpha 255; empty: none
    QRect faint;       // painted at alpha 60 (below the default threshold)
    QRectF want;       // in page coordinates, the image placed at (10, 20)
  };
  const Case cases[] = {
      {QRect(5, 3, 4, 2), QRect(0, 0, 20, 10), QRectF(15, 23, 4, 2)},
      {QRect(0, 0, 1, 1), {}, QRectF(10, 20, 1, 1)},
      {QRect(19, 9, 1, 1), QRect(0, 0, 19, 9), QRectF(29, 29, 1, 1)},
      {QRect(0, 4, 20, 1), {}, QRectF(10, 24, 20, 1)},
      {{}, QRect(0, 0, 20, 10), QRectF()},
  };
  for (const auto& c : cases) {
    QImage image(20, 10, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    auto paint = [&image](const QRect& r, const QColor& colour) {
      // QRect's right() and bottom() are inclusive, hence <=. For an empty QRect they lie one
      // below left() and top(), so nothing is painted.
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) image.setPixelColor(x, y, colour);
    };
    // The faint area goes first so that the opaque one replaces it where they overlap, as in the
    // first case.
    paint(c.faint, QColor(0, 0, 0, 60));
    paint(c.opaque, QColor(200, 0, 0, 255));
    Canvas canvas;
    // Without an anchor argument the point is the image's top left, so opaque pixels at (5, 3) are
    // expected at (15, 23). The canvas need not be shown for this.
    const int id = canvas.create_image(10, 20, image);
    const QRectF ink = canvas.ink_box(id);
    EXPECT_EQ(ink, c.want) << c.opaque.x() << "," << c.opaque.y();
  }
}


// Quick second taps come as a double click, with or without a press before
// it: each tap presses and releases exactly once.
TEST(Canvas, QuickSecondTapCountsOnceWhateverTheWindowSystemSends) {
  for (const bool press_before_double_click : {false, true}) {
    // A fresh canvas for each pass, so the first pass leaves no pointer state behind.
    Shown s;
    s.canvas.create_rectangle(10, 10, 110, 60, filled("#ff0000", {"key"}));
    int presses = 0, releases = 0;
    s.canvas.tag_bind("key", CanvasEventKind::Press, [&](const CanvasEvent&) { ++presses; });
    s.canvas.tag_bind("key", CanvasEventKind::Release, [&](const CanvasEvent&) { ++releases; });
    QWidget* surface = s.canvas.viewport();
    const QPoint at(50, 30);
    QTest::mouseClick(surface, Qt::LeftButton, {}, at);
    if (press_before_double_click) QTest::mousePress(surface, Qt::LeftButton, {}, at);
    // Built by hand so that the double click arrives alone. It must count as the second press when
    // none came before it, and add nothing when one did.
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(at), surface->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(surface, &twice);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, at);
    EXPECT_EQ(presses, 2) << press_before_double_click;
    EXPECT_EQ(releases, 2) << press_before_double_click;
  }
}

}  // namespace
}  // namespace tavelune

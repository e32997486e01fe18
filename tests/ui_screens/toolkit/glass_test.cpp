#include <QTest>
#include <gtest/gtest.h>

#include "ui_screens/toolkit/glass.hpp"

namespace tavelune::glass {
namespace {

// A canvas on screen with a page whose record and background the test controls.
struct Fixture {
  Record config = Record::object();
  cv::Mat picture = cv::Mat(300, 400, CV_8UC3, cv::Scalar(90, 120, 150));
  int background_calls = 0;
  Canvas canvas;
  Glass g{GlassPage{[this]() -> const Record& { return config; },
                    [this](int w, int h) {
                      ++background_calls;
                      if (picture.size() != cv::Size(w, h)) picture = cv::Mat(h, w, CV_8UC3, cv::Scalar(90, 120, 150));
                      return picture;
                    }},
          canvas};
  Fixture() {
    canvas.resize(400, 300);
    canvas.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&canvas));
  }
  void click(int x, int y) {
    QTest::mousePress(canvas.viewport(), Qt::LeftButton, {}, QPoint(x, y));
    QTest::mouseRelease(canvas.viewport(), Qt::LeftButton, {}, QPoint(x, y));
  }
  std::vector<int> texts_tagged(const std::string& tag) {
    std::vector<int> out;
    for (int id : canvas.find_withtag(tag))
      if (!canvas.text_of(id).empty()) out.push_back(id);
    return out;
  }
};

TEST(Glass, BackgroundVersionFollowsImageAndSize) {
  Fixture f;
  f.g.begin(400, 300);
  const int v = f.g.background_version();
  f.g.panel(20, 20, 100, 80);
  f.g.pill_image(80, 30);
  EXPECT_EQ(f.g.composed_count(), 2u);
  f.g.begin(400, 300);   // same image, same size: every composed image stays
  EXPECT_EQ(f.g.background_version(), v);
  EXPECT_EQ(f.g.composed_count(), 2u);
  f.g.begin(380, 300);
  EXPECT_EQ(f.g.background_version(), v + 1);
  EXPECT_EQ(f.g.composed_count(), 0u);
  f.picture = cv::Mat(300, 380, CV_8UC3, cv::Scalar(1, 2, 3));   // a new image at the same size
  f.g.begin(380, 300);
  EXPECT_EQ(f.g.background_version(), v + 2);
  // begin clears everything, also items made outside the toolkit, and lays the background.
  f.canvas.create_rectangle(0, 0, 10, 10, {});
  f.g.begin(380, 300);
  EXPECT_EQ(f.canvas.find_withtag("all").size(), 1u);
}

// The picture the pages keep showing is asked for again and again; pictures
// that came once after it must not push it out, or the next page would make a
// second pixmap of it while the others still show the first.
TEST(Glass, SharedBackgroundKeepsThePictureInUse) {
  const cv::Mat shown(300, 400, CV_8UC3, cv::Scalar(90, 120, 150));
  const qint64 shown_key = shared_pixmap(shown).cacheKey();
  std::vector<cv::Mat> once;
  for (int i = 0; i < 3; ++i) once.emplace_back(300, 400, CV_8UC3, cv::Scalar(i, i, i));
  const qint64 oldest_once = shared_pixmap(once[0]).cacheKey();
  for (int i = 1; i < 3; ++i) shared_pixmap(once[i]);
  EXPECT_EQ(shared_pixmap(shown).cacheKey(), shown_key);
  const cv::Mat another(300, 400, CV_8UC3, cv::Scalar(7, 7, 7));
  shared_pixmap(another);
  EXPECT_EQ(shared_pixmap(shown).cacheKey(), shown_key);
  EXPECT_NE(shared_pixmap(once[0]).cacheKey(), oldest_once);   // the least recently used went
}

TEST(Glass, FontFollowsPageRecord) {
  Fixture f;
  EXPECT_EQ(f.g.accent(), theme::ACCENT);
  f.config["color"] = "#2e7d32";
  f.config["font"] = "Courier";
  f.config["font_scale"] = 1.25;
  EXPECT_EQ(f.g.accent(), "#2e7d32");
  EXPECT_EQ(f.g.font(14).size, 18);   // 17.5 → 18 (even)
  EXPECT_EQ(f.g.font(10).size, 12);   // 12.5 → 12 (even)
  EXPECT_EQ(f.g.font(2).size, 7);
  EXPECT_EQ(f.g.font(14, "bold").elements(), 3u);
  EXPECT_EQ(f.g.font(14, "normal", true).family, "Courier");   // a chosen font is also the title font
  f.config["font_scale"] = "besar";
  EXPECT_EQ(f.g.fs(), 1.0);
}

TEST(Glass, PillsClickOnReleaseAndOnlyWhileDrawn) {
  Fixture f;
  int a = 0, b = 0, disabled = 0;
  auto draw = [&](bool with_b) {
    f.g.begin(400, 300);
    f.g.pill(20, 20, 120, 40, "A", {.command = [&] { ++a; }});
    if (with_b) f.g.pill(20, 100, 120, 40, "B", {.command = [&] { ++b; }});
    f.g.pill(20, 200, 120, 40, "Off", {.style = "light", .command = [&] { ++disabled; }, .disabled = true});
  };
  draw(true);
  EXPECT_EQ(f.canvas.find_withtag("pill1").size(), 2u);   // image and label
  f.click(80, 40);
  f.click(80, 120);
  f.click(80, 220);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(disabled, 0);
  // A disabled light pill has a muted label.
  EXPECT_EQ(f.canvas.fill_of(f.texts_tagged("pill3").front()), QColor(MUTED));

  // Pressed on A, released elsewhere: A still runs.
  QTest::mousePress(f.canvas.viewport(), Qt::LeftButton, {}, QPoint(80, 40));
  QTest::mouseRelease(f.canvas.viewport(), Qt::LeftButton, {}, QPoint(300, 280));
  EXPECT_EQ(a, 2);

  // Redrawn without B: the old tag does nothing, and tags restart per drawing.
  draw(false);
  f.click(80, 120);
  EXPECT_EQ(b, 1);
  EXPECT_FALSE(f.g.has_handler("pill3"));
  EXPECT_TRUE(f.g.has_handler("pill1"));
}

TEST(Glass, TextHaloTitleFittingAndHeader) {
  Fixture f;
  f.g.begin(400, 300);
  f.g.text(10, 10, "Halo", {.tag = "t", .glow = true});
  EXPECT_EQ(f.texts_tagged("t").size(), 9u);   // eight white copies below the text
  const int top = f.texts_tagged("t").back();
  EXPECT_EQ(f.canvas.fill_of(top), QColor(INK_SOFT));
  EXPECT_EQ(f.canvas.fill_of(f.texts_tagged("t").front()), QColor(WHITE));
  const int e = f.g.eyebrow(10, 40, "Tap to start");
  EXPECT_EQ(f.canvas.text_of(e), "T A P   T O   S T A R T");

  f.g.header(400, {.on_back = [] {}, .subtitle = "S U B", .timer_text = "⏱ 01:00"});
  ASSERT_EQ(f.texts_tagged("timer").size(), 1u);
  EXPECT_EQ(f.canvas.text_of(f.texts_tagged("timer").front()), "⏱ 01:00");
  EXPECT_EQ(f.canvas.text_of(f.texts_tagged("brand").front()), "T A V E L U N E");
  EXPECT_TRUE(f.g.has_handler("back"));
}

TEST(Glass, SliderFollowsThePointer) {
  Fixture f;
  f.g.begin(400, 300);
  std::vector<double> seen;
  f.g.slider(50, 100, 232, 0.5, [&](double v) { seen.push_back(v); });
  const QRectF knob = f.canvas.bbox("slider_knob");
  EXPECT_NEAR(knob.center().x(), 50 + 16 + 200 * 0.5, 0.5);
  QWidget* vp = f.canvas.viewport();
  QTest::mousePress(vp, Qt::LeftButton, {}, knob.center().toPoint());
  QTest::mouseMove(vp, QPoint(116, 118));
  QTest::mouseMove(vp, QPoint(390, 118));   // beyond the end: clamped
  QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(390, 118));
  ASSERT_GE(seen.size(), 3u);
  EXPECT_NEAR(seen[0], 0.5, 0.01);
  EXPECT_NEAR(seen[seen.size() - 1], 1.0, 1e-9);
  EXPECT_NEAR(f.canvas.bbox("slider_knob").center().x(), 266, 0.5);
  EXPECT_NEAR(f.canvas.bbox("slider_bar").right(), 266 + 2, 1.5);   // round cap reaches 2 px beyond
}

}  // namespace
}  // namespace tavelune::glass

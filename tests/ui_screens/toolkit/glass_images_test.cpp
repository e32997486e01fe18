#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "ui_screens/toolkit/glass_images.hpp"
#include "ui_screens/toolkit/lens.hpp"

namespace tavelune::glass {
namespace {

cv::Vec4b px(const cv::Mat& m, int x, int y) { return m.at<cv::Vec4b>(y, x); }

// The ring's middle radius and a point on it at an angle (0 = 12 o'clock, clockwise).
cv::Point on_ring(int size, double turn) {
  const double S = size, pad = static_cast<int>(0.06 * S * 3) / 3.0, ring = static_cast<int>(0.055 * S * 3) / 3.0;
  const double r = S / 2 - pad - ring - ring / 2;
  const double a = turn * 2 * CV_PI - CV_PI / 2;
  return {static_cast<int>(S / 2 + r * std::cos(a)), static_cast<int>(S / 2 + r * std::sin(a))};
}

bool is_accent(const cv::Vec4b& p) { return p[0] > 150 && p[1] < 80 && p[2] < 80 && p[3] > 200; }   // #c62828

TEST(HoldRing, ProgressArcMinimumAndCaching) {
  shared_images().clear();
  const std::string red = "#c62828";
  const cv::Mat none = hold_ring_image(68, 0.0, red);
  ASSERT_EQ(none.size(), cv::Size(68, 68));
  for (double turn : {0.01, 0.25, 0.5, 0.75}) EXPECT_FALSE(is_accent(px(none, on_ring(68, turn).x, on_ring(68, turn).y)));

  // Any progress shows at least 0.02 of a turn, measured from 12 o'clock.
  const cv::Mat tiny = hold_ring_image(68, 0.001, red);
  EXPECT_EQ(cv::norm(tiny, compose_hold_ring(68, 0.02, red), cv::NORM_INF), 0);
  auto reddish = [](const cv::Mat& m) {
    int n = 0;
    for (auto it = m.begin<cv::Vec4b>(); it != m.end<cv::Vec4b>(); ++it) n += (*it)[0] > (*it)[1] + 60;
    return n;
  };
  EXPECT_GT(reddish(tiny), 0);
  EXPECT_LT(reddish(tiny) * 3, reddish(hold_ring_image(68, 0.1, red)));

  const cv::Mat full = hold_ring_image(68, 1.0, red);
  for (double turn : {0.1, 0.5, 0.9}) EXPECT_TRUE(is_accent(px(full, on_ring(68, turn).x, on_ring(68, turn).y)));
  // The centre is the white disc, the corners are empty.
  EXPECT_EQ(px(full, 34, 34), cv::Vec4b(255, 255, 255, 235));
  EXPECT_EQ(px(full, 0, 0)[3], 0);

  // Progress values that round to the same hundredth share one image; a
  // hold that has only just begun does not share the empty ring's image.
  EXPECT_NE(hold_ring_image(68, 0.004, red).data, none.data);
  EXPECT_EQ(hold_ring_image(68, 0.501, red).data, hold_ring_image(68, 0.504, red).data);
  EXPECT_NE(hold_ring_image(68, 0.50, red).data, hold_ring_image(68, 0.51, red).data);
}

TEST(Pill, StylesDisabledAndDisc) {
  const cv::Mat dark = compose_pill(120, 40, "dark", "#c62828", false);
  ASSERT_EQ(dark.size(), cv::Size(120, 40));
  EXPECT_EQ(px(dark, 60, 20), cv::Vec4b(26, 29, 36, 255));
  EXPECT_EQ(px(dark, 0, 0)[3], 0);   // round ends leave the corners empty
  EXPECT_EQ(px(compose_pill(120, 40, "dark", "", true), 60, 20)[3], 120);
  EXPECT_EQ(px(compose_pill(120, 40, "accent", "#102030", false), 60, 20), cv::Vec4b(0x10, 0x20, 0x30, 255));
  EXPECT_EQ(px(compose_pill(120, 40, "accent", "#102030", true), 60, 20)[3], 110);
  const cv::Mat light = compose_pill(120, 40, "light", "", false);
  EXPECT_EQ(px(light, 60, 20), cv::Vec4b(255, 255, 255, 235));
  EXPECT_EQ(px(light, 60, 0)[3], 255);   // its outline
  EXPECT_EQ(px(compose_pill(120, 40, "anything", "", false), 60, 20)[3], 70);

  // A square pill is a disc: the diagonal corners are empty, the edge midpoints are not.
  const cv::Mat disc = compose_pill(60, 60, "dark", "", false);
  EXPECT_EQ(px(disc, 4, 4)[3], 0);
  EXPECT_GT(px(disc, 30, 1)[3], 100);
}

TEST(Panel, FrostTintShadowAndPastTheEdge) {
  cv::Mat bg(100, 200, CV_8UC3, cv::Scalar(0, 0, 0));
  bg(cv::Rect(100, 0, 100, 100)).setTo(cv::Scalar(200, 0, 0));
  PanelLook flat;
  flat.shadow = false;
  flat.border = false;
  const cv::Mat p = compose_panel(bg, 20, 10, 60, 50, flat);
  ASSERT_EQ(p.size(), cv::Size(60, 50));
  // Black under a white veil of 168/255, brightened at the top by the gloss.
  EXPECT_NEAR(px(p, 30, 45)[0], 168, 2);
  EXPECT_GT(px(p, 30, 1)[0], px(p, 30, 45)[0]);
  EXPECT_EQ(px(p, 30, 25)[3], 255);
  EXPECT_EQ(px(p, 0, 0)[3], 0);   // rounded corner

  // A panel reaching past the right edge still gets its full size of glass.
  const cv::Mat past = compose_panel(bg, 170, 10, 80, 40, flat);
  ASSERT_EQ(past.size(), cv::Size(80, 40));
  EXPECT_EQ(px(past, 75, 20)[3], 255);
  EXPECT_GT(px(past, 75, 20)[0], 230);   // the red crop is stretched across

  PanelLook shadowed;
  const cv::Mat s = compose_panel(bg, 20, 10, 60, 50, shadowed);
  ASSERT_EQ(s.size(), cv::Size(60 + 56, 50 + 56));
  // Under the glass there is shadow only below, not above.
  EXPECT_GT(px(s, 58, 50 + 28 + 6)[3], 0);
  EXPECT_EQ(px(s, 58, 2)[3], 0);
  // Before any background: the plain page colour.
  EXPECT_EQ(compose_panel(cv::Mat(), 0, 0, 40, 40, flat).cols, 40);
}

TEST(DecorativeBackground, SameImageUntilSizeOrAccentChanges) {
  DecorEntry entry;
  const cv::Mat a = background_pil(entry, 1280, 800, "#c62828");
  ASSERT_EQ(a.size(), cv::Size(1280, 800));
  ASSERT_EQ(a.type(), CV_8UC3);
  EXPECT_EQ(background_pil(entry, 1280, 800, "#c62828").data, a.data);
  EXPECT_NE(background_pil(entry, 1280, 800, "#2e7d32").data, a.data);
  EXPECT_NE(background_pil(entry, 1024, 768, "#2e7d32").size(), a.size());
  // Top row near #e4e7ec, bottom lighter; the accent blob tints the upper left.
  const cv::Vec3b top = a.at<cv::Vec3b>(0, 640), bottom = a.at<cv::Vec3b>(799, 100);
  EXPECT_LE(top[0], bottom[0]);
  const cv::Vec3b blob = a.at<cv::Vec3b>(200, 192);
  EXPECT_GT(blob[0], blob[1]);   // reddish
}

TEST(Lens, MaskSizes) {
  EXPECT_EQ(shape_mask("rect", 100, 3).size(), cv::Size(900, 540));
  EXPECT_EQ(shape_mask("pill", 100, 3).size(), cv::Size(934, 436));
  EXPECT_EQ(shape_mask("star", 100, 3).size(), cv::Size(600, 600));
  // Every shape has an outline that fills its middle and leaves a corner empty.
  for (const char* shape : {"circle", "rect", "pill", "star", "hexagon", "diamond", "heart", "clover", "mushroom",
                            "cloud", "flower", "no-such-shape"}) {
    const cv::Mat m = shape_mask(shape, 40, 2);
    EXPECT_EQ(m.at<uchar>(m.rows / 2, m.cols / 2), 255) << shape;
    EXPECT_EQ(m.at<uchar>(0, 0), 0) << shape;
  }
}

TEST(Lens, RingIsTheOutlineMinusItsSmallerCopy) {
  const cv::Mat ring = _cincin("circle", 200, 200, 100, 10);
  // Along a radius the band is `thickness` pixels, inside the outline.
  int across = 0, down = 0;
  for (int x = 100; x < 200; ++x) across += ring.at<uchar>(100, x) == 255;
  for (int y = 100; y < 200; ++y) down += ring.at<uchar>(y, 100) == 255;
  EXPECT_NEAR(across, 10, 1);
  EXPECT_EQ(across, down);
  EXPECT_EQ(ring.at<uchar>(100, 100), 0);
  // Thickness below one counts as one.
  EXPECT_GT(cv::countNonZero(_cincin("star", 200, 200, 100, 0)), 0);
}

TEST(Lens, SizesSupersamplingAndCache) {
  shared_images().clear();
  EXPECT_EQ(lens_image("circle", 120).size(), cv::Size(276, 276));
  // size 200 uses 3× (1200 + 2·92) / 3; 201 uses 2× (804 + 2·61) / 2.
  EXPECT_EQ(lens_image("circle", 200).cols, 461);
  EXPECT_EQ(lens_image("circle", 201).cols, 463);

  cv::Mat crop_a(60, 60, CV_8UC3, cv::Scalar(255, 0, 0)), crop_b(60, 60, CV_8UC3, cv::Scalar(0, 0, 255));
  const cv::Mat first = lens_image("heart", 40, INK, crop_a, 0, std::string("k1"));
  EXPECT_EQ(lens_image("heart", 40, INK, crop_b, 0, std::string("k1")).data, first.data);
  EXPECT_NE(lens_image("heart", 40, INK, crop_a).data, lens_image("heart", 40, INK, crop_a).data);
  // The body shows the blurred crop under its veil: reddish in the middle.
  const cv::Vec4b mid = first.at<cv::Vec4b>(first.rows / 2, first.cols / 2);
  EXPECT_GT(mid[0], mid[2]);
  EXPECT_EQ(mid[3], 255);
}

}  // namespace
}  // namespace tavelune::glass

/*
 * Composes strips from plain coloured photos and reads single pixels back, so each probe tells
 * which photo, outline, frame or template lies at that point. Plain colours survive scaling and
 * cropping unchanged, which allows exact comparison; only a template that went through JPEG needs
 * a tolerance. The tests cover built-in layouts, templates with and without alpha, a tilted
 * window, and the export steps that follow composing. Template files are written to a temporary
 * folder first, because compose takes them by path.
 */
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "core_logic/image_processor/caption_font.hpp"
#include "core_logic/image_processor/compose.hpp"
#include "core_logic/image_processor/export.hpp"
#include "core_logic/image_processor/template_analysis.hpp"
#include "support/temp_app_dir.hpp"

namespace tavelune::imaging {
namespace {

// Composed pictures are compared in RGB order, while the template files written through OpenCV
// below are in BGR or BGRA order.
cv::Mat solid(cv::Vec3b rgb, int w = 1280, int h = 720) { return cv::Mat(h, w, CV_8UC3, cv::Scalar(rgb[0], rgb[1], rgb[2])); }
const cv::Vec3b RED{220, 30, 30}, GREEN{30, 200, 60}, BLUE{40, 60, 210};

// Takes x before y, whereas Mat::at takes the row first.
cv::Vec3b px(const cv::Mat& m, int x, int y) { return m.at<cv::Vec3b>(y, x); }

// Pixels in a rectangle that differ clearly from `background`.
int ink_pixels(const cv::Mat& m, cv::Rect r, cv::Vec3b background) {
  // The L1 norm adds the differences of the three channels. On white, a grey of 235 differs by 3 x
  // 20 = 60 and does not count yet, which leaves out the faintest edges of the text.
  int n = 0;
  for (int y = r.y; y < r.y + r.height; ++y)
    for (int x = r.x; x < r.x + r.width; ++x)
      if (cv::norm(px(m, x, y), background, cv::NORM_L1) > 60) ++n;
  return n;
}

TEST(Compose, KolaseWithoutTemplate) {
  ComposeOptions o;
  o.layout_key = "kolase";
  o.frame_color = "#ffffff";
  o.sub_caption = "15 Des 2026 10:00";
  const std::vector<cv::Mat> photos{solid(RED), solid(GREEN), solid(BLUE)};
  const cv::Mat strip = compose(photos, o);
  ASSERT_EQ(strip.size(), cv::Size(600, 1800));
  // Tops of the three windows, each 528 x 486 pixels with its left edge at 36. The step of 549 is
  // the height plus a gap of 63.
  const int ys[] = {72, 621, 1170};
  const cv::Vec3b colours[] = {RED, GREEN, BLUE};
  for (int i = 0; i < 3; ++i) {
    // Four pixels in from the corner, to stay clear of the white outline that lies over the edge
    // of the photo.
    EXPECT_EQ(px(strip, 36 + 4, ys[i] + 4), colours[i]) << i;
    EXPECT_EQ(px(strip, 36 + 527, ys[i] + 485), colours[i]) << i;   // last photo pixel
    EXPECT_EQ(px(strip, 36 + 264, ys[i] + 243), colours[i]) << i;
    EXPECT_EQ(px(strip, 36 + 528, ys[i] + 200), cv::Vec3b(255, 255, 255)) << i;   // just outside
  }
  // Caption: ink around (300, 1719), nothing above the caption band.
  EXPECT_EQ(_font(27)->pixel_size(), 27);
  EXPECT_GT(ink_pixels(strip, {200, 1705, 200, 28}, {255, 255, 255}), 200);
  // The last window ends at 1170 + 486 = 1656, so these rows lie between the photos and the
  // caption.
  EXPECT_EQ(ink_pixels(strip, {0, 1665, 600, 30}, {255, 255, 255}), 0);
  // Counting ink accepts any colour, so this also looks for one pixel in the exact caption colour.
  // One is enough, since smoothed letter edges blend with the background.
  bool found_ink = false;
  for (int x = 200; x < 400 && !found_ink; ++x)
    for (int y = 1705; y < 1733 && !found_ink; ++y) found_ink = px(strip, x, y) == cv::Vec3b(45, 55, 72);
  EXPECT_TRUE(found_ink);
  EXPECT_GT(ink_pixels(strip, {150, 1733, 300, 14}, {255, 255, 255}), 50);   // sub caption near 1739
  // The inputs are untouched.
  EXPECT_EQ(px(photos[0], 0, 0), RED);
}

TEST(Compose, WhiteOutlineAndDarkFrameCaption) {
  ComposeOptions o;
  o.layout_key = "kolase";
  o.frame_color = "#1a1a1a";
  const cv::Mat strip = compose({solid(RED)}, o);
  EXPECT_EQ(px(strip, 33, 100), cv::Vec3b(255, 255, 255));   // x - 3
  EXPECT_EQ(px(strip, 36, 100), cv::Vec3b(255, 255, 255));   // outline covers the first photo column
  EXPECT_EQ(px(strip, 32, 100), cv::Vec3b(26, 26, 26));
  EXPECT_EQ(px(strip, 37, 100), RED);
  // One photo without shots: the layout's three windows, all that photo.
  EXPECT_EQ(px(strip, 300, 621 + 100), RED);
  EXPECT_EQ(px(strip, 300, 1170 + 100), RED);
  // The searched area lies below all windows and their outlines, so pure white on this dark frame
  // can only come from the caption.
  bool white = false;
  for (int x = 200; x < 400 && !white; ++x)
    for (int y = 1705; y < 1733 && !white; ++y) white = px(strip, x, y) == cv::Vec3b(255, 255, 255);
  EXPECT_TRUE(white);
  EXPECT_FALSE(_is_dark("#fff"));
  EXPECT_TRUE(_is_dark("#1a1a1a"));
  // A colour name is not judged by its shade: even navy counts as not dark.
  EXPECT_FALSE(_is_dark("navy"));
  o.frame_color = "not-a-colour";
  EXPECT_THROW(compose({}, o), std::invalid_argument);
}

TEST(Compose, WindowCountsAndPlaceholders) {
  ComposeOptions o;
  o.layout_key = "kolase";
  const cv::Mat empty = compose({}, o);
  // With no photos the layout still has its windows, each filled with the placeholder colour.
  // Going in from the left edge, the probes meet the white outline at 36, the placeholder's own
  // outline at 38 and its fill at 41.
  EXPECT_EQ(px(empty, 300, 72 + 243), cv::Vec3b(216, 220, 227));
  EXPECT_EQ(px(empty, 36, 72 + 243), cv::Vec3b(255, 255, 255));          // white outline over it
  EXPECT_EQ(px(empty, 36 + 2, 72 + 243), cv::Vec3b(203, 213, 225));      // placeholder outline
  EXPECT_EQ(px(empty, 36 + 5, 72 + 243), cv::Vec3b(216, 220, 227));

  // Three windows for two photos: the photos start over, so the third window gets the first photo
  // again.
  o.shots = 3;
  const cv::Mat two = compose({solid(RED), solid(GREEN)}, o);
  EXPECT_EQ(px(two, 300, 1170 + 200), RED);   // window 3 shows photo 1

  // A null value leaves the number of windows to the photos, so four photos get four windows.
  // Slots are fractions of the strip, so the top edge times 1800 gives the pixel row.
  o.shots = Record();
  const cv::Mat four = compose({solid(RED), solid(GREEN), solid(BLUE), solid(RED)}, o);
  const auto s4 = slots_for("kolase", 4);
  EXPECT_EQ(px(four, 300, static_cast<int>(s4[3][1] * 1800) + 100), RED);
  EXPECT_EQ(px(four, 300, static_cast<int>(s4[2][1] * 1800) + 100), BLUE);

  o.shots = 5;
  const cv::Mat five = compose({solid(GREEN)}, o);
  const auto s5 = slots_for("kolase", 5);
  for (const auto& s : s5) EXPECT_EQ(px(five, 300, static_cast<int>(s[1] * 1800) + 50), GREEN);
}

TEST(Compose, TemplatesWithAndWithoutAlpha) {
  test::TempAppDir dir;
  // Slots found for a template are cached, so the cache is emptied before new template files are
  // written and analysed.
  clear_slot_cache();
  // Alpha template: opaque purple frame with two holes; the server marks a
  // third window that the design filled with solid colour.
  cv::Mat tpl(1800, 1200, CV_8UC4, cv::Scalar(128, 0, 128, 255));   // BGRA on disk
  // The transparent areas are the only hint to the windows here, as no slots are given. The canvas
  // takes the template's size of 1200 x 1800.
  tpl(cv::Rect(60, 60, 500, 700)).setTo(cv::Scalar(0, 0, 0, 0));
  tpl(cv::Rect(640, 60, 500, 700)).setTo(cv::Scalar(0, 0, 0, 0));
  const auto alpha_path = dir.file("frame.png");
  cv::imwrite(alpha_path.string(), tpl);
  ComposeOptions o;
  o.template_path = alpha_path;
  const cv::Mat holes = compose({solid(RED), solid(GREEN)}, o);
  ASSERT_EQ(holes.size(), cv::Size(1200, 1800));
  EXPECT_EQ(px(holes, 300, 400), RED);
  EXPECT_EQ(px(holes, 900, 400), GREEN);
  EXPECT_EQ(px(holes, 600, 1500), cv::Vec3b(128, 0, 128));   // frame over everything, no caption
  EXPECT_EQ(px(holes, 50, 400), cv::Vec3b(128, 0, 128));     // no white outline

  // On 1200 x 1800 this is a 480 x 540 window at (60, 900), so the probe at (300, 1200) lies well
  // inside it.
  o.template_slots = "[[0.05, 0.5, 0.4, 0.3]]";
  const cv::Mat punched = compose({solid(BLUE)}, o);
  EXPECT_EQ(px(punched, 300, 1200), BLUE);   // opaque in the design, punched through

  // Opaque template: it is the background and the photos lie in its windows.
  cv::Mat opaque(1800, 600, CV_8UC3, cv::Scalar(200, 230, 250));
  // Dark noise stands in for sample photos in the design, at the places of the kolase windows, and
  // no slots are given, so the windows must be found from the picture itself. The fixed seed makes
  // the noise the same on each run.
  cv::RNG rng(3);
  for (int y : {72, 621, 1170}) {
    cv::Mat sample(486, 528, CV_8UC3);
    rng.fill(sample, cv::RNG::UNIFORM, 0, 100);
    sample.copyTo(opaque(cv::Rect(36, y, 528, 486)));
  }
  const auto jpg = dir.file("opaque.jpg");
  cv::imwrite(jpg.string(), opaque);
  ComposeOptions oj;
  oj.template_path = jpg;
  const cv::Mat on_opaque = compose({solid(GREEN)}, oj);
  ASSERT_EQ(on_opaque.size(), cv::Size(600, 1800));
  EXPECT_EQ(px(on_opaque, 300, 800), GREEN);
  // The background was written as BGR (200, 230, 250), hence the swapped order here, and the
  // tolerance of 12 allows for JPEG loss.
  EXPECT_LT(cv::norm(px(on_opaque, 300, 1760), cv::Vec3b(250, 230, 200), cv::NORM_L1), 12);   // template, no caption

  // A template file that does not exist is no error: the result is the plain strip, recognised by
  // its size and by its caption.
  ComposeOptions missing;
  missing.template_path = dir.file("gone.png");
  const cv::Mat fallback = compose({solid(RED)}, missing);
  EXPECT_EQ(fallback.size(), cv::Size(600, 1800));
  EXPECT_GT(ink_pixels(fallback, {200, 1705, 200, 28}, {255, 255, 255}), 200);
}

TEST(Compose, TiltedWindowIsRotatedAboutItsCentre) {
  test::TempAppDir dir;
  clear_slot_cache();
  // A fully transparent template lets the frame colour show wherever the photo does not reach, so
  // green marks the outside of the turned window.
  cv::Mat clear(1800, 1200, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  const auto path = dir.file("clear.png");
  cv::imwrite(path.string(), clear);
  ComposeOptions o;
  o.template_path = path;
  o.frame_color = "#00ff00";
  // The fifth number is the angle in degrees. Turned back by 10 degrees about the centre, the
  // probe (780, 430) lies about 259 right and 432 above it, within the half sizes 300 and 450;
  // (320, 430) ends up about 512 above and so outside.
  o.template_slots = "[[0.25, 0.25, 0.5, 0.5, 10]]";
  const cv::Mat out = compose({solid(RED)}, o);
  // Window 600 x 900 at (300, 450), centre (600, 900).
  EXPECT_EQ(px(out, 600, 900), RED);
  EXPECT_EQ(px(out, 302, 452), cv::Vec3b(0, 255, 0));       // the upright corner is outside the turned photo
  // Counter-clockwise: the top edge rises to the right, so a point just above
  // the right end of the upright top edge is covered.
  EXPECT_EQ(px(out, 780, 430), RED);
  EXPECT_EQ(px(out, 320, 430), cv::Vec3b(0, 255, 0));
}

TEST(Export, SheetsJpegThumbnailsAndQr) {
  test::TempAppDir dir;
  // A narrow strip is put on the sheet twice, side by side, which doubles the width only; a
  // picture 1200 wide is left as it is. The probe at x = 900 lies in the second copy.
  EXPECT_EQ(print_sheet(solid(RED, 600, 1800)).size(), cv::Size(1200, 1800));
  EXPECT_EQ(px(print_sheet(solid(RED, 600, 1800)), 900, 10), RED);
  EXPECT_EQ(print_sheet(solid(RED, 675, 2400)).size(), cv::Size(1350, 2400));
  EXPECT_EQ(print_sheet(solid(RED, 1200, 1800)).size(), cv::Size(1200, 1800));

  const auto path = save_jpeg(solid(RED, 600, 1800), dir.path() / "out" / "S-1.jpg");
  const std::string bytes = dir.read("out/S-1.jpg");
  ASSERT_GT(bytes.size(), 20u);
  // The JFIF header follows the two-byte start marker, the segment marker and its length, so the
  // name begins at byte 6. Byte 13 is the density unit, 1 for dots per inch, followed by the two
  // densities with the high byte first.
  EXPECT_EQ(bytes.substr(6, 5), std::string("JFIF\0", 5));
  EXPECT_EQ(static_cast<unsigned char>(bytes[13]), 1);
  EXPECT_EQ((static_cast<unsigned char>(bytes[14]) << 8) | static_cast<unsigned char>(bytes[15]), 300);
  EXPECT_EQ((static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]), 300);
  cv::Mat back = cv::imread(path.string());
  EXPECT_EQ(back.size(), cv::Size(600, 1800));

  auto small = cv::imdecode(to_jpeg_bytes(solid(RED, 1200, 1800)), cv::IMREAD_COLOR);
  EXPECT_EQ(small.size(), cv::Size(1200, 1800));
  // Upload bytes are scaled down to a long side of 2000: 2400 x 2000 / 3600 gives 1333. The 1800
  // high picture above is under that limit and keeps its size.
  auto big = to_jpeg_bytes(solid(RED, 2400, 3600));
  EXPECT_EQ(cv::imdecode(big, cv::IMREAD_COLOR).size(), cv::Size(1333, 2000));
  EXPECT_NE(big[13], 1);   // no density in upload bytes

  // A thumbnail keeps its proportions and is also enlarged to fill the box: 100 x 50 grows four
  // times, until its width reaches 400.
  EXPECT_EQ(thumbnail(solid(RED, 100, 50), {400, 400}).size(), cv::Size(400, 200));

  EXPECT_FALSE(qr_image(""));
  auto qr = qr_image("http://127.0.0.1:8787/d/S-20261215-101010-4");
  ASSERT_TRUE(qr);
  EXPECT_EQ(qr->size(), cv::Size(320, 320));
  EXPECT_EQ(qr->type(), CV_8UC3);
  EXPECT_EQ(px(*qr, 2, 2), cv::Vec3b(255, 255, 255));   // quiet zone
  // Any grey pixel would mean that the code was smoothed while being scaled, which blurs the edges
  // a scanner relies on.
  int other = 0;
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 320; ++x) {
      auto p = px(*qr, x, y);
      if (p != cv::Vec3b(0, 0, 0) && p != cv::Vec3b(255, 255, 255)) ++other;
    }
  EXPECT_EQ(other, 0);
}

}  // namespace
}  // namespace tavelune::imaging

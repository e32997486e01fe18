/*
 * Checks how photo windows are found in a frame template, from the slots JSON or from the picture
 * itself, and what canvas size the template gets. Windows are fractions of the template, so the
 * tests draw holes in pixels and divide by the picture's width and height. Pictures go to a
 * temporary folder and are read back by path; several tests call clear_slot_cache() first so that
 * no earlier result can answer for them. Refused input gives an empty optional.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <chrono>

#include "core_logic/image_processor/template_analysis.hpp"
#include "support/decimal_comma_locale.hpp"
#include "support/temp_app_dir.hpp"

namespace tavelune::imaging {
namespace {

// A frame design: opaque everywhere except the given holes (RGBA, BGR order on disk).
void write_frame_png(const std::filesystem::path& path, cv::Size size, const std::vector<cv::Rect>& holes) {
  cv::Mat img(size, CV_8UC4, cv::Scalar(60, 40, 200, 255));
  // img(r) is a view on the same pixels, so setTo writes alpha 0 into img itself.
  for (const auto& r : holes) img(r).setTo(cv::Scalar(0, 0, 0, 0));
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_TRUE(cv::imwrite(path.string(), img));
}

// The tolerance is a fraction of the template: 0.02 is 24 pixels on a width of 1200.
void expect_slot(const Slot& s, double x, double y, double w, double h, double tol = 0.02) {
  EXPECT_NEAR(s[0], x, tol);
  EXPECT_NEAR(s[1], y, tol);
  EXPECT_NEAR(s[2], w, tol);
  EXPECT_NEAR(s[3], h, tol);
}

TEST(TemplateAnalysis, CanvasFollowsTheTemplate) {
  test::TempAppDir dir;
  // The longer side becomes 1800: 3000x1000 is scaled by 0.6 to 1800x600. 100x1000 would become
  // 180x1800, but the short side is raised to 300, so its proportions are not kept.
  const std::pair<cv::Size, std::pair<int, int>> cases[] = {
      {{1200, 1800}, {1200, 1800}}, {{2400, 3600}, {1200, 1800}}, {{3000, 1000}, {1800, 600}}, {{100, 1000}, {300, 1800}}};
  for (const auto& [size, want] : cases) {
    // The name is reused, so each size must come from the file as it is now.
    auto p = dir.file("t.png");
    cv::imwrite(p.string(), cv::Mat(size, CV_8UC1, cv::Scalar(9)));
    EXPECT_EQ(template_canvas_size(p), want) << size;
  }
  EXPECT_FALSE(template_canvas_size(dir.file("missing.png")));
  EXPECT_FALSE(template_canvas_size(""));
}

TEST(TemplateAnalysis, SlotsJson) {
  struct Case {
    Record raw;
    std::optional<std::vector<SlotN>> want;
  };
  // An upright window is cut to the page: y 0.9 with height 0.3 would end at 1.2, so the height
  // becomes 0.1. A tilted one may stick out, but its width 2.5 is limited to 2.0. Angles are
  // brought into -180 up to but not including 180: 350 gives -10, 180 gives -180, -190 gives 170.
  // A window only 0.01 wide is dropped and the others stay, while one malformed entry refuses the
  // whole list.
  const Case cases[] = {
      {"[[0.1, 0.1, 0.3, 0.2]]", std::vector<SlotN>{{0.1, 0.1, 0.3, 0.2, 0.0}}},
      {"[[-0.05, 0.9, 0.5, 0.3]]", std::vector<SlotN>{{0.0, 0.9, 0.5, 0.1, 0.0}}},
      {R"([{"x": 0.2, "y": "0.3", "w": 0.4, "h": 0.5}])", std::vector<SlotN>{{0.2, 0.3, 0.4, 0.5, 0.0}}},
      {"[[0.1, 0.1, 0.3, 0.2, 350]]", std::vector<SlotN>{{0.1, 0.1, 0.3, 0.2, -10.0}}},
      {"[[0.1, 0.1, 0.3, 0.2, 180]]", std::vector<SlotN>{{0.1, 0.1, 0.3, 0.2, -180.0}}},
      {"[[-0.1, 0.1, 2.5, 0.2, -190]]", std::vector<SlotN>{{-0.1, 0.1, 2.0, 0.2, 170.0}}},
      {"[[0.1, 0.1, 0.3, 0.2, null]]", std::vector<SlotN>{{0.1, 0.1, 0.3, 0.2, 0.0}}},
      {Record::parse("[[0.5, 0.5, 0.2, 0.2]]"), std::vector<SlotN>{{0.5, 0.5, 0.2, 0.2, 0.0}}},
      {"[[0.1, 0.1, 0.01, 0.2], [0.5, 0.5, 0.2, 0.2]]", std::vector<SlotN>{{0.5, 0.5, 0.2, 0.2, 0.0}}},
      {"[[0.1, 0.1, 0.01, 0.2]]", std::nullopt},
      {"not json", std::nullopt},
      {"[[0.1, 0.1, 0.3, 0.2], [0.1, 0.2, 0.3]]", std::nullopt},
      {R"([{"y": 0.1, "w": 0.3, "h": 0.2}])", std::nullopt},
      {R"([[0.1, "abc", 0.3, 0.2]])", std::nullopt},
      {R"([[0.1, "nan", 0.3, 0.2]])", std::nullopt},
      {R"([[0.1, 1e300, 0.3, 0.2]])", std::nullopt},
      {std::string(5000, '[') + std::string(5000, ']'), std::nullopt},
      {"", std::nullopt},
      {"[]", std::nullopt},
      {"{}", std::nullopt},
      {Record(), std::nullopt},
  };
  for (const auto& tc : cases) {
    auto got = slots_from_json(tc.raw);
    // ASSERT, because the lines below dereference both optionals. The dump is cut short as the
    // nested-bracket case is 10000 characters long.
    ASSERT_EQ(got.has_value(), tc.want.has_value()) << tc.raw.dump().substr(0, 80);
    if (!got) continue;
    ASSERT_EQ(got->size(), tc.want->size());
    // Clipping leaves rounding errors (1.0 - 0.9 is not exactly 0.1), hence a tolerance instead of
    // equality.
    for (std::size_t i = 0; i < got->size(); ++i)
      for (int k = 0; k < 5; ++k) EXPECT_NEAR((*got)[i][k], (*tc.want)[i][k], 1e-9) << tc.raw.dump();
  }
}

// On a kiosk whose locale writes "0,5", numbers written as text in the slots
// JSON are still read with a decimal point, and only so.
TEST(TemplateAnalysis, SlotsJsonUnderADecimalCommaLocale) {
  test::DecimalCommaLocale locale;
  ASSERT_TRUE(locale.ok()) << locale.why();
  auto got = slots_from_json(R"([["0.1", " 0.25 ", "3e-1", "0.2", "-10.5"], {"x": "+0.5", "y": 0.5, "w": "0.25", "h": "0.25"}])");
  ASSERT_TRUE(got);
  ASSERT_EQ(got->size(), 2u);
  const SlotN want[] = {{0.1, 0.25, 0.3, 0.2, -10.5}, {0.5, 0.5, 0.25, 0.25, 0.0}};
  for (std::size_t i = 0; i < 2; ++i)
    for (int k = 0; k < 5; ++k) EXPECT_NEAR((*got)[i][k], want[i][k], 1e-12);
  // Reading the comma as a decimal point, or stopping at it and taking 0, would both be wrong; the
  // list must be refused.
  EXPECT_FALSE(slots_from_json(R"([["0,1", "0,1", "0,3", "0,2"]])"));
}

// Each window costs a fit (and a rotation when tilted) on every preview, and
// its count is the number of photos the customer must take.
TEST(TemplateAnalysis, MoreWindowsThanOnePrintHoldsAreRefused) {
  auto windows = [](int n, double deg) {
    Record list = Record::array();
    // Ten windows to a row, 0.05 apart and 0.04 wide, so they never overlap. Number 199 starts at
    // 0.45, 0.95 and ends at 0.99 down the page, so even 200 windows fit and only their count can
    // refuse them.
    for (int i = 0; i < n; ++i) list.push_back({0.05 * (i % 10), 0.05 * (i / 10), 0.04, 0.04, deg});
    return list;
  };
  testing::internal::CaptureStdout();
  EXPECT_EQ(slots_from_json(windows(MAX_PHOTO_WINDOWS, 0))->size(), static_cast<std::size_t>(MAX_PHOTO_WINDOWS));
  EXPECT_FALSE(slots_from_json(windows(MAX_PHOTO_WINDOWS + 1, 0)));
  EXPECT_FALSE(slots_from_json(windows(200, 15).dump()));
  EXPECT_FALSE(slots_from_json(windows(200, 15).dump()));   // logged once
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[template] slots [[0.0,0.0,0.04,0.04,0.0]"), std::string::npos) << out;
  EXPECT_NE(out.find("ditolak: 200 jendela foto, paling banyak 12"), std::string::npos) << out;
  // Searches again from one character past the first match; finding nothing proves that the second
  // identical call logged no new line.
  EXPECT_EQ(out.find("200 jendela", out.find("200 jendela") + 1), std::string::npos) << out;

  test::TempAppDir dir;
  std::vector<cv::Rect> holes;
  // Four rows of four; the last hole ends at 400, 590, inside the 420 x 640 picture. Cutting the
  // list to 12 later removes the bottom row.
  for (int i = 0; i < 16; ++i) holes.push_back({20 + (i % 4) * 100, 20 + (i / 4) * 150, 80, 120});
  write_frame_png(dir.file("many.png"), {420, 640}, holes);
  holes.resize(12);
  write_frame_png(dir.file("twelve.png"), {420, 640}, holes);
  EXPECT_EQ(detect_template_slots(dir.file("twelve.png"))->size(), 12u);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(detect_template_slots(dir.file("many.png")));
  EXPECT_FALSE(template_shots(dir.file("many.png")));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("[template] many.png ditolak: 16 jendela foto"), std::string::npos);
}

TEST(TemplateAnalysis, TransparentHolesInReadingOrder) {
  test::TempAppDir dir;
  clear_slot_cache();
  // Two columns; the right window sits a little higher but in the same sixth.
  auto p = dir.file("two_columns.png");
  // The right-hand hole is listed first on purpose. A sixth of the height is 300 pixels, so tops
  // at 80 and 100 count as one row and the left window (x 60) must come before the right one (x
  // 660).
  write_frame_png(p, {1200, 1800}, {{660, 80, 480, 540}, {60, 100, 480, 520}, {60, 1000, 480, 700}, {660, 1000, 480, 700}});
  auto slots = detect_template_slots(p);
  ASSERT_TRUE(slots);
  ASSERT_EQ(slots->size(), 4u);
  expect_slot((*slots)[0], 0.05, 100.0 / 1800, 0.4, 520.0 / 1800);
  expect_slot((*slots)[1], 0.55, 80.0 / 1800, 0.4, 540.0 / 1800);
  expect_slot((*slots)[2], 0.05, 1000.0 / 1800, 0.4, 0.39);
  expect_slot((*slots)[3], 0.55, 1000.0 / 1800, 0.4, 0.39);
  EXPECT_EQ(template_shots(p), 4);
  EXPECT_FALSE(template_shots("", "[[0.1,0.1,0.3,0.3]]"));
  EXPECT_EQ(template_shots(p, "[[0.1,0.1,0.3,0.3]]"), 1);   // the server's windows come first
}

TEST(TemplateAnalysis, SurroundsAndHugeWindowsAreNotWindows) {
  test::TempAppDir dir;
  clear_slot_cache();
  auto surround = dir.file("surround.png");
  cv::Mat img(1800, 1200, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  // Leaves a transparent band 100 pixels wide that touches all four edges of the picture.
  img(cv::Rect(100, 100, 1000, 1600)).setTo(cv::Scalar(50, 50, 50, 255));
  cv::imwrite(surround.string(), img);
  EXPECT_FALSE(detect_template_slots(surround));

  auto huge = dir.file("huge.png");
  // The hole covers 1080 x 1500 of 1200 x 1800 pixels, three quarters of the template.
  write_frame_png(huge, {1200, 1800}, {{60, 60, 1080, 1500}});
  EXPECT_FALSE(detect_template_slots(huge));
}

TEST(TemplateAnalysis, OpaqueTemplateWithSamplePhotos) {
  test::TempAppDir dir;
  clear_slot_cache();
  cv::Mat img(1800, 600, CV_8UC3, cv::Scalar(245, 240, 250));
  // A fixed seed gives the same noise on every run.
  cv::RNG rng(5);
  const cv::Rect windows[] = {{36, 72, 528, 486}, {36, 621, 528, 486}, {36, 1170, 528, 486}};
  for (const auto& r : windows) {
    cv::Mat photo(r.size(), CV_8UC3);
    // Values stay below 120, far from the background's 240 and up, so the windows still stand out
    // after JPEG compression.
    rng.fill(photo, cv::RNG::UNIFORM, 0, 120);
    // The size and type match the target, so copyTo fills the view and thereby img; otherwise it
    // would allocate a separate picture.
    photo.copyTo(img(r));
  }
  auto p = dir.file("opaque.jpg");
  cv::imwrite(p.string(), img);
  EXPECT_FALSE(detect_template_slots(p));   // no alpha
  auto slots = detect_opaque_slots(p);
  ASSERT_TRUE(slots);
  ASSERT_EQ(slots->size(), 3u);
  for (int i = 0; i < 3; ++i)
    expect_slot((*slots)[i], 36.0 / 600, windows[i].y / 1800.0, 528.0 / 600, 486.0 / 1800, 0.02);
  // With no slots JSON and no transparent holes, the count comes from the opaque windows.
  EXPECT_EQ(template_shots(p), 3);
}

TEST(TemplateAnalysis, ChangedFileIsAnalysedAgain) {
  test::TempAppDir dir;
  clear_slot_cache();
  auto p = dir.file("t.png");
  write_frame_png(p, {600, 900}, {{30, 30, 240, 300}});
  // This first analysis gives the cache a chance to hold one window, so the two expected below
  // prove the file was read again.
  ASSERT_EQ(detect_template_slots(p)->size(), 1u);
  const auto first_written = std::filesystem::last_write_time(p);
  write_frame_png(p, {600, 900}, {{30, 30, 240, 300}, {330, 30, 240, 300}});
  std::filesystem::last_write_time(p, first_written + std::chrono::seconds(2));   // a later time, whatever the clock's grain
  ASSERT_EQ(detect_template_slots(p)->size(), 2u);
}

TEST(TemplateAnalysis, FilesThatAreNotImagesGiveNothing) {
  test::TempAppDir dir;
  clear_slot_cache();
  write_frame_png(dir.file("good.png"), {300, 300}, {{30, 30, 100, 100}});
  std::string good = dir.read("good.png");
  // A PNG header that claims 20000 x 20000 pixels.
  std::string bomb = good.substr(0, 33);
  // 20000 is 0x4e20, high byte first as PNG stores it. Width and height start at byte 16, after
  // the 8-byte signature and the chunk's 4-byte length and 4-byte type.
  const unsigned char dims[8] = {0, 0, 0x4e, 0x20, 0, 0, 0x4e, 0x20};
  bomb.replace(16, 8, reinterpret_cast<const char*>(dims), 8);
  const std::pair<const char*, std::string> files[] = {
      {"empty.png", ""},
      {"text.png", "hello, not a picture"},
      {"truncated.png", good.substr(0, good.size() / 2)},
      {"bomb.png", bomb + good.substr(33)},
  };
  for (const auto& [name, bytes] : files) {
    dir.write(name, bytes);
    EXPECT_FALSE(detect_template_slots(dir.file(name))) << name;
    EXPECT_FALSE(detect_opaque_slots(dir.file(name))) << name;
    EXPECT_FALSE(template_shots(dir.file(name))) << name;
  }
  EXPECT_FALSE(template_canvas_size(dir.file("bomb.png")));
  EXPECT_FALSE(detect_template_slots(dir.file("missing.png")));
}

}  // namespace
}  // namespace tavelune::imaging

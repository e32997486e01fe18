#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "core_logic/image_processor/filter_ops.hpp"
#include "core_logic/image_processor/filters.hpp"
#include "core_logic/image_processor/luma_sum.hpp"
#include "core_logic/image_processor/pixel_program.hpp"
#include "support/decimal_comma_locale.hpp"

namespace tavelune::imaging {
namespace {

cv::Mat random_photo(int w = 64, int h = 48) {
  cv::Mat img(h, w, CV_8UC3);
  cv::RNG rng(1234);
  rng.fill(img, cv::RNG::UNIFORM, 0, 256);
  return img;
}

bool same(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

cv::Mat grey_row(const std::vector<int>& values) {
  cv::Mat img(1, static_cast<int>(values.size()), CV_8UC3);
  for (std::size_t i = 0; i < values.size(); ++i) img.at<cv::Vec3b>(0, i) = cv::Vec3b(values[i], values[i], values[i]);
  return img;
}

TEST(Filters, StrengthAndNamesThatChangeNothing) {
  const cv::Mat base = random_photo();
  const cv::Mat untouched = base.clone();
  for (const auto& name : FILTER_NAMES()) {
    EXPECT_TRUE(same(apply_filter(base, name, 0), base)) << name;
    EXPECT_TRUE(same(apply_filter(base, name, -5), base)) << name;
    EXPECT_TRUE(same(apply_filter(base, name, 150), apply_filter(base, name, 100))) << name;
  }
  EXPECT_TRUE(same(apply_filter(base, "None"), base));
  EXPECT_TRUE(same(apply_filter(base, "Nope"), base));
  EXPECT_TRUE(same(apply_filter(base, "sepia"), base));   // names are case-sensitive
  EXPECT_TRUE(same(apply_filter(base, "  Sepia "), apply_filter(base, "Sepia")));
  EXPECT_TRUE(same(base, untouched));   // the input is never changed
}

TEST(Filters, HalfStrengthIsTheTruncatedMidpoint) {
  const cv::Mat base = random_photo();
  const cv::Mat full = apply_filter(base, "Vivid", 100);
  const cv::Mat half = apply_filter(base, "Vivid", 50);
  ASSERT_FALSE(same(full, base));
  for (int y = 0; y < base.rows; ++y)
    for (int x = 0; x < base.cols; ++x)
      for (int c = 0; c < 3; ++c) {
        int a = base.at<cv::Vec3b>(y, x)[c], b = full.at<cv::Vec3b>(y, x)[c];
        ASSERT_EQ(half.at<cv::Vec3b>(y, x)[c], static_cast<int>(a + 0.5 * (b - a))) << x << "," << y;
      }
}

TEST(Filters, AnyInputComesBackAsRgb) {
  cv::Mat grey(8, 8, CV_8UC1, cv::Scalar(90));
  cv::Mat rgba(8, 8, CV_8UC4, cv::Scalar(10, 20, 30, 0));
  for (const auto& name : {"None", "Warm", "Dreamy"}) {
    EXPECT_EQ(apply_filter(grey, name).type(), CV_8UC3) << name;
    EXPECT_EQ(apply_filter(rgba, name).type(), CV_8UC3) << name;
  }
  EXPECT_EQ(apply_filter(rgba, "None").at<cv::Vec3b>(0, 0), cv::Vec3b(10, 20, 30));
}

TEST(Filters, LookupTablesOfFadeAndSepia) {
  const cv::Mat lifted = _angkat_hitam(grey_row({0, 128, 255}), 0.1);
  EXPECT_EQ(lifted.at<cv::Vec3b>(0, 0), cv::Vec3b(26, 26, 26));
  EXPECT_EQ(lifted.at<cv::Vec3b>(0, 1), cv::Vec3b(140, 140, 140));
  EXPECT_EQ(lifted.at<cv::Vec3b>(0, 2), cv::Vec3b(255, 255, 255));
  EXPECT_EQ(_angkat_hitam(grey_row({0}), 0.06).at<cv::Vec3b>(0, 0)[0], 15);
  EXPECT_EQ(_angkat_hitam(grey_row({0}), 0.07).at<cv::Vec3b>(0, 0)[0], 18);

  const cv::Mat sepia = apply_filter(grey_row({0, 64, 127, 200, 255}), "Sepia");
  const cv::Vec3b want[] = {{40, 26, 12}, {100, 73, 46}, {160, 120, 80}, {214, 188, 156}, {255, 240, 214}};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(sepia.at<cv::Vec3b>(0, i), want[i]) << i;
}

TEST(Filters, GreyFiltersGiveGreyAndFlatChannelsSurviveAutocontrast) {
  const cv::Mat base = random_photo();
  for (const auto& name : {"B&W", "Noir"}) {
    cv::Mat out = apply_filter(base, name);
    std::vector<cv::Mat> ch;
    cv::split(out, ch);
    EXPECT_EQ(cv::norm(ch[0], ch[1], cv::NORM_INF), 0) << name;
    EXPECT_EQ(cv::norm(ch[1], ch[2], cv::NORM_INF), 0) << name;
  }
  cv::Mat flat(10, 10, CV_8UC3, cv::Scalar(30, 140, 220));
  EXPECT_TRUE(same(ops::autocontrast(flat, 1), flat));
  EXPECT_TRUE(same(ops::autocontrast(flat, 3), flat));
}

TEST(Filters, PrimitivesFollowTheirFormulas) {
  cv::Mat px = grey_row({100});
  px.at<cv::Vec3b>(0, 0) = cv::Vec3b(200, 100, 50);
  // Luma rounded: 0.299*200 + 0.587*100 + 0.114*50 = 124.2 -> 124.
  EXPECT_EQ(ops::luma(px).at<uchar>(0, 0), 124);
  // Colour(1.6) extrapolates and clips: 124 + 1.6*(200-124) = 245.6 -> 245.
  EXPECT_EQ(ops::colour(px, 1.6f).at<cv::Vec3b>(0, 0), cv::Vec3b(245, 85, 5));
  EXPECT_EQ(ops::colour(px, 3.0f).at<cv::Vec3b>(0, 0)[2], 0);
  // Sharpness keeps the one-pixel border and treats the inside by the 13-weight kernel.
  const cv::Mat base = random_photo(16, 12);
  const cv::Mat sharp = ops::sharpness(base, 1.8f);
  for (int x = 0; x < base.cols; ++x) {
    EXPECT_EQ(sharp.at<cv::Vec3b>(0, x), base.at<cv::Vec3b>(0, x));
    EXPECT_EQ(sharp.at<cv::Vec3b>(base.rows - 1, x), base.at<cv::Vec3b>(base.rows - 1, x));
  }
  cv::Mat spot(3, 3, CV_8UC3, cv::Scalar(0, 0, 0));
  spot.at<cv::Vec3b>(1, 1) = cv::Vec3b(130, 130, 130);
  // smoothed centre = round(5*130/13) = 50; Blend(50, 130, 2) = 210.
  EXPECT_EQ(ops::sharpness(spot, 2.0f).at<cv::Vec3b>(1, 1)[0], 210);
}

TEST(Filters, RecordsFromTheServer) {
  const cv::Mat base = random_photo();
  EXPECT_TRUE(same(apply_filter(base, Record{{"preset", "SEPIA"}}), apply_filter(base, "Sepia")));
  EXPECT_TRUE(same(apply_filter(base, Record{{"preset", "unknown"}}), base));
  EXPECT_TRUE(same(apply_filter(base, Record{{"name", "Sepia"}}), base));
  EXPECT_TRUE(same(apply_filter(base, Record("Fade"), 60), apply_filter(base, "Fade", 60)));

  Record near_neutral{{"preset", "custom"}, {"brightness", 1.005}, {"contrast", 1}, {"saturation", 1}, {"warmth", 0}};
  EXPECT_TRUE(same(apply_filter(base, near_neutral), base));
  Record warm{{"preset", "custom"}, {"warmth", 2}};
  EXPECT_TRUE(same(apply_filter(base, warm), _tint(base, {240, 180, 110}, 0.35)));
  Record cool_text{{"preset", "Custom"}, {"warmth", "-1"}};
  EXPECT_TRUE(same(apply_filter(base, cool_text), _tint(base, {120, 170, 230}, 0.3)));
  Record custom{{"preset", "custom"}, {"brightness", 1.2}, {"contrast", 0.8}, {"saturation", 1.5}};
  EXPECT_TRUE(same(apply_filter(base, custom, 100),
                   ops::colour(ops::contrast(ops::brightness(base, 1.2f), 0.8f), 1.5f)));
  for (const Record& bad : {Record("bright"), Record::array(), Record(nullptr), Record("1.2.3")}) {
    Record r{{"preset", "custom"}, {"contrast", bad}};
    EXPECT_THROW(apply_filter(base, r), std::invalid_argument) << bad.dump();
  }
}

// Custom values sent as text read the same under a decimal-comma locale.
TEST(Filters, RecordValuesAsTextUnderADecimalCommaLocale) {
  test::DecimalCommaLocale locale;
  ASSERT_TRUE(locale.ok()) << locale.why();
  const cv::Mat base = random_photo();
  Record text{{"preset", "custom"}, {"brightness", "1.2"}, {"contrast", " 0.8"}, {"saturation", "1.5e0"}, {"warmth", "-0.5"}};
  Record numbers{{"preset", "custom"}, {"brightness", 1.2}, {"contrast", 0.8}, {"saturation", 1.5}, {"warmth", -0.5}};
  EXPECT_TRUE(same(apply_filter(base, text, 70), apply_filter(base, numbers, 70)));
  EXPECT_THROW(apply_filter(base, Record{{"preset", "custom"}, {"contrast", "0,8"}}), std::invalid_argument);
}

}  // namespace
}  // namespace tavelune::imaging

namespace tavelune::imaging {
namespace {

// The recipes written as plain chains of the primitive operations; the
// filters run fused and must give the very same pixels.
cv::Mat reference_recipe(const cv::Mat& base, const std::string& name) {
  using namespace ops;
  if (name == "Enhanced") return sharpness(colour(autocontrast(base, 1), 1.15f), 1.3f);
  if (name == "Sepia") return gradient_map(luma(base), {40, 26, 12}, {160, 120, 80}, {255, 240, 214});
  if (name == "B&W") return grey_to_rgb(autocontrast(luma(base), 1));
  if (name == "Cool") return colour(_tint(base, {120, 170, 230}, 0.12), 0.9f);
  if (name == "Warm") return brightness(_tint(base, {240, 180, 110}, 0.12), 1.03f);
  if (name == "Vivid") return contrast(colour(base, 1.6f), 1.15f);
  if (name == "Film")
    return contrast(colour(_dua_nada(_angkat_hitam(base, 0.06), {46, 68, 56}, {250, 236, 208}, 0.14), 0.95f), 1.1f);
  if (name == "Retro") return colour(contrast(_angkat_hitam(_tint(base, {238, 176, 118}, 0.11), 0.07), 0.95f), 1.15f);
  if (name == "Noir") return contrast(grey_to_rgb(autocontrast(luma(base), 3)), 1.35f);
  if (name == "Fade") return brightness(contrast(colour(_angkat_hitam(base, 0.1), 0.85f), 0.94f), 1.04f);
  if (name == "Dreamy") {
    const int sigma = std::max(2, std::min(base.cols, base.rows) / 110);
    return colour(brightness(blend(base, gaussian_blur(base, sigma), 0.3f), 1.06f), 1.1f);
  }
  if (name == "Sunset") return contrast(colour(_dua_nada(base, {120, 58, 92}, {255, 196, 128}, 0.2), 1.2f), 1.08f);
  if (name == "Mint") return colour(brightness(_tint(base, {150, 226, 205}, 0.1), 1.05f), 1.05f);
  if (name == "Candy") return brightness(colour(_tint(base, {255, 168, 200}, 0.11), 1.3f), 1.04f);
  if (name == "Cyber") return colour(contrast(_dua_nada(base, {18, 92, 116}, {238, 96, 190}, 0.22), 1.15f), 1.12f);
  if (name == "Clarity") return contrast(sharpness(autocontrast(base, 1), 1.8f), 1.12f);
  if (name == "Pastel") return _tint(brightness(colour(base, 0.82f), 1.09f), {255, 246, 238}, 0.08);
  return base;
}

// Both vector paths of the row luma sum against the plain formula: every
// colour there is, sixteen pixels (one vector step) at a time, and every
// width up to past two steps (the scalar tails).
TEST(Filters, RowLumaSumIsExact) {
  auto luma = [](const uchar* p) { return (299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000; };
  std::vector<uchar> all(std::size_t{3} << 24);
  for (std::size_t c = 0; c < (std::size_t{1} << 24); ++c)
    all[3 * c] = static_cast<uchar>(c >> 16), all[3 * c + 1] = static_cast<uchar>(c >> 8), all[3 * c + 2] = static_cast<uchar>(c);
  int wrong = 0, wrong_portable = 0;
  for (std::size_t block = 0; block < (std::size_t{1} << 20); ++block) {
    const uchar* p = all.data() + 48 * block;
    long long expected = 0;
    for (int x = 0; x < 16; ++x) expected += luma(p + 3 * x);
    wrong += ops::luma_sum_row(p, 16) != expected;
    wrong_portable += ops::luma_sum_row_portable(p, 16) != expected;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(wrong_portable, 0);
  for (int cols = 0; cols <= 40; ++cols) {
    const uchar* p = all.data() + 3 * 123457;
    long long expected = 0;
    for (int x = 0; x < cols; ++x) expected += luma(p + 3 * x);
    EXPECT_EQ(ops::luma_sum_row(p, cols), expected) << cols;
    EXPECT_EQ(ops::luma_sum_row_portable(p, cols), expected) << cols;
  }
}

// Noise with photo-like gradients.
cv::Mat smooth_photo(cv::Size size) {
  cv::Mat photo(size, CV_8UC3);
  cv::RNG(99).fill(photo, cv::RNG::UNIFORM, 0, 256);
  cv::GaussianBlur(photo, photo, cv::Size(0, 0), 2);
  return photo;
}

// Switches the wide vector path on or off for one test, and back on after it.
struct WidePath {
  explicit WidePath(bool on) { ops::allow_wide_pixels(on); }
  ~WidePath() { ops::allow_wide_pixels(true); }
};

// At a preview sample's size and at a camera frame's, where the steps that
// depend on the size (Dreamy's blur) are no longer clamped, and at a width
// that leaves part of a vector at the end of each row; on the wide path (where
// the processor has it) and on the plain one.
TEST(Filters, FusedRecipesEqualTheirChains) {
  for (const bool wide : {true, false}) {
    const WidePath path(wide);
    for (const cv::Size size : {cv::Size(160, 120), cv::Size(97, 13), cv::Size(1280, 720)}) {
      const cv::Mat photo = smooth_photo(size);
      for (const auto& name : FILTER_NAMES()) {
        const cv::Mat want = reference_recipe(photo, name);
        const cv::Mat got = apply_filter(photo, name, 100);
        ASSERT_EQ(got.size(), want.size()) << name;
        EXPECT_EQ(cv::norm(got, want, cv::NORM_INF), 0) << name << " at " << size << (wide ? " wide" : " plain");
      }
      const cv::Mat half = apply_filter(photo, "Cyber", 37);
      EXPECT_EQ(cv::norm(half, ops::blend(photo, reference_recipe(photo, "Cyber"), 0.37f), cv::NORM_INF), 0) << size;
    }
  }
}

// The wide steps against the plain operations on every 24-bit colour (the
// luma, the blends' float steps, the lookups by luma), in rows of 4096.
TEST(Filters, WideStepsMatchThePlainOperationsForEveryColour) {
  if (!ops::wide_pixels()) GTEST_SKIP() << "no wide vector units";
  cv::Mat all(4096, 4096, CV_8UC3);
  for (int c = 0; c < (1 << 24); ++c) all.at<cv::Vec3b>(c >> 12, c & 4095) = cv::Vec3b(c >> 16, (c >> 8) & 255, c & 255);
  cv::Mat flipped;
  cv::flip(all, flipped, -1);
  using ops::Step;
  auto run = [&](Step step) {
    cv::Mat out;
    ops::run_steps(all, out, std::span<const Step>(&step, 1));
    return out;
  };
  const ops::Luts tone = ops::split_tone_luts({18, 92, 116}, {238, 96, 190});
  for (const float f : {0.82f, 1.15f, 1.6f})
    EXPECT_EQ(cv::norm(run({.kind = Step::Kind::Colour, .alpha = f}), ops::colour(all, f), cv::NORM_INF), 0) << f;
  EXPECT_EQ(cv::norm(run({.kind = Step::Kind::SplitTone, .luts = tone, .alpha = 0.22f}),
                     _dua_nada(all, {18, 92, 116}, {238, 96, 190}, 0.22), cv::NORM_INF),
            0);
  EXPECT_EQ(cv::norm(run({.kind = Step::Kind::Mix, .alpha = 0.3f, .other = &flipped}), ops::blend(all, flipped, 0.3f),
                     cv::NORM_INF),
            0);
  EXPECT_EQ(cv::norm(ops::luma_plane(all), ops::luma(all), cv::NORM_INF), 0);
  EXPECT_EQ(ops::luma_sum_of_steps(all, {}), cv::sum(ops::luma(all))[0]);
}

// The split tone of Film, Sunset and Cyber written out from its formula: the
// colour map shadow + (highlight − shadow)·L/255 rounded, L the rounded luma,
// then Blend(pixel, map, s) truncated, in single precision like every blend of
// the filters. Each channel runs through every level 0..255 while the other
// two take levels from dark to bright; the width leaves a partial vector at
// the end of each row. Film's lifted blacks come first, fused into the pass.
TEST(Filters, SplitToneFollowsItsFormulaAtEveryLevel) {
  struct Tone {
    const char* name;
    Rgb shadow, highlight;
    float strength;
    double lift;
  };
  const Tone tones[] = {{"Film", {46, 68, 56}, {250, 236, 208}, 0.14f, 0.06},
                        {"Sunset", {120, 58, 92}, {255, 196, 128}, 0.2f, 0},
                        {"Cyber", {18, 92, 116}, {238, 96, 190}, 0.22f, 0}};
  const int others[] = {0, 1, 37, 128, 200, 254, 255};
  std::vector<cv::Vec3b> pixels;
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 256; ++v)
      for (int a : others)
        for (int b : others) {
          cv::Vec3b p;
          p[c] = v, p[(c + 1) % 3] = a, p[(c + 2) % 3] = b;
          pixels.push_back(p);
        }
  const cv::Mat levels = cv::Mat(pixels, true).reshape(3, static_cast<int>(pixels.size() / 98));
  ASSERT_EQ(levels.total(), pixels.size());

  for (const auto& tone : tones) {
    const ops::Lut lift = ops::lift_lut(tone.lift);
    const ops::Luts pre{lift, lift, lift};
    const uchar sh[3] = {tone.shadow.r, tone.shadow.g, tone.shadow.b};
    const uchar hi[3] = {tone.highlight.r, tone.highlight.g, tone.highlight.b};
    cv::Mat want(levels.size(), CV_8UC3);
    for (int i = 0; i < static_cast<int>(levels.total()); ++i) {
      const cv::Vec3b in = levels.at<cv::Vec3b>(i);
      const int p[3] = {lift[in[0]], lift[in[1]], lift[in[2]]};
      const int l = (299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000;
      for (int c = 0; c < 3; ++c) {
        const int map = static_cast<int>(std::lround(sh[c] + (hi[c] - sh[c]) * l / 255.0));
        const float v = static_cast<float>(p[c]) + tone.strength * static_cast<float>(map - p[c]);
        want.at<cv::Vec3b>(i)[c] = static_cast<uchar>(std::clamp(v, 0.0f, 255.0f));
      }
    }
    const ops::Luts* lifted = tone.lift > 0 ? &pre : nullptr;
    EXPECT_EQ(cv::norm(ops::split_tone_fused(levels, lifted, tone.shadow, tone.highlight, tone.strength), want,
                       cv::NORM_INF),
              0)
        << tone.name << " plain";
    if (!ops::wide_pixels()) continue;
    // The wide forms of the chains the recipes run (a colour step of 1 keeps the
    // pixel, so the chain's result is the split tone itself).
    using ops::Step;
    const Step lookup{.kind = Step::Kind::Lookup, .luts = pre};
    const Step split{.kind = Step::Kind::SplitTone, .luts = ops::split_tone_luts(tone.shadow, tone.highlight),
                     .alpha = tone.strength};
    const Step keep{.kind = Step::Kind::Colour, .alpha = 1.0f};
    const auto chains = tone.lift > 0 ? std::vector<std::vector<Step>>{{lookup, split}, {lookup, split, keep}}
                                      : std::vector<std::vector<Step>>{{split}, {split, keep}};
    for (const auto& chain : chains) {
      cv::Mat got;
      ops::run_steps(levels, got, chain);
      EXPECT_EQ(cv::norm(got, want, cv::NORM_INF), 0) << tone.name << " wide, " << chain.size() << " steps";
    }
  }
}

// Dreamy's blur strength: σ = max(2, ⌊short side / 110⌋) pixels of a plain
// Gaussian blur (edges repeated), written out per size.
TEST(Filters, DreamyBlurGrowsWithThePhoto) {
  const std::pair<cv::Size, double> cases[] = {
      {{160, 120}, 2}, {{330, 250}, 2}, {{1280, 720}, 6}, {{720, 1280}, 6}, {{1920, 1080}, 9}};
  for (const auto& [size, sigma] : cases) {
    const cv::Mat photo = smooth_photo(size);
    cv::Mat blurred;
    cv::GaussianBlur(photo, blurred, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
    const cv::Mat want = ops::colour(ops::brightness(ops::blend(photo, blurred, 0.3f), 1.06f), 1.1f);
    EXPECT_EQ(cv::norm(apply_filter(photo, "Dreamy"), want, cv::NORM_INF), 0) << size;
  }
}

}  // namespace
}  // namespace tavelune::imaging

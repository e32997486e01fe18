/*
 * Checks the calculations that come before a print, calling them directly with literal values:
 * matching studio sizes to driver papers, testing a size against printer limits, turning device
 * pixels into margins and image placement, and vetting reprint file names and copy counts. No
 * backend or journal is set up and the tests share no state, so their order does not matter.
 * Expected texts are compared whole, so a changed wording fails here just as a changed number
 * does.
 */
#include <gtest/gtest.h>

#include "core_logic/printer/paper.hpp"
#include "core_logic/printer/print_geometry.hpp"
#include "core_logic/printer/reprint_job.hpp"

#include <opencv2/core.hpp>

namespace tavelune::printer {
namespace {

TEST(PaperOptions, StudioSizesMatchDriverPapers) {
  // The driver lists its 4x6 paper sideways, 152 x 102, yet it must match 4R at 102 x 152 and lend
  // it code 1234: matching ignores orientation.
  const std::vector<DriverPaper> papers{{9, "A4", 210, 297}, {1234, "4x6in", 152.0, 102.0}, {77, "Mystery", 0, 0}};
  auto options = paper_options(papers, {88.9, 127.0, 215.9, 355.6});
  ASSERT_EQ(options.size(), 8u + 2u);   // the 4x6 driver paper is not listed again
  const auto four_r = *find_option(options, "foto:4R");
  EXPECT_EQ(four_r.label, "4R - 102x152 mm");
  EXPECT_EQ(four_r.kode, 1234);
  EXPECT_EQ(four_r.asal, "driver");
  EXPECT_EQ(four_r.ket, "4x6in");
  const auto strip = *find_option(options, "foto:Strip 2x6 in");
  EXPECT_EQ(strip.label, "Strip 2x6 in - 51x152 mm");
  EXPECT_EQ(strip.kode, 0);
  EXPECT_EQ(strip.asal, "kustom");
  // A size that does not fit stays in the list, marked unusable with its reason; here 51 mm is
  // under the 88.9 mm minimum.
  EXPECT_FALSE(strip.bisa);
  EXPECT_EQ(strip.alasan, "lebih kecil dari batas printer (89x127 mm)");
  EXPECT_EQ(find_option(options, "driver:9")->label, "A4 - 210x297 mm");
  // With a reported size of 0 x 0 the label is the bare name, without dimensions.
  EXPECT_EQ(find_option(options, "driver:77")->label, "Mystery");
  EXPECT_EQ(find_option(options, "driver:77")->ket, "ukuran bawaan driver");
  EXPECT_FALSE(find_option(options, "driver:1234"));
  EXPECT_FALSE(find_option(options, ""));
}

TEST(PaperOptions, FitTestTolerance) {
  const PaperLimits limits{88.9, 127.0, 215.9, 355.6};
  EXPECT_EQ(fit_reason(88.5, 127.0, limits), "");                        // 0.4 mm below
  EXPECT_NE(fit_reason(88.3, 127.0, limits), "");                        // 0.6 mm below
  EXPECT_EQ(fit_reason(127.0, 88.5, limits), "");                        // either orientation
  // Turning the sheet does not help: both 254 and 304.8 exceed the 215.9 mm maximum width.
  EXPECT_EQ(fit_reason(254.0, 304.8, limits), "lebih besar dari batas printer (216x356 mm)");
  EXPECT_EQ(fit_reason(10, 10, PaperLimits{}), "");                      // no extents: fits
}

TEST(PrintGeometry, MarginsAndPlacement) {
  // The side edges (3 mm) differ from the top and bottom ones (6 mm): the
  // margin is the side edge.
  DeviceMetrics m{300, 1200, 1800, 1130, 1660, 35, 70};
  // 35 px at 300 dpi is 35 * 25.4 / 300 = 2.96 mm; the exact 3.0 expected below means the stored
  // value is rounded, not just the text.
  MarginRecord r = margin_from(m);
  EXPECT_DOUBLE_EQ(r.margin_mm, 3.0);
  EXPECT_FALSE(r.borderless);
  EXPECT_EQ(r.pesan, "Driver menyisakan tepi ~3.0 mm. Nyalakan 'Borderless/Tanpa Batas' di preferensi driver agar benar-benar penuh.");
  EXPECT_EQ(r.fisik_mm, (std::pair{101.6, 152.4}));
  // One pixel short of the full width still counts as borderless.
  DeviceMetrics full{300, 1200, 1800, 1199, 1800, 0, 0};
  EXPECT_TRUE(margin_from(full).borderless);
  EXPECT_EQ(margin_from(full).pesan, "Driver sedang borderless - tidak ada tepi putih.");
  // Borderless needs both directions: full width with printed-off top and
  // bottom edges is not.
  DeviceMetrics sides_only{300, 1200, 1800, 1200, 1700, 0, 50};
  EXPECT_FALSE(margin_from(sides_only).borderless);
  EXPECT_DOUBLE_EQ(margin_from(sides_only).margin_mm, 0.0);

  struct Case {
    DeviceMetrics m;
    const char* muat;
    bool borderless;
    int x, y, w, h;
    const char* used;
    std::string note;
  };
  const DeviceMetrics area{300, 0, 0, 2400, 3300, 0, 0};
  const DeviceMetrics sheet{300, 2480, 3508, 2400, 3400, 40, 50};
  // The image is 1200x1800. "pas" takes the smaller scale, 3300/1800, giving 2200x3300 centred at
  // x = 100; "isi" takes the larger, 2400/1200, and overflows by 150 px at top and bottom. An
  // unknown mode falls back to "pas". Borderless overrides "pas" and fills the physical 2480x3508
  // sheet: y = (3508 - 3720) / 2 - 50 = -156, the offset being subtracted because coordinates
  // start at the printable area.
  const Case cases[] = {
      {area, "pas", false, 100, 0, 2200, 3300, "pas", ""},
      {area, "isi", false, 0, -150, 2400, 3600, "isi", ""},
      {area, "weird", false, 100, 0, 2200, 3300, "pas", ""},
      {sheet, "pas", true, -40, -156, 2480, 3720, "isi", ", driver masih menyisakan 3.4 mm - nyalakan Borderless di preferensi driver"},
      {DeviceMetrics{300, 2400, 3600, 2400, 3600, 0, 0}, "pas", true, 0, 0, 2400, 3600, "isi", ""},
  };
  for (const auto& tc : cases) {
    Placement p = place_image(1200, 1800, tc.m, tc.muat, tc.borderless);
    EXPECT_EQ(cv::Rect(p.x, p.y, p.w, p.h), cv::Rect(tc.x, tc.y, tc.w, tc.h)) << tc.muat;
    EXPECT_EQ(p.muat, tc.used);
    EXPECT_EQ(p.note, tc.note);
  }
}

}  // namespace
}  // namespace tavelune::printer

namespace tavelune::printer {
namespace {

TEST(ReprintJob, PlainFileNames) {
  for (const char* ok : {"S-1.jpg", "....jpg", "..x.jpg", "a..b.jpg", ".hidden.jpg", "foto lama.jpg"})
    EXPECT_TRUE(plain_file_name(ok)) << ok;
  // The explicit length 7 keeps the embedded NUL in the last name; without it the string would end
  // at "a".
  for (const std::string& bad : std::vector<std::string>{"", ".", "..", "../config.json", "/etc/passwd", "sub/x.jpg",
                                                        "a\\b.jpg", std::string("a\0b.jpg", 7)})
    EXPECT_FALSE(plain_file_name(bad)) << bad;
}

// A million copies is not silently a hundred: the cut is said, and a paper
// stock the server reports is a cap of its own.
TEST(ReprintJob, CopiesWithinTheCapAndTheStock) {
  struct Case {
    long long requested, stock;
    int copies;
    std::string note;
  };
  // A stock of 0 sets no cap, and requests below 1 become one copy without a note. When both caps
  // apply the smaller one wins and is named in the note: 500 requested with 400 in stock gives
  // 100, by the reprint cap.
  const Case cases[] = {
      {3, 0, 3, ""},
      {0, 0, 1, ""},
      {-5, 50, 1, ""},
      {100, 0, 100, ""},
      {1000000, 0, 100, " Dibatasi 100 dari 1000000 lembar yang diminta (batas cetak ulang 100 lembar)."},
      {30, 20, 20, " Dibatasi 20 dari 30 lembar yang diminta (stok kertas 20 lembar)."},
      {20, 20, 20, ""},
      {500, 400, 100, " Dibatasi 100 dari 500 lembar yang diminta (batas cetak ulang 100 lembar)."},
  };
  for (const auto& tc : cases) {
    ReprintCopies r = reprint_copies(tc.requested, tc.stock);
    EXPECT_EQ(r.copies, tc.copies) << tc.requested << " / " << tc.stock;
    EXPECT_EQ(r.note, tc.note) << tc.requested << " / " << tc.stock;
  }
}

}  // namespace
}  // namespace tavelune::printer

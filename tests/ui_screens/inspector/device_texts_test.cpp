/*
 * Tests the functions that turn camera and paper data into the inspector's texts, menus and print
 * requests, without widgets or devices. The camera half covers labels, the way back from a label
 * to an index, and the search, probe and test results. The paper half sends a sample list through
 * paper_menu(), whose filtered options saved_paper() then searches, and hands single options to
 * paper_note() and test_print_request(). Wording is compared exactly, and a Note carries a tone
 * along with its text.
 */
#include <gtest/gtest.h>

#include "ui_screens/inspector/camera_texts.hpp"
#include "ui_screens/inspector/paper_menu.hpp"

namespace tavelune::inspector {
namespace {

using camera::DeviceRecord;
using printer::PaperOption;

TEST(CameraTexts, DeviceLabelsCarryTheKindIcon) {
  struct Case {
    DeviceRecord device;
    std::string label;
  } cases[] = {
      {{0, "Canon EOS Webcam Utility", "dslr", false}, "0 · 🎥 Canon EOS Webcam Utility"},
      {{1, "Integrated Camera", "bawaan", true}, "1 · 💻 Integrated Camera"},
      {{2, "USB2.0 HD UVC WebCam", "usb", false}, "2 · 🔌 USB2.0 HD UVC WebCam"},
      {{3, "Kamera 3", "lain", false}, "3 · 📷 Kamera 3"},
  };
  for (const auto& c : cases) EXPECT_EQ(camera_label(c.device), c.label);
  // A label made from saved settings has no icon, since no device kind is passed; without a name
  // it falls back to the index.
  EXPECT_EQ(saved_camera_label(1, "Integrated Camera"), "1 · Integrated Camera");
  EXPECT_EQ(saved_camera_label(2, ""), "Kamera 2");
}

// The digits must form a whole word: 12 is read in full, but 3x gives 0. Text without a number
// gives 0 as well, and so does 99999999999, which does not fit an int.
TEST(CameraTexts, IndexOfALabelWithoutARecord) {
  const std::pair<std::string, int> cases[] = {
      {"Kamera 0", 0}, {"Kamera 4", 4},        {"2 · Integrated Camera", 2}, {"12 · 🔌 Cam", 12},
      {"Kamera", 0},   {"Kamera x · Cam", 0},  {"", 0},                      {"Kamera 99999999999", 0},
      {"3x · Cam", 0},
  };
  for (const auto& [label, index] : cases) EXPECT_EQ(index_from_label(label), index) << label;
}

TEST(CameraTexts, RatioNamedOrWrittenAsDecimal) {
  // Names tolerate a small deviation: 1366 / 768 = 1.7786 still counts as 16:9, whose exact value
  // is 1.7778. Portrait sizes are not turned round: 720 / 1280 gives 0.56:1.
  const std::tuple<int, int, std::string> cases[] = {
      {1280, 720, "16:9"}, {1366, 768, "16:9"}, {640, 480, "4:3"}, {1000, 700, "1.43:1"}, {720, 1280, "0.56:1"},
  };
  for (const auto& [w, h, text] : cases) EXPECT_EQ(ratio_text(w, h), text) << w << "x" << h;
  EXPECT_EQ(test_result(1280, 720), (Note{"Kamera OK — 1280×720 piksel, rasio 16:9.", Tone::success}));
  EXPECT_EQ(test_result(1000, 700).text, "Kamera OK — 1000×700 piksel, rasio 1.43:1.");
}

TEST(CameraTexts, SearchAndProbeResults) {
  EXPECT_EQ(search_result({}), (Note{"Tidak ada kamera terdeteksi.", Tone::failure}));
  EXPECT_EQ(search_result({{0, "Kamera 0", "usb", false}}), (Note{"1 kamera terdeteksi.", Tone::success}));
  // The true flag marks names paired with indexes by position. With two such cameras the order is
  // uncertain and a warning is added, yet the tone stays success.
  const Note guessed = search_result({{0, "A", "usb", true}, {1, "B", "usb", true}});
  EXPECT_EQ(guessed.text,
            "2 kamera terdeteksi. Ada lebih dari satu kamera — urutan nama dari Windows belum tentu sama dengan urutan "
            "yang dipakai OpenCV, jadi pastikan lewat tombol Uji kamera.");
  EXPECT_EQ(guessed.tone, Tone::success);

  EXPECT_EQ(probe_result({{640, 480}}),
            (Note{"1 resolusi didukung, tertinggi 640×480. Kamera ini hanya punya satu resolusi.", Tone::success}));
  EXPECT_EQ(probe_result({{640, 480}, {1280, 720}, {1920, 1080}}).text, "3 resolusi didukung, tertinggi 1920×1080.");
}

// A printer's options as the paper functions list them: studio sizes, then
// the driver's own.
std::vector<PaperOption> sample_options() {
  // Code 0 marks a size that has no driver code, such as 5R. The flag after the measurements tells
  // whether the paper fits, and the text behind it gives the reason if not.
  return {
      {"foto:Strip 2x6 in", "Strip 2x6 in - 51x152 mm", "Strip photobooth klasik", 0, 50.8, 152.4, false,
       "lebih kecil dari batas printer (89x127 mm)", "kustom"},
      {"foto:4R", "4R - 102x152 mm", "4 x 6 in - paling umum", 7, 101.6, 152.4, true, "", "driver"},
      {"foto:5R", "5R - 127x178 mm", "5 x 7 in", 0, 127, 177.8, true, "", "kustom"},
      {"driver:9", "A4 - 210x297 mm", "A4", 9, 210, 297, true, "", "driver"},
      {"driver:8", "A3 - 297x420 mm", "A3", 8, 297, 420, true, "", "driver"},
      {"driver:99", "Wide - 320x200 mm", "Wide", 99, 320, 200, true, "", "driver"},
      {"driver:100", "A3+ - 329x483 mm", "A3+", 100, 329, 483, true, "", "driver"},
  };
}

// The limit is 320 mm: A3 at 420 and A3+ at 483 go, while Wide at exactly 320 stays. The strip is
// too small for the printer but is marked, not removed.
TEST(PaperMenu, LargeDriverSizesHiddenAndUnfitMarked) {
  const PaperMenu menu = paper_menu(sample_options());
  EXPECT_EQ(menu.labels, (std::vector<std::string>{"✕ Strip 2x6 in - 51x152 mm", "4R - 102x152 mm", "5R - 127x178 mm",
                                                   "A4 - 210x297 mm", "Wide - 320x200 mm"}));
  // Labels and options run in parallel, so one index serves for both.
  EXPECT_EQ(menu.options.size(), menu.labels.size());
  EXPECT_EQ(menu.hidden, 2);
  // Only the driver's own sizes are filtered; a studio size is always offered.
  PaperOption big{"foto:Poster", "Poster", "", 0, 400, 500, true, "", "kustom"};
  EXPECT_EQ(paper_menu({big}).labels.size(), 1u);
  EXPECT_EQ(paper_menu({big}).hidden, 0);
}

// Returned indexes count within the filtered menu, so A4 is 3. Code 0 matches nothing although the
// strip and 5R carry it, and driver:8 finds nothing because A3 was hidden.
TEST(PaperMenu, SavedChoiceByKeyThenByCode) {
  const PaperMenu menu = paper_menu(sample_options());
  struct Case {
    std::string key;
    long long id;
    std::optional<std::size_t> index;
  } cases[] = {
      {"foto:5R", 0, 2},          // by key
      {"foto:4R", 9, 1},          // the key wins over the code
      {"foto:Gone", 9, 3},        // a key this printer lacks, a code it knows
      {"driver:8", 8, std::nullopt},   // hidden sizes are not chosen
      {"foto:Gone", 0, std::nullopt},
      {"", 0, std::nullopt},
      {"foto:Gone", 12345, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(saved_paper(menu, c.key, c.id), c.index) << c.key << " " << c.id;
}

TEST(PaperMenu, NoteFollowsTheChosenOption) {
  const auto options = sample_options();
  // The reason a paper does not fit comes before its source: the strip is also "kustom" but gets
  // the failure note instead of the warning. The count of hidden sizes is appended when it is
  // above zero.
  struct Case {
    const PaperOption* option;
    int hidden;
    Note note;
  } cases[] = {
      {nullptr, 0, {"Memakai ukuran bawaan driver printer.", Tone::muted}},
      {&options[0], 0, {"✕ lebih kecil dari batas printer (89x127 mm).", Tone::failure}},
      {&options[2], 0, {"Ukuran kustom — belum tentu diterima driver. Tekan Uji ukuran.", Tone::warning}},
      {&options[1], 0, {"Ukuran bawaan driver: 4 x 6 in - paling umum.", Tone::muted}},
      {&options[3], 2, {"Ukuran bawaan driver: A4. (2 ukuran di atas 320 mm disembunyikan.)", Tone::muted}},
      {nullptr, 1, {"Memakai ukuran bawaan driver printer. (1 ukuran di atas 320 mm disembunyikan.)", Tone::muted}},
  };
  for (const auto& c : cases) EXPECT_EQ(paper_note(c.option, c.hidden), c.note);
}

TEST(PaperMenu, PrinterNotes) {
  EXPECT_EQ(printer_count_note(0, std::nullopt), "0 printer terpasang. Default Windows: tidak ada.");
  EXPECT_EQ(printer_count_note(2, std::string("Tav_photo")), "2 printer terpasang. Default Windows: Tav_photo.");
  // An empty default name reads the same as none.
  EXPECT_EQ(printer_reload_note(1, std::string("")), "1 printer terbaca. Default Windows: tidak ada.");
  EXPECT_EQ(print_summary("", "(bawaan driver)", "(bawaan driver)", "standar", false),
            "Printer: default Windows  ·  Kertas: (bawaan driver)  ·  Media: (bawaan driver)  ·  Kualitas: standar  ·  "
            "Tanpa tepi: tidak");
  EXPECT_EQ(print_summary("Tav_3r", "4R - 102x152 mm", "Photo Glossy", "tinggi", true),
            "Printer: Tav_3r  ·  Kertas: 4R - 102x152 mm  ·  Media: Photo Glossy  ·  Kualitas: tinggi  ·  Tanpa tepi: ya");
}

TEST(PaperMenu, TestPrintPassesCodeOrSizeOrNeither) {
  const auto options = sample_options();
  // A driver size goes by its code, 7 for 4R. A size without a code goes by its millimetres, 127
  // by 177.8 for 5R, and no paper at all sends neither.
  struct Case {
    const PaperOption* paper;
    std::optional<long long> code;
    std::optional<std::pair<double, double>> size;
  } cases[] = {
      {nullptr, std::nullopt, std::nullopt},
      {&options[1], 7, std::nullopt},
      {&options[2], std::nullopt, std::pair{127.0, 177.8}},
  };
  for (const auto& c : cases) {
    const printer::PrintRequest r = test_print_request({"Tav_3r", c.paper, "isi", "draft", 0, true});
    EXPECT_EQ(r.paper_id, c.code);
    EXPECT_EQ(r.kertas_mm, c.size);
    EXPECT_EQ(r.printer_name, "Tav_3r");
    EXPECT_EQ(r.muat, "isi");
    EXPECT_EQ(r.kualitas, "draft");
    EXPECT_EQ(r.media, 0);
    EXPECT_TRUE(r.borderless);
  }
}

}  // namespace
}  // namespace tavelune::inspector

/*
 * Checks the default page records, the merge of stored records over them, and the lookup tables
 * for shapes, settings, choices and presets. Defaults are built per page and font; the merge lays
 * stored values over fresh defaults, so a stored record may be partial, outdated or malformed. The
 * unknown names tried here get a fallback instead of an error.
 */
#include <gtest/gtest.h>

#include "ui_screens/framework/page_config.hpp"

namespace tavelune::pages {
namespace {

TEST(PageConfig, DefaultsPerPage) {
  struct Case {
    const char* page;
    const char* shape;
    int size;
    int timer;
  };
  const Case cases[] = {
      {"ConnectPage", "rect", 100, 0},       {"TapToStartPage", "circle", 180, 0},
      {"SelectLayoutPage", "rect", 82, 60},  {"FramesPage", "rect", 100, 60},
      {"PaymentPage", "rect", 82, 180},      {"CapturePage", "rect", 100, 60},
      {"EditorPage", "rect", 100, 60},       {"PrintPage", "rect", 100, 45},
  };
  for (const auto& tc : cases) {
    Record c = default_page_config(tc.page, "Fam");
    EXPECT_EQ(c["shape"], tc.shape) << tc.page;
    EXPECT_EQ(c["size"], tc.size) << tc.page;
    EXPECT_EQ(c["color"], "#c62828");
    EXPECT_EQ(c["font"], "Fam");
    EXPECT_EQ(c["font_scale"], 1.0);
    EXPECT_EQ(c["pos"], Record::object());
    EXPECT_EQ(c["local"], false);
    // The timer stays out of the record; DEFAULT_TIMER supplies it separately.
    EXPECT_FALSE(c.contains("timer"));
    EXPECT_EQ(DEFAULT_TIMER(tc.page), tc.timer) << tc.page;
  }
  // Comparing the dumped text fixes the key order as well as the values.
  EXPECT_EQ(default_page_config("CapturePage", "F").dump(),
            R"({"shape":"rect","color":"#c62828","font":"F","font_scale":1.0,"size":100,"pos":{},"local":false,)"
            R"("countdown":3,"retake_limit":3,"retake_seconds":30,"sound":"beep"})");
  EXPECT_EQ(default_page_config("PaymentPage", "F")["pay_theme"], "kotak");
  EXPECT_EQ(default_page_config("Unknown", "F")["size"], 100);
}

TEST(PageConfig, StoredRecordsAreMergedOverFreshDefaults) {
  Record stored = {
      {"TapToStartPage", {{"color", "#2f9be0"}, {"pos", {10, 20}}, {"extra", 1}}},
      {"CapturePage", {{"countdown", 5}, {"pos", {{"cards", {1, 2}}}}}},
      {"RemovedPage", {{"color", "#000000"}}},
      {"PrintPage", "not an object"},
  };
  // RemovedPage is dropped, PrintPage's string gives way to its defaults, and the bare pair 10, 20
  // becomes the position of "button". Positions already keyed by element, such as "cards", pass
  // unchanged, and an unknown field such as "extra" survives.
  Record c = merge_stored_page_configs(&stored, "Fam");
  std::vector<std::string> keys;
  for (auto& [k, v] : c.items()) keys.push_back(k);
  EXPECT_EQ(keys, std::vector<std::string>(ALL_PAGES.begin(), ALL_PAGES.end()));
  EXPECT_EQ(c["TapToStartPage"]["color"], "#2f9be0");
  EXPECT_EQ(c["TapToStartPage"]["shape"], "circle");
  EXPECT_EQ(c["TapToStartPage"]["pos"], (Record{{"button", {10, 20}}}));
  EXPECT_EQ(c["TapToStartPage"]["extra"], 1);
  EXPECT_EQ(c["CapturePage"]["countdown"], 5);
  EXPECT_EQ(c["CapturePage"]["retake_limit"], 3);
  EXPECT_EQ(c["CapturePage"]["pos"], (Record{{"cards", {1, 2}}}));
  EXPECT_EQ(c["PrintPage"], default_page_config("PrintPage", "Fam"));
  // A stored null counts the same as nothing stored.
  EXPECT_EQ(merge_stored_page_configs(nullptr, "Fam"), merge_stored_page_configs(&c["nothing"], "Fam"));
}

TEST(PageConfig, Tables) {
  EXPECT_EQ(SHAPES.front().key, std::string("circle"));
  EXPECT_EQ(SHAPES.back().key, std::string("rect"));
  EXPECT_EQ(SHAPE_LABEL("hexagon"), "Heksagon");
  // An unknown key is its own label.
  EXPECT_EQ(SHAPE_LABEL("blob"), "blob");
  ASSERT_EQ(page_settings("CapturePage").size(), 4u);
  EXPECT_EQ(page_settings("CapturePage")[2].key, std::string("retake_limit"));
  EXPECT_TRUE(page_settings("ConnectPage").empty());
  ASSERT_EQ(PAGE_CHOICES().size(), 1u);
  EXPECT_EQ(PAGE_CHOICES()[0].choices.size(), 4u);
  EXPECT_EQ(PAGE_CHOICES()[0].choices[2], (std::pair<std::string, std::string>{"chime", "Lonceng lembut"}));
  EXPECT_EQ(PAGE_OPTIONS()[0].choices[1].second, "Tema 2 \u2014 kartu bulat");
  auto nw = resize_dir_for("nw");
  // This corner flips both signs and moves both coordinates; an unknown direction keeps the signs
  // positive and moves neither.
  EXPECT_TRUE(nw.width_sign == -1 && nw.height_sign == -1 && nw.moves_x && nw.moves_y);
  auto other = resize_dir_for("zz");
  EXPECT_TRUE(other.width_sign == 1 && other.height_sign == 1 && !other.moves_x && !other.moves_y);
  // A preset may lack a font, so readers of the table must test for null.
  EXPECT_EQ(THEME_PRESETS[0].font, nullptr);
}

}  // namespace
}  // namespace tavelune::pages

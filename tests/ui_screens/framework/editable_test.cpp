/*
 * Checks how screen elements keep their adjustments: offset, size, rotation and visibility live in
 * a shared config record, and EditableScreen reads and changes them there. The tests alter that
 * record directly or through the editing calls, then compare offsets and the resulting boxes.
 * Offsets carry a layout version and are kept per orientation, while sizes are shared. The
 * remaining tests cover the restyling of widget fonts and accent colours, and the order of the
 * font list.
 */
#include <QLabel>
#include <gtest/gtest.h>

#include "ui_screens/framework/editable.hpp"
#include "ui_screens/framework/page_config.hpp"

namespace tavelune {
namespace {

// ed works on configs itself, so a test can change the record behind it. configs and redraws are
// declared first because ed needs them, and the callback holds this, so a Screen must not be
// copied or moved.
struct Screen {
  Record configs = Record::object();
  int redraws = 0;
  EditableScreen ed{"TapToStartPage", configs, [this] { ++redraws; }, [] { return std::string("Fam"); }};
};

TEST(Editable, LayoutVersionDropsOldOffsetsOnly) {
  Screen s;
  s.configs["TapToStartPage"] = {{"pos", {{"button", {10, 20}}}}, {"pos_v", 3}, {"size_el", {{"button", {5, 5}}}},
                                 {"rot", {{"button", 12.5}}}, {"hidden", {{"title", true}}}};
  // This read is what upgrades the entry: stored version 3 is behind 4, so the offsets are dropped
  // and pos_v is rewritten, which the next line relies on.
  EXPECT_EQ(s.ed.offset("button"), (std::pair{0, 0}));
  EXPECT_EQ(s.configs["TapToStartPage"]["pos_v"], 4);
  EXPECT_EQ(s.ed.size_delta("button"), (std::pair{5, 5}));
  EXPECT_DOUBLE_EQ(s.ed.rotation("button"), 12.5);
  EXPECT_FALSE(s.ed.is_visible("title"));
  EXPECT_TRUE(s.ed.is_visible("button"));
  s.configs["TapToStartPage"]["pos"]["x"] = "not a pair";
  EXPECT_EQ(s.ed.offset("x"), (std::pair{0, 0}));
}

TEST(Editable, BoxesDotsRotationAndResets) {
  Screen s;
  s.ed.resize_dir("card", "se", -1000, -1000);
  // Shrinking by 1000 stops at the smallest size, 90 by 48, and the top left corner stays in
  // place.
  EXPECT_EQ(s.ed.box("card", 10, 10, 200, 100), QRectF(10, 10, 90, 48));
  s.ed.reset_sizes();
  s.ed.resize_dir("card", "e", 40, 0);
  // The last argument makes the point the box's centre: the width grows to 240, so left is 300 -
  // 120 = 180 and top is 200 - 50 = 150.
  EXPECT_EQ(s.ed.box("card", 300, 200, 200, 100, 90, 48, true), QRectF(180, 150, 240, 100));
  EXPECT_EQ(*s.ed.recorded_box("card"), QRectF(180, 150, 240, 100));
  s.ed.reset_sizes();

  // Dragging the top left corner inward takes 10 off each side and moves the element by 10, so the
  // opposite corner stays put. The "se" drag below gives the size back without touching the
  // offset.
  s.ed.resize_dir("b", "nw", 10, 10);
  EXPECT_EQ(s.ed.size_delta("b"), (std::pair{-10, -10}));
  EXPECT_EQ(s.ed.offset("b"), (std::pair{10, 10}));
  s.ed.resize_dir("b", "se", 10, 10);
  EXPECT_EQ(s.ed.size_delta("b"), (std::pair{0, 0}));
  EXPECT_EQ(s.ed.offset("b"), (std::pair{10, 10}));

  s.ed.set_rotation("b", 5);
  s.ed.rotate_editable("b", -10);
  // Angles wrap into one full turn: 5 - 10 = -5 becomes 355, and -90 becomes 270.
  EXPECT_DOUBLE_EQ(s.ed.rotation("b"), 355.0);
  s.ed.set_rotation("b", -90);
  EXPECT_DOUBLE_EQ(s.ed.rotation("b"), 270.0);
  s.ed.move_editable("b", 3, -4);
  EXPECT_EQ(s.ed.offset("b"), (std::pair{13, 6}));
  EXPECT_EQ(s.configs["TapToStartPage"]["local"], true);
  s.ed.set_visible("b", false);
  EXPECT_FALSE(s.ed.is_visible("b"));
  s.ed.set_visible("b", true);
  EXPECT_TRUE(s.ed.is_visible("b"));
  s.ed.reset_positions();
  // Resetting positions clears the rotation along with the offsets.
  EXPECT_EQ(s.ed.offset("b"), (std::pair{0, 0}));
  EXPECT_DOUBLE_EQ(s.ed.rotation("b"), 0.0);
  EXPECT_GT(s.redraws, 5);
}

// An element moved on a landscape kiosk stays where it was designed on a
// standing one and the other way round; a file written before offsets were
// kept per orientation keeps its offsets for landscape.
TEST(Editable, OffsetsBelongToTheOrientation) {
  Record configs = Record::object();
  // The screen's callback reads this variable by reference, so changing it turns the kiosk under
  // the same EditableScreen.
  bool portrait = false;
  EditableScreen ed{"TapToStartPage", configs, [] {}, [] { return std::string("Fam"); }, [&] { return portrait; }};
  configs["TapToStartPage"] = {{"pos", {{"button", {10, 20}}}}, {"pos_v", 4}, {"kept", "as it was"}};

  EXPECT_EQ(ed.offset("button"), (std::pair{10, 20}));
  portrait = true;
  EXPECT_EQ(ed.offset("button"), (std::pair{0, 0}));
  ed.move_editable("button", 5, -7);
  ed.resize_dir("hero", "nw", 3, 4);
  EXPECT_EQ(ed.offset("button"), (std::pair{5, -7}));
  EXPECT_EQ(ed.offset("hero"), (std::pair{3, 4}));
  // The corner drag moved the box by (3, 4) and took the same off its size: 200 - 3 = 197 and 100
  // - 4 = 96.
  EXPECT_EQ(ed.box("hero", 100, 100, 200, 100), QRectF(103, 104, 197, 96));

  portrait = false;
  EXPECT_EQ(ed.offset("button"), (std::pair{10, 20}));
  EXPECT_EQ(ed.offset("hero"), (std::pair{0, 0}));
  EXPECT_EQ(ed.box("hero", 100, 100, 200, 100), QRectF(100, 100, 197, 96));   // sizes are shared
  const Record& cfg = configs["TapToStartPage"];
  // The moves made in portrait went to a map of their own, so the landscape offsets are exactly as
  // first written.
  EXPECT_EQ(cfg["pos"], (Record{{"button", {10, 20}}}));
  EXPECT_EQ(cfg["pos_portrait"], (Record{{"button", {5, -7}}, {"hero", {3, 4}}}));
  EXPECT_EQ(cfg["kept"], "as it was");

  // A malformed portrait map reads as no offsets and is replaced on the next move.
  configs["TapToStartPage"]["pos_portrait"] = "broken";
  portrait = true;
  EXPECT_EQ(ed.offset("button"), (std::pair{0, 0}));
  ed.move_editable("button", 1, 1);
  EXPECT_EQ(ed.offset("button"), (std::pair{1, 1}));

  // Back to the layout's own places in both orientations; an older layout
  // version drops both.
  ed.reset_positions();
  EXPECT_EQ(ed.offset("button"), (std::pair{0, 0}));
  portrait = false;
  EXPECT_EQ(ed.offset("button"), (std::pair{0, 0}));
  configs["TapToStartPage"]["pos_portrait"] = {{"button", {9, 9}}};
  configs["TapToStartPage"]["pos_v"] = 3;
  portrait = true;
  EXPECT_EQ(ed.offset("button"), (std::pair{0, 0}));
  // The offset read just above removed the outdated map from the record; it wasn't merely ignored.
  EXPECT_FALSE(configs["TapToStartPage"].contains("pos_portrait"));
}

TEST(Editable, RestylingFontsAndAccents) {
  QWidget root;
  auto* label = new QLabel("x", &root);
  QFont f = label->font();
  f.setPointSize(12);
  label->setFont(f);
  restyle_fonts(&root, "Fam", 1.5);
  EXPECT_EQ(label->font().pointSize(), 18);
  // Scaling starts from the designed size each time, so 1.0 returns to 12 and not to 18. At 0.1
  // the result would be about 1, and the lower limit of 6 applies.
  restyle_fonts(&root, "Fam", 1.0);
  EXPECT_EQ(label->font().pointSize(), 12);
  restyle_fonts(&root, "Fam", 0.1);
  EXPECT_EQ(label->font().pointSize(), 6);

  auto* accented = new QLabel("y", &root);
  accented->setProperty("fg_color", "#C62828");
  accented->setProperty("hover_color", "#990000");
  accented->setProperty("text_color", "#123456");
  restyle_accent(&root, "#2f9be0");
  EXPECT_EQ(accented->property("fg_color").toString(), "#2f9be0");
  // The hover colour follows from the new accent, each channel at roughly 0.72 of it: 47 becomes
  // 33, so 2f turns into 21. The text colour is no accent and stays.
  EXPECT_EQ(accented->property("hover_color").toString(), "#216fa1");
  EXPECT_EQ(accented->property("text_color").toString(), "#123456");
  restyle_accent(&root, "#3fae62");   // from the designed colours again
  EXPECT_EQ(accented->property("fg_color").toString(), "#3fae62");
  // A colour name has no hex digits to darken, so a fixed dark red comes back.
  EXPECT_EQ(_darken("red"), "#990000");
}

TEST(Editable, AvailableFonts) {
  // The preferred font moves to the front without appearing twice, and it is listed even when it
  // isn't among the installed ones.
  auto fonts = available_fonts({"Arial", "Segoe UI", "Verdana"}, "Segoe UI");
  EXPECT_EQ(fonts, (std::vector<std::string>{"Segoe UI", "Arial", "Verdana"}));
  fonts = available_fonts({"Arial"}, "Plus Jakarta Sans");
  EXPECT_EQ(fonts, (std::vector<std::string>{"Plus Jakarta Sans", "Arial"}));
  // With no installed fonts known, all the built-in choices are offered, plus the preferred one in
  // front.
  EXPECT_EQ(available_fonts({}, "Helvetica").size(), pages::FONT_CHOICES.size() + 1);
}

}  // namespace
}  // namespace tavelune

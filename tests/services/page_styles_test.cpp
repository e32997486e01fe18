// The screens' styles on their own: presets, resets and the admin theme over
// the page records, with screens that only note what they were asked to redo.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

#include "core_logic/config.hpp"
#include "kiosk_base/page_names.hpp"
#include "services/settings/kiosk_settings.hpp"
#include "services/styles/page_styles.hpp"
#include "support/service_stand_ins.hpp"
#include "support/temp_app_dir.hpp"

namespace tavelune {
namespace {

// In the cases below the heart shape reaches the start page, while the print and editor pages get
// "rect" under the same theme.
const Record ADMIN_THEME{{"accent_color", "#00aa00"}, {"font", "Theme Font"}, {"shape", "heart"}};

// Settings whose editor page the operator styled (local, its own colour),
// the other pages without a record yet, and an admin theme when `theme`.
struct Styles {
  // The order of these members matters. They are built from top to bottom, so the folder exists
  // before the settings write config.json into it, and styles comes last because it is handed the
  // settings and the screens.
  test::TempAppDir dir;
  KioskSettings settings{Record::object()};
  test::StandInStyledScreens screens;
  // Looked up through the lambda on each request, so a test can set or change the theme after
  // styles is built.
  std::optional<Record> theme;
  std::vector<std::string> fetched;
  // answers[i] belongs to fetched[i]. Nothing is answered until a test calls the callback, so the
  // test decides when a picture arrives and in which order.
  std::vector<PageStyles::PictureArrived> answers;
  PageStyles styles{PageStyles::Links{
      settings, [this] { return theme ? &*theme : nullptr; },
      [this](const std::string& url, PageStyles::PictureArrived done) {
        fetched.push_back(url);
        answers.push_back(std::move(done));
      },
      screens}};

  Styles() {
    // This changes only the record in memory. Cases that expect no config.json rely on that.
    settings.set_page_config(pages::EDITOR, Record{{"color", "#123456"}, {"font", "Mine"}, {"local", true}});
  }
  // Reads the file again on every call, so it shows what is on disk and not what the settings hold
  // in memory.
  Record stored_configs() const { return load_config(dir.file("config.json"))["screen_configs"]; }
};

// Keeps the order of ALL_PAGES, because the restyled lists are compared element by element.
std::vector<std::string> every_page() { return {pages::ALL_PAGES.begin(), pages::ALL_PAGES.end()}; }
std::vector<std::string> every_page_but(const std::string& skipped) {
  std::vector<std::string> out;
  for (const char* p : pages::ALL_PAGES)
    if (p != skipped) out.push_back(p);
  return out;
}

TEST(PageStyles, PresetsResetsAndTheAdminThemeOverThePageRecords) {
  const Record none;   // the page has no record
  struct Case {
    const char* what;
    bool theme, editing;
    std::function<void(PageStyles&)> act;
    // Only the listed keys are compared, so a record may hold more. A null Record demands that the
    // page has no record.
    std::map<std::string, Record> expect;   // keys the page's record holds ("local" absent counts as false)
    // Compared with order and repeats, so a page restyled twice must be listed twice.
    std::vector<std::string> restyled, repositioned;
    std::vector<std::string> stored;   // pages config.json holds as they are now (none: nothing stored)
  };
  // A preset marks its pages local, which keeps the admin theme off them unless it is forced.
  // Presets and resets are written to config.json, while applying the admin theme alone leaves the
  // file unwritten. Storing a preset for the print page also writes the editor's record, which was
  // only in memory until then.
  const std::vector<Case> cases{
      {"an unknown preset changes nothing", false, false, [](PageStyles& s) { s.apply_theme_preset("no-such"); },
       {{pages::PRINT, none}, {pages::EDITOR, {{"color", "#123456"}}}}, {}, {}, {}},
      {"a preset goes onto every page, each local", false, false, [](PageStyles& s) { s.apply_theme_preset("star"); },
       {{pages::PRINT, {{"shape", "star"}, {"color", "#f2b705"}, {"font", "Candara"}, {"local", true}, {"size", 100}}},
        {pages::EDITOR, {{"shape", "star"}, {"color", "#f2b705"}, {"font", "Candara"}, {"local", true}}}},
       every_page(), {}, {pages::PRINT, pages::EDITOR}},
      {"a preset onto given pages leaves the others; without a font of its own it takes the theme family", false, false,
       [](PageStyles& s) { s.apply_theme_preset("plain", {pages::PRINT}); },
       {{pages::PRINT, {{"shape", "circle"}, {"color", "#c62828"}, {"font", "Stand Sans"}, {"local", true}}},
        {pages::EDITOR, {{"color", "#123456"}}}, {pages::CAPTURE, none}},
       {pages::PRINT}, {}, {pages::PRINT, pages::EDITOR}},
      {"a style for a page that does not exist changes nothing", false, false,
       [](PageStyles& s) { s.apply_page_style("NoSuchPage", Record{{"color", "#ffffff"}}); },
       {{"NoSuchPage", none}}, {}, {}, {}},
      {"the admin theme goes over the pages that follow it, not a local one", true, false,
       [](PageStyles& s) { s.apply_admin_theme(); },
       {{pages::PRINT, {{"color", "#00aa00"}, {"font", "Theme Font"}, {"shape", "rect"}}},
        {pages::TAP_TO_START, {{"shape", "heart"}}},
        {pages::EDITOR, {{"color", "#123456"}, {"local", true}}}},
       every_page_but(pages::EDITOR), {}, {}},
      {"forced, the admin theme goes over a local page too", true, false,
       [](PageStyles& s) { s.apply_admin_theme(true); }, {{pages::EDITOR, {{"color", "#00aa00"}, {"font", "Theme Font"}}}},
       every_page(), {}, {}},
      {"in edit mode the admin theme waits", true, true, [](PageStyles& s) { s.apply_admin_theme(true); },
       {{pages::EDITOR, {{"color", "#123456"}}}, {pages::PRINT, none}}, {}, {}, {}},
      {"a reset page takes its fresh record under the admin theme, its positions back, and every page follows",
       true, false, [](PageStyles& s) { s.reset_page_style(pages::EDITOR); },
       {{pages::EDITOR, {{"color", "#00aa00"}, {"font", "Theme Font"}, {"shape", "rect"}, {"local", false}}},
        {pages::PRINT, {{"color", "#00aa00"}}}},
       [] {
         // The editor page comes twice: once for its own reset, then again when the admin theme
         // goes over every page, which now includes it because the fresh record is not local.
         std::vector<std::string> r{pages::EDITOR};
         for (const auto& p : every_page()) r.push_back(p);
         return r;
       }(),
       {pages::EDITOR}, {pages::EDITOR}},
      {"a reset in edit mode takes the theme onto that page alone", true, true,
       [](PageStyles& s) { s.reset_page_style(pages::EDITOR); },
       {{pages::EDITOR, {{"color", "#00aa00"}, {"local", false}}}, {pages::PRINT, none}}, {pages::EDITOR},
       {pages::EDITOR}, {pages::EDITOR}},
      {"without an admin theme a reset page keeps its fresh record", false, false,
       [](PageStyles& s) { s.reset_page_style(pages::EDITOR); },
       {{pages::EDITOR, {{"color", "#111111"}, {"font", "Stand Sans"}, {"shape", "rect"}, {"local", false}}}},
       {pages::EDITOR}, {pages::EDITOR}, {pages::EDITOR}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder, settings and screens for each case, so the lists start empty and the check for
    // a missing config.json is not upset by an earlier case.
    Styles s;
    if (c.theme) s.theme = ADMIN_THEME;
    s.screens.editing = c.editing;
    c.act(s.styles);
    for (const auto& [page, keys] : c.expect) {
      const Record cfg = s.settings.page_config(page);
      // A null expectation has no keys to compare, so the case moves on to the next page once the
      // record is seen to be absent.
      if (keys.is_null()) {
        EXPECT_FALSE(cfg.is_object()) << page;
        continue;
      }
      for (const auto& [key, value] : keys.items()) {
        // Indexing would not do here: the key may be absent, and absent has to equal false.
        if (key == "local") {
          EXPECT_EQ(bool_or(cfg, "local", false), value.get<bool>()) << page;
        } else {
          EXPECT_EQ(cfg[key], value) << page << " " << key;
        }
      }
    }
    EXPECT_EQ(s.screens.restyled, c.restyled);
    EXPECT_EQ(s.screens.repositioned, c.repositioned);
    if (c.stored.empty()) {
      EXPECT_FALSE(std::filesystem::exists(s.dir.file("config.json")));
    }
    // The record on disk must equal the whole record in memory, not only the keys listed in
    // expect.
    for (const auto& page : c.stored) EXPECT_EQ(s.stored_configs()[page], s.settings.page_config(page)) << page;
  }
}

TEST(PageStyles, ClearingTheLocalBackgroundBringsBackTheThemeBackground) {
  Styles s;
  s.dir.write("theme.png", "x");
  s.dir.write("mine.png", "x");
  s.settings.set_theme_background(s.dir.file("theme.png").string());

  // The local picture wins over the theme's, and its path goes to config.json.
  s.styles.set_local_background(s.dir.file("mine.png").string());
  EXPECT_EQ(s.settings.custom_bg_path(), s.dir.file("mine.png").string());
  EXPECT_EQ(text_or(load_config(s.dir.file("config.json")), "custom_bg_path", ""), s.dir.file("mine.png").string());

  // Clearing removes only the local choice: the stored key becomes null and the theme's picture,
  // still held by the settings, shows through again.
  s.styles.set_local_background(std::string());
  EXPECT_EQ(s.settings.custom_bg_path(), s.dir.file("theme.png").string());
  EXPECT_FALSE(s.settings.local_background());
  EXPECT_TRUE(load_config(s.dir.file("config.json"))["custom_bg_path"].is_null());

  // With the theme's picture gone as well, clearing leaves nothing to fall back on.
  s.settings.set_theme_background(std::nullopt);
  s.styles.set_local_background(std::nullopt);
  EXPECT_FALSE(s.settings.custom_bg_path());
  // Three calls to set_local_background give three; the two set_theme_background calls made
  // straight on the settings add none.
  EXPECT_EQ(s.screens.backgrounds, 3);   // the screens take up every change
}

TEST(PageStyles, TheThemePictureIsFetchedOnceAndALateOneIsNotShown) {
  Styles s;
  s.dir.write("second.png", "x");
  s.theme = ADMIN_THEME;
  (*s.theme)["background"] = "http://server/first.png";
  s.styles.apply_admin_theme();
  s.styles.apply_admin_theme();   // the same picture is not asked for again
  (*s.theme)["background"] = "http://server/second.png";
  s.styles.apply_admin_theme();
  // Stops the test if a request is missing, because answers is indexed below.
  ASSERT_EQ(s.fetched, (std::vector<std::string>{"http://server/first.png", "http://server/second.png"}));

  // The file passed here exists, so the picture is refused only because its request is out of
  // date.
  s.answers[0](s.dir.file("second.png"));   // the first picture arrives after the theme moved on
  EXPECT_FALSE(s.settings.custom_bg_path());
  s.answers[1](s.dir.file("missing.png"));  // a file that is not there is not shown
  EXPECT_FALSE(s.settings.custom_bg_path());
  // The same callback works after the missing file was refused, so a failed answer does not use it
  // up.
  s.answers[1](s.dir.file("second.png"));
  EXPECT_EQ(s.settings.custom_bg_path(), s.dir.file("second.png").string());
  // Only the accepted picture reached the screens; the two refused answers caused no redraw.
  EXPECT_EQ(s.screens.backgrounds, 1);

  s.theme->erase("background");   // the theme drops its picture
  s.styles.apply_admin_theme();
  EXPECT_FALSE(s.settings.custom_bg_path());
  EXPECT_EQ(s.screens.backgrounds, 2);
}

}  // namespace
}  // namespace tavelune

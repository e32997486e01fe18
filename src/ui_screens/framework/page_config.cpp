/*
 * Looks up page facts in the constant tables and builds the configuration records the pages start
 * with. A record is layered: the common defaults come first, then the extras of PAGE_DEFAULTS, and
 * in merge_stored_page_configs whatever was stored goes on top. The table lookups scan short
 * arrays from the front and return a fallback or an empty list for an unknown name instead of
 * failing.
 */
#include "ui_screens/framework/page_config.hpp"

#include "core_logic/sound_choices.hpp"

namespace tavelune::pages {

bool is_page(std::string_view page) {
  for (const char* p : ALL_PAGES)
    if (page == p) return true;
  return false;
}

std::string SHAPE_LABEL(std::string_view key) {
  for (const auto& s : SHAPES)
    if (key == s.key) return s.label;
  return std::string(key);
}

// Copies the matching rows in table order: CAPTURE yields four, with its timer first, and a page
// without rows gets an empty list.
std::vector<PageSetting> page_settings(std::string_view page) {
  std::vector<PageSetting> out;
  for (const auto& s : PAGE_SETTINGS)
    if (page == s.page) out.push_back(s);
  return out;
}

const std::vector<PageChoiceMenu>& PAGE_OPTIONS() {
  static const std::vector<PageChoiceMenu> options{
      {pages::PAYMENT, "pay_theme", "Tema kartu metode",
       {{"kotak", "Tema 1 \u2014 kartu kotak"}, {"bulat", "Tema 2 \u2014 kartu bulat"}}},
  };
  return options;
}

const std::vector<PageChoiceMenu>& PAGE_CHOICES() {
  // Built once, on the first call, because the entries are copied from the sound list; later calls
  // return the same vector.
  static const std::vector<PageChoiceMenu> choices = [] {
    PageChoiceMenu sound{pages::CAPTURE, "sound", "Suara hitung mundur", {}};
    for (const auto& c : sound::CHOICES) sound.choices.emplace_back(c.key, c.label);
    return std::vector<PageChoiceMenu>{sound};
  }();
  return choices;
}

int DEFAULT_SIZE(std::string_view page) {
  if (page == pages::TAP_TO_START) return 180;
  if (page == pages::SELECT_LAYOUT || page == pages::PAYMENT) return 82;
  return 100;
}

int DEFAULT_TIMER(std::string_view page) {
  if (page == pages::SELECT_LAYOUT || page == pages::FRAMES || page == pages::CAPTURE || page == pages::EDITOR)
    return 60;
  if (page == pages::PAYMENT) return 180;
  if (page == pages::PRINT) return 45;
  return 0;
}

Record PAGE_DEFAULTS(std::string_view page) {
  Record d = Record::object();
  // Keep these starting values inside the ranges of PAGE_SETTINGS: retake_seconds is 30, for
  // example, where the setting allows 10 to 120.
  if (page == pages::CAPTURE) {
    d["countdown"] = 3;
    d["retake_limit"] = 3;
    d["retake_seconds"] = 30;
    d["sound"] = sound::DEFAULT;
  } else if (page == pages::PAYMENT) {
    d["pay_theme"] = "kotak";
  }
  return d;
}

ResizeDir resize_dir_for(std::string_view dot) {
  for (const auto& d : DIRS)
    if (dot == d.dot) return d;
  return ResizeDir{"", 1, 1, false, false};
}

Record default_page_config(std::string_view page, const std::string& theme_family) {
  Record c = Record::object();
  c["shape"] = page == pages::TAP_TO_START ? "circle" : "rect";
  c["color"] = "#c62828";
  c["font"] = theme_family;
  c["font_scale"] = 1.0;
  c["size"] = DEFAULT_SIZE(page);
  c["pos"] = Record::object();
  c["local"] = false;
  const Record extra = PAGE_DEFAULTS(page);
  for (auto it = extra.begin(); it != extra.end(); ++it) c[it.key()] = it.value();
  return c;
}

Record merge_stored_page_configs(const Record* stored, const std::string& theme_family) {
  Record configs = Record::object();
  for (const char* page : ALL_PAGES) configs[page] = default_page_config(page, theme_family);
  if (!stored || !stored->is_object()) return configs;
  for (auto it = stored->begin(); it != stored->end(); ++it) {
    if (!is_page(it.key()) || !it.value().is_object()) continue;
    Record merged = default_page_config(it.key(), theme_family);
    // Stored keys win one by one and absent ones keep their default. The overlay is shallow, so a
    // stored `pos` object replaces the default one whole.
    for (auto kv = it.value().begin(); kv != it.value().end(); ++kv) merged[kv.key()] = kv.value();
    // Has to follow the overlay: the default `pos` is already an object, so a list can only come
    // from the stored entry.
    if (merged["pos"].is_array()) merged["pos"] = Record{{"button", merged["pos"]}};
    configs[it.key()] = std::move(merged);
  }
  return configs;
}

}  // namespace tavelune::pages

// Server content: filters, bundles, event, frames and the admin theme.
#include "app/photo_booth_app.hpp"
#include "core_logic/diag.hpp"
#include "core_logic/session/session_record.hpp"
#include "ui_screens/framework/kiosk_page.hpp"
#include "ui_screens/framework/page_roles.hpp"
#include "ui_screens/framework/page_config.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune {
namespace {

Record list_or_empty(const Record& content, const char* key) {
  const Record* v = find_key(content, key);
  return v && v->is_array() ? *v : Record::array();
}

std::optional<long long> id_of(const Record& frame) {
  const Record* v = find_key(frame, "id");
  return v ? as_int(*v) : std::nullopt;
}

}  // namespace

void PhotoBoothApp::apply_content(const Record& incoming) {
  if (!incoming.is_object()) return;
  const bool changed = incoming != content;
  content = incoming;
  if (!changed) return;
  _apply_admin_theme();
  if (current_frame_name == pages::FRAMES) {
    try {
      if (auto* choices = dynamic_cast<ContentChoices*>(frame(pages::FRAMES))) choices->build_options(false);
    } catch (const std::exception& e) {
      diag("konten", std::string("susun ulang kartu frame gagal: ") + e.what());
    }
  }
  if (current_frame_name && pages::listed(pages::SHOW_SERVER_CONTENT, *current_frame_name)) refresh_current_frame();
}

Record PhotoBoothApp::active_filters() const { return list_or_empty(content, "filters"); }
Record PhotoBoothApp::active_bundles() const { return list_or_empty(content, "bundles"); }

Record PhotoBoothApp::active_event() const {
  const Record* e = find_key(content, "event");
  return e && e->is_object() ? *e : Record();
}

Record PhotoBoothApp::frames_for(const std::string& layout_key) const {
  const Record* frames = find_key(content, "frames");
  if (!frames || !frames->is_object()) return Record::array();
  const Record* list = find_key(*frames, layout_key);
  return list && list->is_array() ? *list : Record::array();
}

Record PhotoBoothApp::frames_for_session() const {
  const std::string key = session::layout_key(session);
  const Record bundle = session::bundle(session);
  Record out = Record::array();
  if (const Record* fid = find_key(bundle, "frame_id"); fid && as_int(*fid)) {
    for (const auto& f : frames_for(key)) {
      if (!f.is_object() || id_of(f) != as_int(*fid)) continue;
      Record o = f;
      o["harga"] = 0;
      o["sumber"] = "paket";
      out.push_back(o);
    }
    if (!out.empty()) return out;
  }
  std::set<long long> taken;
  const Record event = active_event();
  if (const Record* ef = find_key(event, "frame"); ef && ef->is_object() && text_or(*ef, "layout", "") == key) {
    Record o = *ef;
    o["harga"] = 0;
    o["sumber"] = "event";
    if (auto id = id_of(*ef)) taken.insert(*id);
    out.push_back(o);
  }
  for (const auto& f : frames_for(key)) {
    if (!f.is_object()) continue;
    auto id = id_of(f);
    if (id && taken.count(*id)) continue;
    if (number_or(f, "harga", 0) > 0) continue;
    Record o = f;
    o["harga"] = 0;
    o["sumber"] = "katalog";
    if (id) taken.insert(*id);
    out.push_back(o);
  }
  const Record* templates = find_key(layout_templates, key);
  if (templates && templates->is_array()) {
    int n = 0;
    for (const auto& entry : *templates) {
      ++n;
      std::string url = entry.is_string() ? entry.get<std::string>() : text_or(entry, "url", "");
      if (url.empty()) continue;
      Record o{{"nama", "Desain " + std::to_string(n)}, {"url", url}, {"harga", 0}, {"sumber", "perangkat"}};
      if (entry.is_object())
        if (const Record* sl = find_key(entry, "slots")) o["slots"] = *sl;
      out.push_back(o);
    }
  }
  return out;
}

void PhotoBoothApp::_apply_admin_theme(bool force) {
  const Record* theme = find_key(content, "theme");
  if (!theme || !theme->is_object() || is_edit_mode) return;
  for (const char* page : pages::ALL_PAGES) {
    Record& cfg = screen_configs[page];
    if (!cfg.is_object()) cfg = pages::default_page_config(page, theme::family());
    if (bool_or(cfg, "local", false) && !force) continue;
    cfg["color"] = text_or(*theme, "accent_color", theme::ACCENT);
    cfg["font"] = text_or(*theme, "font", theme::family());
    if (std::string(page) == pages::TAP_TO_START) cfg["shape"] = text_or(*theme, "shape", "circle");
    if (KioskPage* f = frame(page)) f->apply_style();
  }
  const std::string bg = text_or(*theme, "background", "");
  if (!bg.empty() && bg != requested_theme_bg_) {
    requested_theme_bg_ = bg;
    // A download that ends after the theme changed again is not applied.
    ensure_template(bg, [this, bg](std::optional<std::filesystem::path> path) {
      if (requested_theme_bg_ == bg) theme_background_arrived(path);
    });
  } else if (bg.empty() && requested_theme_bg_) {
    requested_theme_bg_.reset();
    theme_bg_file.reset();
    if (!local_background) {
      custom_bg_path.reset();
      tell_screens_background();
    }
  }
}

void PhotoBoothApp::theme_background_arrived(const std::optional<std::filesystem::path>& path) {
  std::error_code ec;
  if (!path || !std::filesystem::exists(*path, ec)) return;
  theme_bg_file = path->string();
  if (!local_background) {
    custom_bg_path = theme_bg_file;
    tell_screens_background();
  }
}

void PhotoBoothApp::tell_screens_background() {
  for (auto& [name, page] : frames) page->apply_global_settings();
}

}  // namespace tavelune

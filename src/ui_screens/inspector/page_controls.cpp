/*
 * Builds the editing cards for one screen of the kiosk and carries the operator's changes from
 * them into the stored screen configuration. build() replaces the card stack for a page and then
 * fills the sliders from that page's record. Single settings such as colour, sound and options end
 * in set_value(), which changes the records, restyles the screens, optionally persists and then
 * reports in the status line. Presets, element visibility, resets and layout flags go through the
 * host or the page's own frame instead. All of these work on page_, so build() has to run before
 * the actions make sense.
 */
#include "ui_screens/inspector/page_controls.hpp"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include "core_logic/sound.hpp"
#include "ui_screens/framework/kiosk_page.hpp"
#include "ui_screens/framework/page_config.hpp"
#include "kiosk_base/run_async.hpp"
#include "ui_screens/inspector/hex_colour.hpp"
#include "ui_screens/inspector/inspector_host.hpp"
#include "ui_screens/inspector/panel_builders.hpp"
#include "ui_screens/inspector/saved_message.hpp"
#include "ui_screens/inspector/section_context.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune::inspector {

PageControls::PageControls(QWidget* box, SectionContext& ctx, std::function<bool()> all_screens,
                           std::function<void()> rebuild)
    : box_(box), ctx_(ctx), all_screens_(std::move(all_screens)), rebuild_(std::move(rebuild)), layout_saves_(box, ctx) {
  // build() uses the box's layout without checking it, so one must exist from here on. A layout
  // the box already has is kept with its own margins.
  if (!box_->layout()) {
    auto* layout = new QVBoxLayout(box_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
  }
}

InspectorHost& PageControls::host() const { return ctx_.host(); }

int PageControls::wrap() const { return wrap_width(ctx_.panel_width()); }

// Returns a copy, so later writes to the host's configuration do not show in it. A missing entry,
// or one that is not an object, gives an empty object and callers can look up keys without
// checking.
Record PageControls::page_record() const {
  const Record* cfg = find_key(host().screen_configs(), page_);
  return cfg && cfg->is_object() ? *cfg : Record::object();
}

void PageControls::build(const std::string& page) {
  // The old cards go later: a preset button that asked for this rebuild is
  // still inside its own click.
  if (content_) {
    content_->hide();
    box_->layout()->removeWidget(content_);
    content_->deleteLater();
  }
  // These raw pointers lead into the cards just scheduled for deletion. Clearing them now makes
  // the lookups return null instead of a dying widget for any control the new page lacks.
  sliders_.clear();
  shape_buttons_.clear();
  swatches_.clear();
  colour_entry_ = nullptr;
  font_menu_ = nullptr;
  // Must be set before the cards are made: page_record() and set_initial_values() both read page_,
  // not the argument.
  page_ = page;
  ++builds_;

  content_ = new QWidget;
  auto* cards = new QVBoxLayout(content_);
  cards->setContentsMargins(0, 0, 0, 0);
  cards->setSpacing(0);
  const Record cfg = page_record();
  if (page == pages::TAP_TO_START) {
    preset_card(cards, cfg);
    shape_card(cards, cfg);
  }
  if (page == pages::SELECT_LAYOUT) layouts_card(cards);
  if (!pages::page_settings(page).empty()) settings_card(cards);
  text_card(cards, cfg);
  colour_card(cards, cfg);
  choice_card(cards, cfg, true);
  choice_card(cards, cfg, false);
  elements_card(cards);
  // Runs after the cards because it walks sliders_, which was emptied above and holds only this
  // page's rows.
  set_initial_values(cfg);
  box_->layout()->addWidget(content_);
}

// Picks each slider's start value in order of preference: the stored value, then a default that
// depends on the key. Defaults are only shown in the row here; nothing is written into the
// configuration.
void PageControls::set_initial_values(const Record& cfg) {
  building_ = true;
  for (auto& [key, row] : sliders_) {
    Record value;
    if (const Record* stored = find_key(cfg, key)) {
      value = *stored;
    } else if (key == "font_scale") {
      value = 1.0;
    } else if (key == "timer") {
      const int t = pages::DEFAULT_TIMER(page_);
      // A page default of 0 or less counts as no timer default, so the row starts at 60; a default
      // of 45 is shown as 45.
      value = t > 0 ? t : 60;
    } else if (key == "size") {
      value = pages::DEFAULT_SIZE(page_);
    } else {
      // The defaults are held in a local so that the pointer found in them stays valid for the
      // next line. A key without a default starts at the row's minimum.
      const Record defaults = pages::PAGE_DEFAULTS(page_);
      const Record* d = find_key(defaults, key);
      value = d ? *d : Record(row->setup().min);
    }
    row->set_value(value);   // a value that is not a number leaves the row unset
  }
  building_ = false;
}

void PageControls::set_value(const std::string& key, const Record& value, bool persist, std::optional<bool> all_screens) {
  // An explicit argument wins over the panel's switch. Without either, an unset callback counts as
  // off and only the edited page is written.
  const bool all = all_screens.value_or(all_screens_ && all_screens_());
  std::vector<std::string> targets;
  if (all) targets.assign(pages::ALL_PAGES.begin(), pages::ALL_PAGES.end());
  else targets.push_back(page_);

  Record& configs = host().screen_configs();
  if (!configs.is_object()) configs = Record::object();
  for (const auto& target : targets) {
    // Indexing creates the entry when the page has none yet, and the check below turns that null,
    // or any other non-object, into an object before keys are set.
    Record& cfg = configs[target];
    if (!cfg.is_object()) cfg = Record::object();
    cfg[key] = value;
    cfg["local"] = true;
    // The record is written before the restyle. A target without a frame still gets its new value,
    // just no restyle.
    if (KioskPage* screen = host().frame(target)) screen->apply_style();
  }
  // The running countdown changes only when the screen now showing is the one being edited, even
  // if the timer was written to every page. A value that as_int cannot read leaves the countdown
  // alone.
  if (key == "timer" && host().current_frame_name() == page_) {
    if (const auto seconds = as_int(value)) host().set_session_time_left(static_cast<int>(*seconds));
  }
  if (persist) host().persist_screen_configs();
  // The shape buttons and colour controls are brought in line with the stored value here, so a
  // change from any caller of set_value() moves the highlight too.
  if (key == "shape" && value.is_string()) paint_shapes(value.get<std::string>());
  if (key == "color" && value.is_string()) {
    if (colour_entry_) colour_entry_->setText(QString::fromStdString(value.get<std::string>()));
    paint_swatches(value.get<std::string>());
  }
  ctx_.set_status(saved_message(key, value), theme::SUCCESS);
  ctx_.page_adjusted();
}

void PageControls::apply_preset(const std::string& key) {
  std::vector<std::string> targets;
  if (all_screens_ && all_screens_()) targets.assign(pages::ALL_PAGES.begin(), pages::ALL_PAGES.end());
  else targets.push_back(page_);
  host().apply_theme_preset(key, targets);
  // A preset can change many keys at once, so the controls are rebuilt from the configuration
  // rather than updated one by one. The status is set after the rebuild.
  if (rebuild_) rebuild_();
  ctx_.set_status("✓ Preset '" + key + "' diterapkan", theme::SUCCESS);
}

void PageControls::apply_hex() {
  // The entry exists only on pages whose cards made one, hence the null check. A rejected text
  // returns before set_value(), leaving the stored colour as it was; an accepted one is written
  // back to the field in normalised form.
  const auto colour = normalize_hex(colour_entry_ ? colour_entry_->text().toStdString() : std::string());
  if (!colour) {
    ctx_.set_status("Format warna harus #rrggbb", theme::ACCENT);
    return;
  }
  set_value("color", *colour);
}

namespace {

const pages::PageChoiceMenu* menu_for(const std::vector<pages::PageChoiceMenu>& menus, const std::string& page,
                                      const std::string& key) {
  for (const auto& m : menus)
    if (m.page == page && m.key == key) return &m;
  return nullptr;
}

// Maps the text shown in a menu back to the value to store. With duplicate labels the first match
// wins; a null menu or an unknown label gives nullopt, and the callers then do nothing.
std::optional<std::string> value_of_label(const pages::PageChoiceMenu* menu, const std::string& label) {
  if (!menu) return std::nullopt;
  for (const auto& [value, shown] : menu->choices)
    if (shown == label) return value;
  return std::nullopt;
}

}  // namespace

void PageControls::pick_sound(const std::string& key, const std::string& label) {
  const auto value = value_of_label(menu_for(pages::PAGE_CHOICES(), page_, key), label);
  if (!value) return;
  // The explicit false keeps the choice on the edited page even while the all-screens switch is
  // on, because the value was looked up in this page's own menu.
  set_value(key, *value, true, false);
  sound::preview(*value);
}

void PageControls::pick_option(const std::string& key, const std::string& label) {
  const auto value = value_of_label(menu_for(pages::PAGE_OPTIONS(), page_, key), label);
  if (!value) return;
  set_value(key, *value, true, false);
}

void PageControls::toggle_element(const std::string& key, bool on) {
  KioskPage* screen = host().frame(page_);
  // Without a frame for the page there is nothing to switch, so nothing is persisted and no
  // success is reported.
  if (!screen) return;
  screen->set_visible(key, on);
  host().persist_screen_configs();
  ctx_.set_status(on ? "✓ Elemen ditampilkan" : "✓ Elemen disembunyikan", theme::SUCCESS);
  ctx_.page_adjusted();   // the switch marked the page local
}

void PageControls::reset_positions() {
  KioskPage* screen = host().frame(page_);
  if (!screen) return;
  // The frame resets first and the configuration is persisted after it, so what is saved includes
  // the reset.
  screen->reset_positions();
  host().persist_screen_configs();
  ctx_.set_status("✓ Posisi elemen dikembalikan", theme::SUCCESS);
}

void PageControls::reset_sizes() {
  KioskPage* screen = host().frame(page_);
  if (!screen) return;
  screen->reset_sizes();
  host().persist_screen_configs();
  ctx_.set_status("✓ Ukuran elemen dikembalikan", theme::SUCCESS);
}

void PageControls::update_db_status(const std::string& flag, bool on) {
  const int status = on ? 1 : 0;
  // The kiosk offers what the operator chose at once; the server's answer
  // only reports. The next heartbeat brings the server's flags back anyway.
  host().set_layout_flag(flag, on);
  host().refresh_current_frame();
  ctx_.set_status("Menyimpan ke server…", theme::WARNING);
  const std::shared_ptr<ApiClient> api = host().api();
  // With no connection the flag set above stays in force on the kiosk; only the save is skipped,
  // and the status says so.
  if (!api) {
    ctx_.set_status("Gagal simpan: Belum terhubung ke server admin.", theme::ACCENT);
    return;
  }
  layout_saves_.save(api, flag, status);
}

// Null when the current page has no such row. The pointer is good only until the next build(),
// which discards the cards; the same holds for the two lookups below.
SliderRow* PageControls::slider(const std::string& key) const {
  auto it = sliders_.find(key);
  return it == sliders_.end() ? nullptr : it->second;
}

QToolButton* PageControls::shape_button(const std::string& shape) const {
  auto it = shape_buttons_.find(shape);
  return it == shape_buttons_.end() ? nullptr : it->second;
}

QPushButton* PageControls::swatch(const std::string& colour) const {
  auto it = swatches_.find(colour);
  return it == swatches_.end() ? nullptr : it->second;
}

}  // namespace tavelune::inspector

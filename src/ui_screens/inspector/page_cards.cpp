// The cards of the page controls, in the order the panel shows them.
#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cctype>
#include <cmath>
#include <QIcon>

#include "core_logic/sound.hpp"
#include "ui_screens/framework/editable.hpp"
#include "ui_screens/framework/kiosk_page.hpp"
#include "ui_screens/framework/page_config.hpp"
#include "ui_screens/inspector/choice_controls.hpp"
#include "ui_screens/inspector/drop_down_menu.hpp"
#include "ui_screens/inspector/inspector_host.hpp"
#include "ui_screens/inspector/page_controls.hpp"
#include "ui_screens/inspector/panel_builders.hpp"
#include "ui_screens/inspector/section_context.hpp"
#include "ui_screens/inspector/shape_thumb.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune::inspector {
namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The font and sound menus open from a button in the accent colour.
void accent_drop_down(QComboBox* menu) {
  // Appended to the sheet the menu already has, so its earlier rules stay and these win where both
  // set the same property.
  menu->setStyleSheet(menu->styleSheet() +
                      QString("QComboBox{color:%1;}QComboBox::drop-down{background:%2;border-radius:10px;"
                              "width:28px;}QComboBox::drop-down:hover{background:%3;}")
                          .arg(theme::TEXT, theme::ACCENT, theme::ACCENT_DARK));
  // White stands out on the accent button. A combo box of another class has no such setter and is
  // left as it is.
  if (auto* drop_down = dynamic_cast<DropDownMenu*>(menu)) drop_down->set_arrow_colour("#ffffff");
}

QLabel* note(QVBoxLayout* card, const std::string& text, int wrap, const std::string& colour) {
  QLabel* label = _ket(card, text, wrap);
  set_label_colour(label, colour);
  return label;
}

QGridLayout* grid(QVBoxLayout* card, int columns) {
  auto* g = new QGridLayout;
  g->setContentsMargins(12, 4, 12, 6);
  g->setSpacing(4);
  // Equal stretch gives the columns equal shares of spare width.
  for (int c = 0; c < columns; ++c) g->setColumnStretch(c, 1);
  card->addLayout(g);
  return g;
}

QLabel* row_label(const std::string& text) {
  auto* label = new QLabel(qs(text));
  label->setFont(panel_font(10, true));
  set_label_colour(label, theme::TEXT_SECOND);
  return label;
}

// A page that names no shape counts as a circle on the start screen and a rectangle elsewhere. The
// preset and shape cards both use this, so they mark the same choice.
std::string page_shape(const Record& cfg, const std::string& page) {
  return text_or(cfg, "shape", page == pages::TAP_TO_START ? "circle" : "rect");
}

// A missing colour and an empty one both fall back to the theme's accent.
std::string page_accent(const Record& cfg) {
  const std::string c = text_or(cfg, "color", "");
  return c.empty() ? theme::ACCENT : c;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The shown text of the current value: the page's, else its default, else
// the first choice's; a value outside the choices shows the first one.
std::string current_label(const pages::PageChoiceMenu& menu, const Record& cfg, const std::string& page) {
  if (menu.choices.empty()) return {};
  std::string value = menu.choices.front().first;
  // Kept in a local, because the pointer from find_key refers into this record and must stay valid
  // while it is read.
  const Record defaults = pages::PAGE_DEFAULTS(page);
  // A page value that is not a string is treated as missing, so the default gets its turn.
  if (const Record* v = find_key(cfg, menu.key); v && v->is_string()) value = v->get<std::string>();
  else if (const Record* d = find_key(defaults, menu.key); d && d->is_string()) value = d->get<std::string>();
  for (const auto& [key, shown] : menu.choices)
    if (key == value) return shown;
  // With choices a and b and a stored value of c, the label of a is shown; the stored value itself
  // is not changed.
  return menu.choices.front().second;
}

}  // namespace

// Makes a slider whose moves go into the page's record and registers it under its key. The cards
// below use it for their numeric settings, which differ only in the setup they pass.
SliderRow* PageControls::slider_row(QVBoxLayout* card, SliderSetup setup) {
  // Copied before setup is moved into the row; reading it from setup afterwards would give an
  // unspecified string.
  const std::string key = setup.key;
  auto* row = new SliderRow(std::move(setup));
  row->on_move = [this, key](double v) {
    // Moves reported while the controls are being built are not the operator's and must not be
    // stored as changes.
    if (building_) return;
    // Integer settings are stored as whole numbers: 150.0 becomes 150, while a font scale of 0.85
    // stays a double.
    Record value = row_is_integer(key) ? Record(static_cast<long long>(std::llround(v))) : Record(v);
    set_value(key, value, false, false);
  };
  // Persisting is tied to the release rather than to the moves, so a drag does not ask for it here
  // at each step.
  row->on_release = [this] { host().persist_screen_configs(); };
  card->addWidget(row);
  // slider() and row_is_integer need this entry. A second row with the same key would replace the
  // first one in the lookup.
  sliders_[key] = row;
  return row;
}

bool PageControls::row_is_integer(const std::string& key) const {
  const SliderRow* row = slider(key);
  // A key without a slider counts as an integer setting.
  return !row || row->setup().integer;
}

// Offers the ready-made themes, with the shape and accent of each drawn as its icon. The mark
// depends on the page's shape alone, so a changed accent does not remove it.
void PageControls::preset_card(QVBoxLayout* parent, const Record& cfg) {
  QVBoxLayout* card = _card(parent, "✨", "Tema tombol mulai");
  QGridLayout* g = grid(card, 3);
  const std::string shape = page_shape(cfg, page_);
  int i = 0;
  for (const auto& preset : pages::THEME_PRESETS) {
    auto* button = new QToolButton;
    button->setText(button_text(preset.name));
    button->setIcon(QIcon(shape_thumb(preset.shape, preset.accent, 44)));
    button->setIconSize(QSize(44, 44));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setFixedHeight(88);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setFont(panel_font(9, true));
    const bool chosen = shape == preset.shape;
    set_button_colours(button, chosen ? "#e8effb" : CHIP, CHIP_TEXT, BTN_SOFT_HOVER, 14,
                       std::string("border:2px solid ") + (chosen ? theme::ACCENT : CARD_BG) + ";");
    // The click handler outlives this loop pass, so it captures its own copy of the key.
    const std::string key = preset.key;
    QObject::connect(button, &QToolButton::clicked, button, [this, key] { apply_preset(key); });
    // Three per row: index 4 lands in row 1, column 1.
    g->addWidget(button, i / 3, i % 3);
    ++i;
  }
}

// Offers the single shapes, drawn in the page's accent, and below them the button size. The
// buttons are kept in shape_buttons_ so that paint_shapes can move the mark without building the
// card again.
void PageControls::shape_card(QVBoxLayout* parent, const Record& cfg) {
  QVBoxLayout* card = _card(parent, "⬟", "Bentuk lain");
  QGridLayout* g = grid(card, 3);
  const std::string accent = page_accent(cfg);
  int i = 0;
  for (const auto& shape : pages::SHAPES) {
    auto* button = new QToolButton;
    button->setText(button_text(shape.label));
    button->setIcon(QIcon(shape_thumb(shape.key, accent, 30)));
    button->setIconSize(QSize(30, 30));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setFixedSize(80, 64);
    button->setFont(panel_font(9, true));
    const std::string key = shape.key;
    QObject::connect(button, &QToolButton::clicked, button, [this, key] { set_value("shape", key, true, false); });
    shape_buttons_[key] = button;
    g->addWidget(button, i / 3, i % 3, Qt::AlignHCenter);
    ++i;
  }
  // Must follow the loop, since it colours only the buttons already registered.
  paint_shapes(page_shape(cfg, page_));
  // The setup reads key, label, minimum, maximum, step and whether the value is an integer,
  // followed by the text shown for it: 150 appears as "150 px".
  slider_row(card, {"size", "Ukuran tombol", 80, 300, 5, true,
                    [](double v) { return std::to_string(std::llround(v)) + " px"; }});
}

// Recolours all registered buttons, so the previous choice loses its mark in the same pass. An
// unknown shape leaves none marked.
void PageControls::paint_shapes(const std::string& chosen) {
  for (auto& [key, button] : shape_buttons_) {
    const bool on = key == chosen;
    set_button_colours(button, on ? theme::ACCENT : CHIP, on ? theme::WHITE : CHIP_TEXT,
                       on ? theme::ACCENT_DARK : BTN_SOFT_HOVER, 12);
  }
}

// These switches do not belong to the edited page: their state comes from the host's layout flags,
// and a flip goes to update_db_status instead of set_value.
void PageControls::layouts_card(QVBoxLayout* parent) {
  QVBoxLayout* card = _card(parent, "🧩", "Layout yang ditawarkan");
  note(card, "Tersimpan ke server. Bila hanya satu yang aktif, pelanggan langsung ke pembayaran.", wrap(),
       theme::TEXT_SECOND);
  static const std::pair<const char*, const char*> LAYOUT_FLAGS[] = {
      {"Flipbook", "active_flipbook"},
      {"Newspaper", "active_newspaper"},
      {"Kolase & Strip", "active_kolase"},
      {"Receipt", "active_receipt"},
  };
  for (const auto& [label, flag] : LAYOUT_FLAGS) {
    auto* toggle = new QCheckBox(button_text(label));
    toggle->setFont(panel_font(11, true));
    toggle->setStyleSheet(switch_style(36, 18, "margin-left:16px;margin-bottom:3px;"));
    // Set before the connection below, so showing the current flag does not trigger a save.
    toggle->setChecked(host().layout_flag(flag));
    // A plain copy for the lambda; C++17 does not allow a structured binding such as flag to be
    // captured.
    const std::string name = flag;
    QObject::connect(toggle, &QCheckBox::toggled, toggle, [this, name](bool on) { update_db_status(name, on); });
    card->addWidget(toggle);
  }
}

// Turns the settings listed for this page into integer sliders, so a new entry in that list
// appears here without further code.
void PageControls::settings_card(QVBoxLayout* parent) {
  QVBoxLayout* card = _card(parent, "⏱", "Waktu & perilaku layar ini");
  for (const auto& s : pages::page_settings(page_)) {
    // The formatter runs long after this loop, so it holds the unit by value. With a unit of "s",
    // 30 is shown as "30 s".
    const std::string unit = s.unit;
    slider_row(card, {s.key, s.label, static_cast<double>(s.min), static_cast<double>(s.max),
                      static_cast<double>(s.step), true,
                      [unit](double v) { return std::to_string(std::llround(v)) + " " + unit; }});
  }
}

void PageControls::text_card(QVBoxLayout* parent, const Record& cfg) {
  QVBoxLayout* card = _card(parent, "🔤", "Teks layar ini");
  std::string font = text_or(cfg, "font", "");
  // A page without a font of its own shows the family the theme is using.
  if (font.empty()) font = theme::family();
  // A preset or the admin theme may name a font this machine lacks: the menu
  // still shows what the page asks for, not another font.
  std::vector<std::string> fonts = available_fonts();
  if (std::find(fonts.begin(), fonts.end(), font) == fonts.end()) fonts.insert(fonts.begin(), font);
  font_menu_ = _menu(card, fonts, font, [this](const std::string& f) { set_value("font", f); });
  accent_drop_down(font_menu_);
  // Stored as a factor and shown as a percentage. Rounding matters: 1.15 * 100 gives 114.99… in
  // floating point, which would be cut to 114 without it.
  slider_row(card, {"font_scale", "Skala ukuran teks", 0.7, 1.5, 0.05, false,
                    [](double v) { return std::to_string(std::lround(v * 100.0)) + "%"; }});
}

// Gives two ways to the same setting: a swatch stores its colour directly, while typed text goes
// through apply_hex. The entry starts with the accent in use, even when that is just the theme's.
void PageControls::colour_card(QVBoxLayout* parent, const Record& cfg) {
  QVBoxLayout* card = _card(parent, "🎨", "Warna aksen layar ini");
  auto* g = new QGridLayout;
  g->setContentsMargins(14, 4, 14, 6);
  g->setSpacing(4);
  int i = 0;
  for (const char* colour : SWATCHES) {
    auto* button = new QPushButton;
    button->setFixedSize(26, 26);
    button->setCursor(Qt::PointingHandCursor);
    const std::string value = colour;
    QObject::connect(button, &QPushButton::clicked, button, [this, value] { set_value("color", value); });
    // The key is the colour exactly as listed; paint_swatches takes the button's own colour from
    // it.
    swatches_[value] = button;
    g->addWidget(button, i / 6, i % 6);
    ++i;
  }
  // Columns 0 to 5 hold the swatches. The empty seventh takes the spare width and keeps them
  // together on the left.
  g->setColumnStretch(6, 1);
  card->addLayout(g);
  const std::string accent = page_accent(cfg);
  paint_swatches(accent);

  auto* row = new QHBoxLayout;
  row->setContentsMargins(14, 2, 14, 8);
  colour_entry_ = new QLineEdit(qs(accent));
  colour_entry_->setPlaceholderText("#rrggbb");
  // Well above the 7 characters of "#rrggbb", so a value pasted with some blanks around it is not
  // cut off.
  colour_entry_->setMaxLength(32);
  colour_entry_->setFixedSize(120, 32);
  colour_entry_->setFont(panel_font(11));
  colour_entry_->setStyleSheet(
      QString("QLineEdit{background:%1;border:1px solid %2;border-radius:10px;padding:0 8px;}").arg(CHIP, CARD_LINE));
  // Enter and the button below run the same step, so both treat the text alike.
  QObject::connect(colour_entry_, &QLineEdit::returnPressed, colour_entry_, [this] { apply_hex(); });
  QPushButton* use = _soft(nullptr, "Pakai", [this] { apply_hex(); });
  use->setFixedWidth(70);
  row->addWidget(colour_entry_);
  row->addWidget(use);
  row->addStretch(1);
  card->addLayout(row);
}

void PageControls::paint_swatches(const std::string& chosen) {
  // Compared in lower case on both sides, so "#FF8800" marks the swatch "#ff8800". A colour
  // outside the swatches marks none.
  const std::string want = lower(chosen);
  for (auto& [colour, button] : swatches_) {
    const bool on = lower(colour) == want;
    set_button_colours(button, colour, theme::WHITE, colour, 8,
                       std::string("border:2px solid ") + (on ? theme::TEXT_STRONG : CARD_BG) + ";");
    // Keeps the mark readable as a property, without having to parse the style sheet.
    button->setProperty("inspector_chosen", on);
  }
}

// Serves two cards with one body: sounds, which get a play button beside the menu, and plain
// options. The flag picks the list, the title and the handler for a new choice.
void PageControls::choice_card(QVBoxLayout* parent, const Record& cfg, bool with_preview) {
  std::vector<const pages::PageChoiceMenu*> menus;
  // The pointers refer to the list's own entries, which must stay in place until the loop below is
  // done.
  for (const auto& m : with_preview ? pages::PAGE_CHOICES() : pages::PAGE_OPTIONS())
    if (m.page == page_) menus.push_back(&m);
  // Checked before the card is made, so a page without such choices gets no empty card.
  if (menus.empty()) return;
  QVBoxLayout* card = _card(parent, with_preview ? "🔊" : "⚙", with_preview ? "Suara layar ini" : "Opsi layar ini");
  for (const auto* menu : menus) {
    auto* label = row_label(menu->label);
    label->setContentsMargins(14, 6, 14, 2);
    card->addWidget(label);
    std::vector<std::string> labels;
    // The menu works with the shown labels, so the handlers receive a label together with the
    // setting's key, not the stored value.
    for (const auto& c : menu->choices) labels.push_back(c.second);
    const std::string key = menu->key;
    QComboBox* box = nullptr;
    if (with_preview) {
      // The menu and its preview button share one row.
      auto* row = new QHBoxLayout;
      row->setContentsMargins(0, 0, 12, 0);
      auto* menu_column = new QVBoxLayout;
      box = _menu(menu_column, labels, current_label(*menu, cfg, page_),
                  [this, key](const std::string& shown) { pick_sound(key, shown); }, 6);
      box->setFixedHeight(32);
      accent_drop_down(box);
      QPushButton* play = _soft(nullptr, "▶", [this, key] {
        // Read at the click, so the button plays the sound chosen by then and not the one from
        // when the card was built. Without a stored sound it plays the default.
        const Record now = page_record();
        sound::preview(text_or(now, key, sound::DEFAULT));
      });
      play->setFixedWidth(44);
      row->addLayout(menu_column, 1);
      row->addWidget(play);
      card->addLayout(row);
    } else {
      box = _menu(card, labels, current_label(*menu, cfg, page_),
                  [this, key](const std::string& shown) { pick_option(key, shown); }, 6);
    }
    // The name carries the setting's key, so a menu can be found among the panel's widgets.
    box->setObjectName(qs("choice_" + key));
  }
}

// Lists what the live page reports as adjustable, so the card matches the screen at the time of
// building. An element that may be hidden gets a switch; the others appear as plain lines.
void PageControls::elements_card(QVBoxLayout* parent) {
  QVBoxLayout* card = _card(parent, "✥", "Elemen layar ini");
  note(card, "Seret pegangan ✥ untuk memindahkan, ⤡ (pojok kanan-bawah) untuk mengubah ukuran.", wrap(),
       theme::TEXT_SECOND);
  KioskPage* screen = host().frame(page_);
  // A page the host cannot supply is treated like one without elements and leads to the same note.
  const auto elements = screen ? screen->editables() : std::vector<EditableScreen::Element>{};
  if (elements.empty()) note(card, "(layar ini belum punya elemen yang bisa diatur)", wrap(), theme::MUTED);
  for (const auto& e : elements) {
    const std::string text = e.label + (e.resizable ? "  ⤡" : "");
    if (e.hideable) {
      auto* toggle = new QCheckBox(button_text(text));
      toggle->setFont(panel_font(10));
      toggle->setStyleSheet(switch_style(38, 18, "margin-left:14px;"));
      // screen is not null here, because a null screen gives an empty list and the loop does not
      // run. The state is set before connecting, so building toggles nothing.
      toggle->setChecked(screen->is_visible(e.key));
      const std::string key = e.key;
      QObject::connect(toggle, &QCheckBox::toggled, toggle, [this, key](bool on) { toggle_element(key, on); });
      card->addWidget(toggle);
    } else {
      // The bullet stands where a hideable element has its switch.
      auto* label = new QLabel(qs("•  " + text));
      label->setFont(panel_font(10));
      set_label_colour(label, theme::TEXT);
      label->setContentsMargins(14, 2, 14, 2);
      card->addWidget(label);
    }
  }
  auto* row = new QHBoxLayout;
  row->setContentsMargins(12, 6, 12, 4);
  row->setSpacing(6);
  // Both resets concern the whole page, not one element, and are offered even when the list is
  // empty.
  row->addWidget(_soft(nullptr, "↺  Posisi", [this] { reset_positions(); }));
  row->addWidget(_soft(nullptr, "↺  Ukuran", [this] { reset_sizes(); }));
  card->addLayout(row);
}

}  // namespace tavelune::inspector

#pragma once
#include <QPointer>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core_logic/record.hpp"
#include "ui_screens/inspector/layout_flag_saves.hpp"
#include "ui_screens/inspector/slider_row.hpp"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace tavelune {

class InspectorHost;
class SectionContext;

namespace inspector {


inline constexpr std::array<const char*, 12> SWATCHES{"#c62828", "#e53e7a", "#dd6b20", "#d69e2e", "#38a169", "#2f855a",
                                                      "#3182ce", "#00b5d8", "#6b46c1", "#9f7aea", "#2d3748", "#1a202c"};

// The cards of the Tampilan section that edit the page configuration of the
// screen being edited. Every control writes through set_value (or the
// controller, for presets and layout flags) and reports in the panel's
// status line. Built into `box` per page; the panel decides when.
class PageControls {
 public:
  // `all_screens` reads the panel's all-screens switch; `rebuild` asks the
  // panel for a forced rebuild of these controls.
  PageControls(QWidget* box, SectionContext& ctx, std::function<bool()> all_screens, std::function<void()> rebuild);

  // Replaces the box's content with the cards of `page`.
  void build(const std::string& page);
  const std::string& page() const { return page_; }
  int builds() const { return builds_; }

  // The single write path: `key` = `value` (and the local mark) on the edited
  // screen, or on every screen when the all-screens choice (the panel's
  // switch unless given) is on; each target restyles itself.
  void set_value(const std::string& key, const Record& value, bool persist = true,
                 std::optional<bool> all_screens = std::nullopt);
  void apply_preset(const std::string& key);
  void apply_hex();
  void pick_sound(const std::string& key, const std::string& label);
  void pick_option(const std::string& key, const std::string& label);
  void toggle_element(const std::string& key, bool on);
  void reset_positions();
  void reset_sizes();
  // Offers a layout (1) or not (0): the controller's flag at once, the server
  // in the background.
  void update_db_status(const std::string& flag, bool on);

  // What the tests look at.
  SliderRow* slider(const std::string& key) const;
  QToolButton* shape_button(const std::string& shape) const;
  QPushButton* swatch(const std::string& colour) const;
  QLineEdit* colour_entry() const { return colour_entry_; }
  QComboBox* font_menu() const { return font_menu_; }
  QWidget* content() const { return content_; }

 private:
  InspectorHost& host() const;
  Record page_record() const;
  int wrap() const;
  void preset_card(QVBoxLayout* parent, const Record& cfg);
  void shape_card(QVBoxLayout* parent, const Record& cfg);
  void layouts_card(QVBoxLayout* parent);
  void settings_card(QVBoxLayout* parent);
  void text_card(QVBoxLayout* parent, const Record& cfg);
  void colour_card(QVBoxLayout* parent, const Record& cfg);
  void choice_card(QVBoxLayout* parent, const Record& cfg, bool with_preview);
  void elements_card(QVBoxLayout* parent);
  SliderRow* slider_row(QVBoxLayout* card, SliderSetup setup);
  bool row_is_integer(const std::string& key) const;
  void set_initial_values(const Record& cfg);
  void paint_shapes(const std::string& chosen);
  void paint_swatches(const std::string& chosen);

  QWidget* box_;
  SectionContext& ctx_;
  std::function<bool()> all_screens_;
  std::function<void()> rebuild_;
  // The box outlives rebuilds of the cards, so a late answer still reaches
  // the status line; it never outlives the panel.
  LayoutFlagSaves layout_saves_;
  std::string page_;
  int builds_ = 0;
  bool building_ = false;
  QPointer<QWidget> content_;
  std::map<std::string, SliderRow*> sliders_;
  std::map<std::string, QToolButton*> shape_buttons_;
  std::map<std::string, QPushButton*> swatches_;
  QLineEdit* colour_entry_ = nullptr;
  QComboBox* font_menu_ = nullptr;
};

}  // namespace inspector
}  // namespace tavelune

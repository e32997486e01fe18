#pragma once
#include <functional>
#include <string>
#include <vector>

#include "ui_screens/inspector/panel_style.hpp"

class QAbstractButton;
class QComboBox;
class QFont;
class QLabel;
class QPushButton;
class QString;
class QVBoxLayout;
class QWidget;

// The shared builders of the inspector's cards and controls. Each adds to a
// vertical layout and returns what the caller fills or keeps.
namespace tavelune::inspector {

// The theme family at a design size (points at 96 dpi), independent of the
// font chosen for the screens.
QFont panel_font(int size, bool bold = false);

// Button and switch texts are shown as written: "&" marks no shortcut here.
QString button_text(const std::string& text);
// The text a button shows, as written.
std::string shown_text(const QAbstractButton* button);

// A heading in capitals, then a white card; returns the card's own layout.
QVBoxLayout* _card(QVBoxLayout* parent, const std::string& icon, const std::string& title);

struct SoftColours {
  std::string colour = BTN_SOFT;
  std::string hover = BTN_SOFT_HOVER;
  std::string text;   // empty: the theme's TEXT
};
// A soft button 36 px high; not added to any layout.
QPushButton* _soft(QWidget* parent, const std::string& text, std::function<void()> command,
                   const SoftColours& colours = {});

// An explanatory label inside a card, wrapped at `wrap` px.
QLabel* _ket(QVBoxLayout* card, const std::string& text, int wrap);

// An option menu (a `DropDownMenu`); `command` gets the chosen text.
QComboBox* _menu(QVBoxLayout* card, const std::vector<std::string>& values, const std::string& current,
                 std::function<void(const std::string&)> command, int bottom_margin = 6);

// The status box at the foot of a section; returns its label.
QLabel* _status(QVBoxLayout* parent, int wrap);

// Text colour of a label ("#rrggbb"), kept where tests can read it back.
void set_label_colour(QLabel* label, const std::string& colour);
std::string label_colour(const QLabel* label);

// A button's background, text and hover colours (plus any further style
// rules), kept where tests can read them back.
void set_button_colours(QAbstractButton* button, const std::string& colour, const std::string& text,
                        const std::string& hover, int radius, const std::string& extra = "");
std::string button_colour(const QAbstractButton* button);
std::string button_text_colour(const QAbstractButton* button);

}  // namespace tavelune::inspector

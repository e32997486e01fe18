#pragma once
#include <QColor>
#include <QComboBox>
#include <string>

// The inspector's option menu. Its drop-down arrow is painted here as a
// small downward triangle in the panel's colours: a style sheet can only
// show an arrow as a picture, and the platform's own arrow keeps the grey of
// whatever style the desktop has.
namespace tavelune::inspector {

class DropDownMenu : public QComboBox {
 public:
  explicit DropDownMenu(QWidget* parent = nullptr);

  void set_arrow_colour(const std::string& colour);
  std::string arrow_colour() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor arrow_;
};

// Style sheet rules that leave the drop-down arrow to the menu's own painting.
inline constexpr const char* NO_SHEET_ARROW = "QComboBox::down-arrow{image:none;border:none;width:0;height:0;}";

}  // namespace tavelune::inspector

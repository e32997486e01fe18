#pragma once
#include <functional>
#include <map>
#include <string>

class QPushButton;
class QVBoxLayout;

namespace tavelune::inspector {

// The card "Layar yang diedit": one button per editable screen, two per row;
// a click asks for that screen. Returns the buttons by page key.
std::map<std::string, QPushButton*> build_navigation_card(QVBoxLayout* body,
                                                          std::function<void(const std::string&)> show);
// The edited screen's button in the accent, the others on chips.
void paint_navigation(const std::map<std::string, QPushButton*>& buttons, const std::string& page);

}  // namespace tavelune::inspector

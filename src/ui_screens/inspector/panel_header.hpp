#pragma once
#include <functional>
#include <map>
#include <string>

class QFrame;
class QLabel;
class QPushButton;

// The top of the inspector panel: the title row with the display scale (on a
// line of its own where it does not fit beside the title) and the hide chip,
// the page line, then the tab bar of the three sections.
namespace tavelune::inspector {

struct PanelHeader {
  QFrame* frame = nullptr;
  QLabel* title = nullptr;
  QLabel* page_line = nullptr;
  QLabel* scale = nullptr;   // the display scale the screens are drawn at
  QPushButton* hide = nullptr;
};
// `panel_width`: the width of the panel the header spans.
PanelHeader build_header(int panel_width, std::function<void()> hide);

inline constexpr const char* TAMPILAN = "tampilan";
inline constexpr const char* KAMERA = "kamera";
inline constexpr const char* PRINTER = "printer";

struct TabBar {
  QFrame* frame = nullptr;
  std::map<std::string, QPushButton*> tabs;   // by section key
};
TabBar build_tab_bar(std::function<void(const std::string&)> choose);
// The current section's tab light on the strip, the others on chips.
void paint_tabs(const TabBar& bar, const std::string& current);

}  // namespace tavelune::inspector

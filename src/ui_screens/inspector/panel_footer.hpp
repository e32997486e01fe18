#pragma once
#include <functional>

class QFrame;
class QLabel;
class QPushButton;

namespace tavelune::inspector {

inline constexpr const char* HINT = "Seret pegangan ✥ di layar untuk memindahkan elemen.";

// The foot of the panel: the one status line every section writes, and the
// button that closes the inspector.
struct PanelFooter {
  QFrame* frame = nullptr;
  QLabel* status = nullptr;
  QPushButton* close = nullptr;
};
PanelFooter build_footer(int wrap, std::function<void()> close);

}  // namespace tavelune::inspector

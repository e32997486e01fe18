#pragma once
#include <functional>

class QPushButton;
class QWidget;

namespace tavelune {

// While the inspector panel is slid out in edit mode: the red badge at the
// top ("MODE EDIT ...") and the dark edge handle "‹" on the right. Tapping
// either brings the panel back.
QPushButton* make_edit_badge(QWidget* window, std::function<void()> on_tap);
QPushButton* make_edge_handle(QWidget* window, std::function<void()> on_tap);

// Puts both where they belong in a window of the current size.
void place_edit_badge(QPushButton* badge, const QWidget* window);
void place_edge_handle(QPushButton* handle, const QWidget* window);

}  // namespace tavelune

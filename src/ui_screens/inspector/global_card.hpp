#pragma once

class QCheckBox;
class QVBoxLayout;

namespace tavelune {
class InspectorSidebar;
}

namespace tavelune::inspector {

// The card "Global — semua layar": the all-screens switch, the background
// picture of every screen, the page resets and the operator PIN. Returns the
// switch.
QCheckBox* build_global_card(QVBoxLayout* body, InspectorSidebar& panel);

inline constexpr const char* PICTURE_FILTER = "Image Files (*.jpg *.png *.jpeg)";

}  // namespace tavelune::inspector

#pragma once

class QVBoxLayout;

namespace tavelune {
class SectionContext;
}

namespace tavelune::inspector {

// "🔒  PIN operator": set or clear the operator PIN from the panel. The PIN
// leaves the entry field at once and is never shown or logged.
void build_pin_row(QVBoxLayout* card, SectionContext& ctx);

}  // namespace tavelune::inspector

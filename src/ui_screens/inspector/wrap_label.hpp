#pragma once
#include <QLabel>
#include <algorithm>

namespace tavelune::inspector {

// A word-wrapped label that wraps at its own maximum width. Layouts ask a
// label's height for the width of the whole column, not for the narrower
// width it is capped to, so a plain QLabel got fewer lines' height than it
// draws and the control below was laid over its last lines.
class WrapLabel : public QLabel {
 public:
  // Plain text always: status lines and notes carry texts from the server and
  // the printer driver, which must never be read as markup.
  explicit WrapLabel(const QString& text = {}, int wrap = QWIDGETSIZE_MAX) : QLabel(text) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setMaximumWidth(wrap);
  }
  int heightForWidth(int width) const override { return QLabel::heightForWidth(std::min(width, maximumWidth())); }
};

}  // namespace tavelune::inspector

/*
 * Gives screens their shared ground: a background in the theme colour, a time limit looked up in
 * the app's screen records, and the timeout that ends the session. The page key ties these
 * together, being the object name, the key of the record and the name compared with the frame now
 * shown.
 */
#include "ui_screens/kiosk_page.hpp"

#include <QLabel>
#include <QVBoxLayout>

#include "app/photo_booth_app.hpp"
#include "ui_screens/page_config.hpp"
#include "ui_screens/theme.hpp"

namespace tavelune {

KioskPage::KioskPage(std::string page_key, QWidget* parent, PhotoBoothApp& app)
    : QWidget(parent), app_(app), page_key_(std::move(page_key)) {
  setObjectName(QString::fromStdString(page_key_));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(theme::BG));
  setPalette(pal);
}

int KioskPage::timer_seconds() const {
  const Record* cfg = find_key(app_.screen_configs, page_key_);
  if (cfg) {
    if (const Record* t = find_key(*cfg, "timer")) {
      // A negative limit becomes 0, which means none; a value that as_int() cannot read falls
      // through to the page's default.
      if (auto v = as_int(*t)) return static_cast<int>(std::max(0LL, *v));
    }
  }
  return pages::DEFAULT_TIMER(page_key_);
}

void KioskPage::on_timer_expired() { app_.end_session("timeout"); }

bool KioskPage::sedang_tampil() const { return app_.current_frame_name == page_key_; }

void KioskPage::gambar_ulang_penuh() {
  // Cleared before drawing, so a request raised during redraw_ui() stays pending.
  gambar_tertunda = false;
  redraw_ui();
}

PlaceholderPage::PlaceholderPage(std::string page_key, QWidget* parent, PhotoBoothApp& app)
    : KioskPage(std::move(page_key), parent, app), label_(new QLabel(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label_, 0, Qt::AlignCenter);
  label_->setText(QString::fromStdString(this->page_key()));
  QFont f(QString::fromStdString(theme::family()), 28, QFont::Bold);
  label_->setFont(f);
  label_->setStyleSheet(QString("color: %1;").arg(theme::TEXT));
}

void PlaceholderPage::redraw_ui() { ++redraw_count_; }

}  // namespace tavelune

/*
 * Draws the keypad over the window and carries an entry from key tap to verdict. Taps fill
 * entered_, submit() hands a copy to a worker, and checked() receives the answer on the GUI
 * thread, updates the shared attempt counter and either closes the keypad and grants access or
 * shows the error. refresh() derives dots, waiting message and key state from the current fields,
 * so it has to follow each change to them that should be visible.
 */
#include "app/pin_keypad.hpp"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core_logic/diag.hpp"
#include "kiosk_base/run_async.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune {
namespace {

constexpr const char* HINT = "Masukkan PIN operator untuk membuka mode edit.";

// The division is integral: 12 becomes 16 pixels, while 11 becomes 14.
QFont design_font(int size, bool bold) {
  QFont f(QString::fromStdString(theme::family()));
  f.setPixelSize(size + size / 3);   // design sizes are points at 96 dpi
  f.setBold(bold);
  return f;
}

QPushButton* key(QWidget* parent, const QString& text, const char* colour, const char* hover, const char* ink) {
  auto* b = new QPushButton(text, parent);
  b->setFont(design_font(16, true));
  b->setFixedSize(84, 60);
  b->setStyleSheet(QString("QPushButton{background:%1;color:%3;border:none;border-radius:16px;}"
                           "QPushButton:hover{background:%2;}QPushButton:disabled{color:#b8bec9;}")
                       .arg(colour, hover, ink));
  return b;
}

}  // namespace

// Holds the attempt counter by reference, so the counter must outlive the keypad. The hash is
// fetched through a function at each submit, so a PIN changed in the meantime is honoured.
PinKeypad::PinKeypad(QWidget* window, operator_pin::Attempts& attempts, std::function<std::string()> stored_hash,
                     std::function<void()> on_granted)
    : QFrame(window),
      attempts_(attempts),
      stored_hash_(std::move(stored_hash)),
      on_granted_(std::move(on_granted)),
      now_([] { return operator_pin::Attempts::Clock::now(); }) {
  setObjectName("pinKeypad");
  // The name selector keeps the translucent background off the child widgets, which would
  // otherwise inherit it.
  setStyleSheet("#pinKeypad{background:rgba(26,29,36,150);}");
  card_ = new QFrame(this);
  card_->setObjectName("pinCard");
  card_->setStyleSheet(QString("#pinCard{background:%1;border-radius:24px;}").arg(theme::WHITE));
  auto* col = new QVBoxLayout(card_);
  col->setContentsMargins(28, 24, 28, 24);
  col->setSpacing(10);

  auto* title = new QLabel(QString::fromUtf8("🔒  PIN Operator"), card_);
  title->setFont(design_font(18, true));
  title->setStyleSheet(QString("color:%1;").arg(theme::TEXT_STRONG));
  title->setAlignment(Qt::AlignCenter);
  col->addWidget(title);
  dots_ = new QLabel(card_);
  dots_->setFont(design_font(20, true));
  dots_->setAlignment(Qt::AlignCenter);
  dots_->setStyleSheet(QString("color:%1;").arg(theme::TEXT));
  col->addWidget(dots_);
  message_ = new QLabel(card_);
  message_->setFont(design_font(11, false));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  // Three keys of 84 and two gaps of 10 make 272, so a long message wraps at the grid's width
  // instead of widening the card.
  message_->setFixedWidth(3 * 84 + 2 * 10);
  col->addWidget(message_);

  auto* grid = new QGridLayout;
  grid->setSpacing(10);
  for (int d = 1; d <= 9; ++d) {
    auto* b = key(card_, QString::number(d), theme::SURFACE_LIGHT, theme::INSET, theme::TEXT_STRONG);
    connect(b, &QPushButton::clicked, this, [this, d] { press_digit(static_cast<char>('0' + d)); });
    // Digits run row by row from the top: 5 lands in row 1, column 1, and 7 in row 2, column 0.
    grid->addWidget(b, (d - 1) / 3, (d - 1) % 3);
    keys_.push_back(b);
  }
  auto* erase_key = key(card_, QString::fromUtf8("⌫"), theme::SURFACE_LIGHT, theme::INSET, theme::TEXT_STRONG);
  connect(erase_key, &QPushButton::clicked, this, [this] { erase(); });
  auto* zero = key(card_, "0", theme::SURFACE_LIGHT, theme::INSET, theme::TEXT_STRONG);
  connect(zero, &QPushButton::clicked, this, [this] { press_digit('0'); });
  auto* ok = key(card_, "OK", theme::ACCENT, theme::ACCENT_DARK, theme::WHITE);
  connect(ok, &QPushButton::clicked, this, [this] { submit(); });
  grid->addWidget(erase_key, 3, 0);
  grid->addWidget(zero, 3, 1);
  grid->addWidget(ok, 3, 2);
  keys_.push_back(erase_key);
  keys_.push_back(zero);
  keys_.push_back(ok);
  col->addLayout(grid);

  auto* cancel_key = new QPushButton("Batal", card_);
  cancel_key->setFont(design_font(12, true));
  cancel_key->setFixedHeight(44);
  cancel_key->setStyleSheet(QString("QPushButton{background:%1;color:%2;border:none;border-radius:22px;}"
                                    "QPushButton:hover{background:%3;}")
                                .arg(theme::INSET, theme::TEXT, theme::LINE));
  connect(cancel_key, &QPushButton::clicked, this, [this] { cancel(); });
  col->addWidget(cancel_key);

  wait_timer_ = new QTimer(this);
  // Four ticks a second keep the displayed seconds close to the real wait.
  wait_timer_->setInterval(250);
  connect(wait_timer_, &QTimer::timeout, this, [this] { refresh(); });
  hide();
}

void PinKeypad::open() {
  entered_.clear();
  ++round_;
  checking_ = false;
  setGeometry(parentWidget()->rect());
  // The hint goes in before refresh(), which replaces it with the remaining time if a wait from
  // earlier entries is still running.
  show_message(HINT, theme::TEXT_SECOND);
  refresh();
  show();
  raise();
}

// Also the closing step after a correct PIN. The attempt counter is left alone here.
void PinKeypad::cancel() {
  ++round_;   // a check still running is forgotten
  checking_ = false;
  entered_.clear();
  wait_timer_->stop();
  hide();
}

bool PinKeypad::accepts_entry() const { return !checking_ && attempts_.seconds_left(now_()) == 0; }

void PinKeypad::press_digit(char digit) {
  if (!accepts_entry() || digit < '0' || digit > '9' || entered_.size() >= operator_pin::MAX_DIGITS) return;
  entered_.push_back(digit);
  refresh();
}

void PinKeypad::erase() {
  if (!accepts_entry() || entered_.empty()) return;
  entered_.pop_back();
  refresh();
}

void PinKeypad::submit() {
  if (!accepts_entry()) return;
  if (entered_.size() < operator_pin::MIN_DIGITS) {
    show_message("PIN terdiri dari 4 sampai 8 angka.", theme::WARNING);
    return;
  }
  // Set before refresh() so that the keys are disabled while the worker runs and a second submit
  // is refused.
  checking_ = true;
  show_message(QString::fromUtf8("Memeriksa…"), theme::TEXT_SECOND);
  refresh();
  const unsigned long round = round_;
  // PIN and hash are copied into the task here on the GUI thread, so the worker never reads the
  // widget's fields.
  run_async(
      this, [pin = entered_, stored = stored_hash_()] { return operator_pin::verify_pin(pin, stored); },
      std::function<void(bool)>([this, round](bool ok) {
        // An answer counts only for the round that asked: submitted in round 3, it is dropped once
        // cancel() or open() has moved on to 4.
        if (round == round_) checked(ok);
      }));
  // The worker has its own copy, so the entry can go now. The dots drawn above stay filled until
  // the next refresh().
  entered_.assign(entered_.size(), '\0');
  entered_.clear();
}

void PinKeypad::checked(bool ok) {
  checking_ = false;
  if (ok) {
    attempts_.succeeded();
    // Called after the counter has changed, so the listener sees the new count.
    if (on_attempts_changed_) on_attempts_changed_();
    diag("inspector", "PIN operator benar — mode edit dibuka");
    // Closes the keypad before access is granted, so whatever on_granted_ opens does not appear
    // beneath it.
    cancel();
    if (on_granted_) on_granted_();
    return;
  }
  attempts_.failed(now_());
  if (on_attempts_changed_) on_attempts_changed_();
  diag("inspector", "PIN operator salah (" + std::to_string(attempts_.failures()) + "x berturut-turut)");
  // Stays visible only if no wait is due; otherwise refresh() overwrites it with the countdown.
  show_message("PIN salah.", theme::ACCENT);
  refresh();
}

std::string PinKeypad::message() const { return message_->text().toStdString(); }

void PinKeypad::show_message(const QString& text, const char* colour) {
  message_->setText(text);
  message_->setStyleSheet(QString("color:%1;").arg(colour));
}

// Shows at least the minimum number of places. With a minimum of 4, two digits give two filled and
// two hollow dots, and six digits give six filled ones.
void PinKeypad::refresh() {
  QString dots;
  for (std::size_t i = 0; i < operator_pin::MAX_DIGITS; ++i)
    if (i < entered_.size() || i < operator_pin::MIN_DIGITS) dots += QString::fromUtf8(i < entered_.size() ? "● " : "○ ");
  dots_->setText(dots.trimmed());
  const int wait = attempts_.seconds_left(now_());
  if (wait > 0) {
    show_message(QString("PIN salah. Coba lagi dalam %1 dtk").arg(wait), theme::ACCENT);
    if (!wait_timer_->isActive()) wait_timer_->start();
  } else if (wait_timer_->isActive()) {
    // A running timer with no wait left means the wait has just ended. Stopping it makes the
    // invitation appear once, so later refreshes leave other messages alone.
    wait_timer_->stop();
    show_message("Silakan coba lagi.", theme::TEXT_SECOND);
  }
  const bool open_for_keys = accepts_entry();
  // The cancel key is not in keys_, so the keypad can be closed during a check or a wait.
  for (auto* k : keys_) k->setEnabled(open_for_keys);
}

void PinKeypad::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // The card takes its natural size before being centred, since its position depends on it: a 328
  // pixel card in a width of 1280 starts at 476.
  card_->adjustSize();
  card_->move((width() - card_->width()) / 2, (height() - card_->height()) / 2);
}

}  // namespace tavelune

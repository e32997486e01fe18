#pragma once
#include <QFrame>
#include <functional>
#include <string>

#include "core_logic/operator_pin.hpp"

class QLabel;
class QPushButton;
class QTimer;

namespace tavelune {

// The operator PIN keypad laid over the whole window before edit mode opens:
// digits, erase, OK and cancel. The check of the slow hash runs on a worker
// thread; wrong entries in a row make the keypad wait longer and longer
// (the count lives in `attempts`, so closing the keypad does not reset it).
class PinKeypad : public QFrame {
  Q_OBJECT
 public:
  PinKeypad(QWidget* window, operator_pin::Attempts& attempts, std::function<std::string()> stored_hash,
            std::function<void()> on_granted);

  void open();
  void cancel();

  // The keys, as a tap on them.
  void press_digit(char digit);
  void erase();
  void submit();

  const std::string& entered() const { return entered_; }
  std::string message() const;
  bool checking() const { return checking_; }
  // Whether digits are taken now (not while checking or waiting).
  bool accepts_entry() const;
  // Monotonic time; tests stand in their own.
  void set_clock(std::function<operator_pin::Attempts::Clock::time_point()> now) { now_ = std::move(now); }
  // Told after every checked entry, so the count can be kept.
  void set_on_attempts_changed(std::function<void()> f) { on_attempts_changed_ = std::move(f); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void checked(bool ok);
  void refresh();
  void show_message(const QString& text, const char* colour);

  operator_pin::Attempts& attempts_;
  std::function<std::string()> stored_hash_;
  std::function<void()> on_granted_;
  std::function<operator_pin::Attempts::Clock::time_point()> now_;
  std::function<void()> on_attempts_changed_;
  std::string entered_;
  bool checking_ = false;
  // Answers of a check started before the keypad was closed are dropped.
  unsigned long round_ = 0;
  QFrame* card_ = nullptr;
  QLabel* dots_ = nullptr;
  QLabel* message_ = nullptr;
  std::vector<QPushButton*> keys_;
  QTimer* wait_timer_ = nullptr;
};

}  // namespace tavelune

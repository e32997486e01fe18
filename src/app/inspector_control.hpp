#pragma once
#include <QObject>
#include <functional>
#include <string>

#include "core_logic/operator_pin.hpp"
#include "kiosk_base/kiosk_timing.hpp"

class QEvent;
class QPushButton;
class QTimer;
class QWidget;

namespace tavelune {

class CornerHold;
class InspectorHost;
class InspectorSidebar;
class KioskSettings;
class KioskWindow;
class PageStyles;
class PinKeypad;

// The inspector beside the screens: the corner hold and F2 that ask for it,
// the operator PIN in front of it, the panel slid in and out (with the badge
// and handle that bring it back), and edit mode while it is open.
class InspectorControl : public QObject {
  Q_OBJECT
 public:
  // What the inspector works on: the window with its screens and edit mode,
  // the settings holding the PIN, the styles it stores on closing, the
  // panel's host, and the session's countdown it holds while editing.
  struct Links {
    KioskWindow& window;
    KioskSettings& settings;
    PageStyles& styles;
    InspectorHost& host;
    std::function<bool()> has_session;
    std::function<void()> stop_countdown;
    std::function<void()> restart_countdown;
  };
  InspectorControl(Links links, const KioskTiming& timing);
  ~InspectorControl() override;

  // Opens the inspector (behind the operator PIN when one is set), or closes it.
  void request_inspector();
  int requests() const { return requests_; }   // how often the inspector was asked for
  void toggle_inspector();
  void close_inspector();
  void sembunyikan_panel(bool sembunyi = true);
  // The panel follows the screen now shown.
  void panel_follows(const std::string& page);

  // What the inspector panel sees of the kiosk.
  InspectorHost& host() { return links_.host; }
  InspectorSidebar* sidebar() const { return sidebar_; }   // built on first use
  int panel_width() const { return panel_width_; }
  // The panel's holder, the badge and handle shown while it is slid out, the
  // corner hold and the PIN keypad (null until first needed).
  QWidget* panel_holder() const { return panel_holder_; }
  bool panel_shown() const { return panel_in_; }
  QPushButton* edit_badge() const { return edit_badge_; }
  QPushButton* edge_handle() const { return edge_handle_; }
  CornerHold& corner_hold() { return *corner_hold_; }
  PinKeypad* pin_keypad() const { return pin_keypad_; }
  // Whether `pin` is the operator PIN (true when none is set); a wrong one
  // counts as a failed entry and, like the keypad's, waits. Checks the slow
  // hash on the calling thread.
  bool operator_pin_matches(const std::string& pin, std::string& error);

  // Corner-hold presses and releases, and the window's resizes.
  void watch_window_event(QObject* watched, QEvent* event);

 private:
  void build_inspector_panel();
  void slide_panel(bool in);
  void show_hidden_panel_marks(bool show);
  void place_overlays();
  void hidden_panel_timeout();
  // Keeps the count of wrong entries beside the hash in config.json.
  void store_pin_attempts();

  Links links_;
  const KioskTiming& timing_;
  int requests_ = 0;
  InspectorSidebar* sidebar_ = nullptr;
  int panel_width_ = 380;
  QWidget* panel_holder_ = nullptr;
  bool panel_in_ = false;
  QPushButton* edit_badge_ = nullptr;
  QPushButton* edge_handle_ = nullptr;
  QTimer* hidden_close_timer_ = nullptr;
  CornerHold* corner_hold_ = nullptr;
  PinKeypad* pin_keypad_ = nullptr;
  operator_pin::Attempts pin_attempts_;
};

}  // namespace tavelune

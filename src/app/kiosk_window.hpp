#pragma once
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/navigation.hpp"
#include "kiosk_base/kiosk_timing.hpp"

class QBoxLayout;
class QStackedLayout;
class QTimer;

namespace tavelune {

class KioskHost;
class KioskPage;

// The kiosk's main window: the eight screens in one cell, the only place that
// switches them, and edit mode. What a screen change means for the session or
// the inspector, the window leaves to the kiosk around it. GUI thread only.
class KioskWindow : public QWidget {
  Q_OBJECT
 public:
  using PageFactory = std::function<KioskPage*(const std::string& page, QWidget* parent, KioskHost& host)>;
  struct Links {
    // Pairing and session, for the navigation rules (edit mode is the window's).
    std::function<nav::NavState()> nav_state;
    // `page` now shows (hooks run).
    std::function<void(const std::string& page)> page_shown;
    // Presses, releases and resizes anywhere in the window, for the corner hold.
    std::function<void(QObject* watched, QEvent* event)> watch_event;
    // F2.
    std::function<void()> inspector_key;
  };

  KioskWindow(Links links, const KioskTiming& timing, bool windowed);
  ~KioskWindow() override;
  // The window no longer reacts to keys and presses (on the way out).
  void stop_watching();

  // Creates the eight screens once (empty factory: the kiosk's own) and
  // styles them.
  void build_screens(const PageFactory& factory, KioskHost& host);
  // Starts the idle warm-up: hidden screens drawn while nobody uses the kiosk.
  void start_warmup();

  void show_frame(const std::string& page_name);
  void refresh_current_frame();
  KioskPage* frame(const std::string& page_name) const;
  const std::optional<std::string>& current_frame_name() const { return shown_page_; }

  // Edit mode: no countdown, every screen reachable, handles on the screens.
  bool edit_mode() const { return edit_mode_; }
  void set_edit_mode(bool on) { edit_mode_ = on; }

  // Pushes the screens aside by `pixels` on the right (0: none).
  void make_room(int pixels);
  // Every screen takes up the background and global settings again.
  void tell_screens_background();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void apply_window_mode(bool windowed);
  void idle_warmup();

  Links links_;
  const KioskTiming& timing_;
  QBoxLayout* screen_row_ = nullptr;
  QStackedLayout* stack_ = nullptr;
  QTimer* warmup_timer_ = nullptr;
  bool watching_ = true;
  bool edit_mode_ = false;
  std::map<std::string, KioskPage*> frames_;
  std::optional<std::string> shown_page_;
};

}  // namespace tavelune

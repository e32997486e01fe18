/*
 * Lets an outside driver operate the running kiosk over a local socket, and lets the environment
 * change its timer periods. A Channel reads one JSON request per line inside the Qt event loop and
 * answers on the same connection. Requests either report the screen, session and measurements or
 * send events through Qt's normal dispatch, so page handlers react as they would to a person. An
 * event filter notes when the first canvas paint arrives. Without the environment variables, no
 * period changes and no socket is opened.
 */
#include "app/test_control.hpp"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QKeyEvent>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <malloc.h>
#include <sys/stat.h>
#include <filesystem>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <utility>
#include <vector>

#include "app/control_socket_path.hpp"
#include "app/photo_booth_app.hpp"
#include "core_logic/diag.hpp"
#include "core_logic/record.hpp"
#include "ui_screens/framework/kiosk_page.hpp"
#include "ui_screens/toolkit/canvas.hpp"

namespace tavelune::test_control {
namespace {

// The driver measures against the same clock, from before it spawned us.
long long monotonic_ns() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

// The canvas a screen draws on: the largest one it shows.
Canvas* page_canvas(QWidget* page) {
  Canvas* best = nullptr;
  // Starts below zero so that a visible canvas with no area still beats none; on a tie the first
  // one found stays.
  long long best_area = -1;
  if (!page) return nullptr;
  for (Canvas* c : page->findChildren<Canvas*>()) {
    if (!c->isVisible()) continue;
    const long long area = static_cast<long long>(c->width()) * c->height();
    if (area > best_area) best = c, best_area = area;
  }
  return best;
}

// The text of a text item; empty for other items.
std::string text_of(const QGraphicsItem* item) {
  if (auto* t = dynamic_cast<const QGraphicsTextItem*>(item)) return t->toPlainText().toStdString();
  if (auto* t = dynamic_cast<const QGraphicsSimpleTextItem*>(item)) return t->text().toStdString();
  return {};
}

// Texts the customer can see (neither empty nor hidden), bottom first.
std::vector<std::pair<std::string, QRectF>> visible_texts(Canvas& canvas) {
  std::vector<std::pair<std::string, QRectF>> out;
  // Ascending order puts the topmost item last, which tap relies on when it lets later matches
  // win.
  for (const QGraphicsItem* item : canvas.scene()->items(Qt::AscendingOrder)) {
    if (!item->isVisible()) continue;
    std::string t = text_of(item);
    if (!t.empty()) out.emplace_back(std::move(t), item->sceneBoundingRect());
  }
  return out;
}

// A press and a release at a page point, through the viewport as a finger's
// tap arrives, so the screen's own bindings decide what it does.
void tap_at(Canvas& canvas, QPointF page_point) {
  QWidget* viewport = canvas.viewport();
  const QPointF local = canvas.mapFromScene(page_point);
  const QPointF global = viewport->mapToGlobal(local);
  // sendEvent runs the handlers before it returns, so the press may already replace the screen and
  // delete this viewport. The QPointer then turns null and the release is dropped instead of
  // reaching a dead widget.
  QPointer<QWidget> target(viewport);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &press);
  if (!target) return;
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &release);
}

// Qt's codes for letters are their upper-case characters, so both a and A give 65. Zero means no
// such key, as for an empty name or a longer one not in the table.
int key_code(const std::string& name) {
  static const std::pair<const char*, int> named[] = {
      {"Escape", Qt::Key_Escape}, {"F2", Qt::Key_F2}, {"Return", Qt::Key_Return}, {"Backspace", Qt::Key_Backspace}};
  for (const auto& [n, k] : named)
    if (name == n) return k;
  if (name.size() == 1) return QChar(name[0]).toUpper().unicode();
  return 0;
}

// Parented to the app, which deletes it together with its server. When the socket path is refused
// the constructor returns early: the object stays, but it neither listens nor watches for paints,
// so the first paint time remains 0.
class Channel : public QObject {
 public:
  Channel(PhotoBoothApp& app, const QString& path) : QObject(&app), app_(app), server_(new QLocalServer(this)) {
    const std::filesystem::path where = path.toStdString();
    if (const std::string refused = prepare_socket_path(where); !refused.empty()) {
      diag("uji", "kanal kendali ditolak: " + refused);
      return;
    }
    // Created 0600 from the start, whatever umask the kiosk inherited.
    const mode_t inherited = ::umask(0177);
    const bool listening = server_->listen(path);
    ::umask(inherited);
    if (!listening) diag("uji", "kanal kendali tidak dapat mendengar di " + path.toStdString());
    connect(server_, &QLocalServer::newConnection, this, [this] {
      while (QLocalSocket* s = server_->nextPendingConnection()) take(s);
    });
    qApp->installEventFilter(this);
  }

 protected:
  // Takes the time before the widget handles its paint, since application filters run first. Only
  // a widget directly inside a Canvas in the app's own window counts; the filter then removes
  // itself to spare later events the check. Returning false lets the event through.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && first_paint_ns_ == 0) {
      auto* w = qobject_cast<QWidget*>(watched);
      if (w && w->window() == &app_.window() && qobject_cast<Canvas*>(w->parentWidget())) {
        first_paint_ns_ = monotonic_ns();
        qApp->removeEventFilter(this);
      }
    }
    return false;
  }

 private:
  void take(QLocalSocket* socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      // One readyRead can bring several requests or half of one; a line without its newline stays
      // buffered for a later signal.
      while (socket->canReadLine()) {
        const QByteArray line = socket->readLine().trimmed();
        if (line.isEmpty()) continue;
        Record reply;
        // Bad JSON throws here, and so does a tag or text that is not a string. Both become an
        // error reply, since an exception must not pass into Qt's event loop.
        try {
          reply = answer(Record::parse(line.toStdString()));
        } catch (const std::exception& e) {
          reply = {{"ok", false}, {"error", e.what()}};
        }
        // A text cut short on screen may end inside a character.
        const std::string out = reply.dump(-1, ' ', false, Record::error_handler_t::replace);
        socket->write(QByteArray::fromStdString(out + "\n"));
        socket->flush();
      }
    });
  }

  Canvas* current_canvas() const {
    if (!app_.current_frame_name()) return nullptr;
    return page_canvas(app_.frame(*app_.current_frame_name()));
  }

  Record answer(const Record& request) {
    const std::string cmd = text_or(request, "cmd", "");
    if (cmd == "state") return state();
    if (cmd == "tap") return tap(request);
    if (cmd == "key") {
      const int key = key_code(text_or(request, "key", ""));
      if (!key) return {{"ok", false}, {"error", "unknown key"}};
      // Without a focused widget the key goes to the window itself. Only a press is sent, with the
      // requested name as its text.
      QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &app_.window();
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString::fromStdString(text_or(request, "key", "")));
      QCoreApplication::sendEvent(target, &press);
      return {{"ok", true}};
    }
    if (cmd == "quit") {
      // Closing waits for a later turn of the event loop, so the reply is written before the
      // window goes.
      QTimer::singleShot(0, &app_, [this] { app_.window().close(); });
      return {{"ok", true}};
    }
    return {{"ok", false}, {"error", "unknown command"}};
  }

  Record state() const {
    Record out = {{"ok", true}};
    out["page"] = app_.current_frame_name() ? Record(*app_.current_frame_name()) : Record();
    out["session"] = app_.session_keeper().record();
    out["time_left"] = app_.session_keeper().time_left();
    out["first_paint_ns"] = first_paint_ns_;
    // The window in logical pixels and the display scale it is drawn at.
    out["display"] = {{"width", app_.window().width()}, {"height", app_.window().height()},
                      {"scale", app_.window().devicePixelRatioF()}};
    out["now_ns"] = monotonic_ns();
    // Heap blocks in use, as against what the allocator keeps free for reuse:
    // tells a leak from a heap that grew once and stays.
    out["heap_in_use_kb"] = static_cast<long long>(mallinfo2().uordblks / 1024);
    Canvas* canvas = current_canvas();
    out["texts"] = Record::array();
    if (canvas)
      for (auto& [text, box] : visible_texts(*canvas)) out["texts"].push_back(text);
    return out;
  }

  // Picks the point by tag, then by text, then by x and y, where a missing coordinate counts as 0.
  // Tags and texts are tapped at the centre of their box: one spanning 100 to 300 across is hit at
  // 200.
  Record tap(const Record& request) {
    Canvas* canvas = current_canvas();
    if (!canvas) return {{"ok", false}, {"error", "no canvas shown"}};
    QPointF at;
    if (const Record* tag = find_key(request, "tag")) {
      const QRectF box = canvas->bbox(tag->get<std::string>());
      if (box.isEmpty()) return {{"ok", false}, {"error", "no item tagged " + tag->get<std::string>()}};
      at = box.center();
    } else if (const Record* text = find_key(request, "text")) {
      const std::string want = text->get<std::string>();
      std::optional<QRectF> found;   // the topmost one
      for (const auto& [shown, box] : visible_texts(*canvas))
        if (shown == want) found = box;
      if (!found) return {{"ok", false}, {"error", "no text " + want}};
      at = found->center();
    } else {
      at = QPointF(number_or(request, "x", 0), number_or(request, "y", 0));
    }
    // Read before the tap, since its handlers may change the items or leave the screen.
    const int hit = canvas->item_at(at.x(), at.y());
    Record tags = Record::array();
    for (const auto& t : canvas->gettags(hit)) tags.push_back(t);
    tap_at(*canvas, at);
    return {{"ok", true}, {"x", at.x()}, {"y", at.y()}, {"hit_tags", tags}};
  }

  PhotoBoothApp& app_;
  QLocalServer* server_;
  long long first_paint_ns_ = 0;
};

}  // namespace

void adjust_timing(KioskTiming& timing) {
  const char* env = std::getenv("TAVELUNE_TEST_TIMING");
  if (!env || !*env) return;
  // Pairs JSON names with members so that one loop can fill them; a period not listed here cannot
  // be set this way.
  static const std::pair<const char*, int KioskTiming::*> fields[] = {
      {"heartbeat_ms", &KioskTiming::heartbeat_ms},
      {"first_heartbeat_ms", &KioskTiming::first_heartbeat_ms},
      {"warmup_start_ms", &KioskTiming::warmup_start_ms},
      {"warmup_ms", &KioskTiming::warmup_ms},
      {"tick_ms", &KioskTiming::tick_ms},
      {"payment_poll_ms", &KioskTiming::payment_poll_ms},
      {"paid_screen_ms", &KioskTiming::paid_screen_ms},
      {"voucher_to_qris_ms", &KioskTiming::voucher_to_qris_ms},
      {"countdown_step_ms", &KioskTiming::countdown_step_ms},
      {"capture_finish_ms", &KioskTiming::capture_finish_ms},
      {"auto_capture_gap_ms", &KioskTiming::auto_capture_gap_ms},
      {"printer_watch_ms", &KioskTiming::printer_watch_ms},
      {"printer_resume_ms", &KioskTiming::printer_resume_ms},
  };
  Record given;
  try {
    given = Record::parse(env);
  } catch (const std::exception& e) {
    diag("uji", std::string("TAVELUNE_TEST_TIMING bukan JSON: ") + e.what());
    return;
  }
  // Names absent from the object and values that are not integers leave their period alone:
  // {"tick_ms": 50} changes that one only.
  for (const auto& [name, member] : fields)
    if (const Record* v = find_key(given, name); v && as_int(*v)) timing.*member = static_cast<int>(*as_int(*v));
}

int print_follow_ms(int fallback) {
  const char* env = std::getenv("TAVELUNE_TEST_TIMING");
  if (!env || !*env) return fallback;
  // With exceptions turned off, text that is not JSON gives a discarded value instead of a throw.
  const Record given = Record::parse(env, nullptr, false);
  if (const Record* v = find_key(given, "print_follow_ms"); v && as_int(*v)) return static_cast<int>(*as_int(*v));
  return fallback;
}

void attach(PhotoBoothApp& app) {
  const char* path = std::getenv("TAVELUNE_TEST_CONTROL");
  if (!path || !*path) return;
  // The app owns the channel as its QObject parent, so the pointer is not kept.
  new Channel(app, QString::fromLocal8Bit(path));
}

}  // namespace tavelune::test_control

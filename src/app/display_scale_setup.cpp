#include "app/display_scale_setup.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <vector>

#include "core_logic/config.hpp"
#include "core_logic/diag.hpp"
#include "core_logic/display_scale.hpp"
#include "core_logic/format_number.hpp"

namespace tavelune {
namespace {

bool scale_set_here = false;

// The primary screen in the desktop's own logical pixels (a desktop that
// already scales reports its scaled size). Qt knows the screens only once an
// application object exists, and reads its scale factor only when one is
// made: a short-lived one asks first.
QSize primary_screen_size(int argc, char** argv) {
  // The probe takes Qt's own options out of the list it is given; the real
  // application must still see them.
  std::vector<char*> args(argv, argv + argc);
  args.push_back(nullptr);
  int count = argc;
  QGuiApplication probe(count, args.data());
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().size() : QSize(1280, 800);
}

}  // namespace

void set_up_display_scale(int& argc, char** argv, std::optional<QSize> drawn_size) {
  if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) return;
  const Record config = load_config();
  const QSize size = drawn_size ? *drawn_size : primary_screen_size(argc, argv);
  const DisplayScaleChoice choice = choose_display_scale(config, size.width(), size.height());
  const double scale = choice.scale;
  if (choice.refused) {
    auto logical = [&](double s) {
      return std::to_string(static_cast<int>(size.width() / s)) + "x" + std::to_string(static_cast<int>(size.height() / s));
    };
    diag("layar", "display_scale " + shortest(*choice.refused) + " menyisakan layar " + logical(*choice.refused) +
                      ", jauh di bawah 1280x720; dipakai " + display_scale_text(scale) + " (" + logical(scale) + ")");
  }
  if (!drawn_size)
    diag("layar", std::to_string(size.width()) + "x" + std::to_string(size.height()) + ", skala " +
                      display_scale_text(scale));
  if (scale == 1) return;
  qputenv("QT_SCALE_FACTOR", QByteArray::fromStdString(shortest(scale)));
  scale_set_here = true;
}

void forget_display_scale_request() {
  if (scale_set_here) qunsetenv("QT_SCALE_FACTOR");
  scale_set_here = false;
}

}  // namespace tavelune

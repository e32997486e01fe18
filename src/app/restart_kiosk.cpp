// A remote restart: the kiosk is started again and this one closes.
#include <QProcess>
#include <cstdio>

#include "app/photo_booth_app.hpp"
#include "core_logic/diag.hpp"
#include "core_logic/paths.hpp"
#include "core_logic/restart_command.hpp"

namespace tavelune {

// The camera is let go before the new process starts; closing the window ends
// the event loop, and the process leaves through main's own way out.
void PhotoBoothApp::restart_kiosk() {
  shutdown();
  const auto cmd = perintah_jalankan_ulang();
  if (options_.restart) {
    options_.restart(cmd);
  } else {
    QStringList args;
    for (std::size_t i = 1; i < cmd.size(); ++i) args << QString::fromStdString(cmd[i]);
    if (!QProcess::startDetached(QString::fromStdString(cmd[0]), args, QString::fromStdString(app_dir().string())))
      diag("restart", "menjalankan ulang gagal: " + cmd[0]);
  }
  std::fflush(stdout);
  window_->close();
}

}  // namespace tavelune

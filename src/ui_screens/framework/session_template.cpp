/*
 * Requests the template of the running session and, in the callback, checks that the result still
 * belongs there before storing it. Nothing is requested without a session object or a URL, or when
 * a template file is already set.
 */
#include "ui_screens/framework/session_template.hpp"

#include <QPointer>

#include "core_logic/diag.hpp"
#include "core_logic/session/session_record.hpp"
#include "ui_screens/framework/kiosk_host.hpp"

namespace tavelune {

void fetch_session_template(KioskHost& host, QObject* owner, const char* area, std::function<void()> arrived) {
  const Record& s = host.session();
  if (!s.is_object()) return;
  const std::string url = session::frame_template(s);
  if (url.empty() || !session::frame_template_path(s).empty()) return;
  QPointer<QObject> alive(owner);
  const std::string code = session::code(s);
  KioskHost* h = &host;
  try {
    host.ensure_template(url, [alive, h, code, url, arrived = std::move(arrived)](std::optional<std::filesystem::path> path) {
      // The session may have changed during the download, so its code is compared with the one
      // captured at the start.
      if (!alive || !path || session::code(h->session()) != code) return;
      if (!session::set_template_file(h->session(), url, path->string())) return;
      if (arrived) arrived();
    });
  } catch (const std::exception& e) {
    diag(area, std::string("template tidak terunduh: ") + e.what());
  }
}

}  // namespace tavelune

#pragma once
#include <QObject>
#include <functional>

namespace tavelune {

class KioskHost;

// Fetches the session's chosen template when it is not on disk yet. When it
// lands for the same session and the same design, its file goes into the
// session and `arrived` runs on the GUI thread, while `owner` exists.
// Failures are logged under `area`.
void fetch_session_template(KioskHost& host, QObject* owner, const char* area, std::function<void()> arrived);

}  // namespace tavelune

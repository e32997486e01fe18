#pragma once
#include <string>

class QWidget;

namespace tavelune {

class KioskPage;
class KioskHost;

// The kiosk's own screen for a page name; null for a page still shown by its
// placeholder.
KioskPage* make_kiosk_screen(const std::string& page_name, QWidget* parent, KioskHost& host);

}  // namespace tavelune

/*
 * Turns a page name into a newly constructed screen. Nothing is remembered between calls, so
 * KioskWindow::build_screens asks once for each name and keeps the pointer in its own map.
 */
#include "app/kiosk_screens.hpp"

#include "ui_screens/capture/capture_page.hpp"
#include "ui_screens/connect/connect_page.hpp"
#include "ui_screens/editor/editor_page.hpp"
#include "ui_screens/frames/frames_page.hpp"
#include "ui_screens/payment/payment_page.hpp"
#include "ui_screens/print/print_page.hpp"
#include "ui_screens/select_layout/select_layout_page.hpp"
#include "ui_screens/tap_to_start/tap_to_start_page.hpp"
#include "kiosk_base/page_names.hpp"

namespace tavelune {

// Names are compared as text, and the first match is built under the given parent. A new screen
// needs a branch here, otherwise the window shows a PlaceholderPage for it.
KioskPage* make_kiosk_screen(const std::string& page_name, QWidget* parent, KioskHost& host) {
  if (page_name == pages::CONNECT) return new ConnectPage(parent, host);
  if (page_name == pages::TAP_TO_START) return new TapToStartPage(parent, host);
  if (page_name == pages::SELECT_LAYOUT) return new SelectLayoutPage(parent, host);
  if (page_name == pages::PAYMENT) return new PaymentPage(parent, host);
  if (page_name == pages::FRAMES) return new FramesPage(parent, host);
  if (page_name == pages::CAPTURE) return new CapturePage(parent, host);
  if (page_name == pages::EDITOR) return new EditorPage(parent, host);
  if (page_name == pages::PRINT) return new PrintPage(parent, host);
  return nullptr;
}

}  // namespace tavelune

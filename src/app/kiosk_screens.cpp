#include "app/kiosk_screens.hpp"

#include "ui_screens/capture/capture_page.hpp"
#include "ui_screens/connect_page.hpp"
#include "ui_screens/editor/editor_page.hpp"
#include "ui_screens/frames/frames_page.hpp"
#include "ui_screens/payment_page.hpp"
#include "ui_screens/print/print_page.hpp"
#include "ui_screens/select_layout_page.hpp"
#include "ui_screens/tap_to_start_page.hpp"

namespace tavelune {

KioskPage* make_kiosk_screen(const std::string& page_name, QWidget* parent, PhotoBoothApp& app) {
  if (page_name == "ConnectPage") return new ConnectPage(parent, app);
  if (page_name == "TapToStartPage") return new TapToStartPage(parent, app);
  if (page_name == "SelectLayoutPage") return new SelectLayoutPage(parent, app);
  if (page_name == "PaymentPage") return new PaymentPage(parent, app);
  if (page_name == "FramesPage") return new FramesPage(parent, app);
  if (page_name == "CapturePage") return new CapturePage(parent, app);
  if (page_name == "EditorPage") return new EditorPage(parent, app);
  if (page_name == "PrintPage") return new PrintPage(parent, app);
  return nullptr;
}

}  // namespace tavelune

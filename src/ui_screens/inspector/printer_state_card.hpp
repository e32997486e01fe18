#pragma once

class QVBoxLayout;
class QWidget;

namespace tavelune {

class InspectorHost;

namespace inspector {

// The "Status printer" card: how the printer is now, as the kiosk's last look
// saw it (read again every second; nothing here asks the spooler), and the
// operator's "Lanjutkan printer", which resumes its queue at once.
void add_printer_state_card(QVBoxLayout* layout, QWidget* owner, InspectorHost& host, int wrap);

}  // namespace inspector
}  // namespace tavelune

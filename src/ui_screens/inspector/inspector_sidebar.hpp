#pragma once
#include <QFrame>
#include <string>

#include "ui_screens/inspector/section_context.hpp"

class QLabel;

namespace tavelune {

class InspectorHost;

// The inspector's side panel: header, the three sections behind their tabs,
// the footer's status line. Built once per run by the controller, which
// slides it in and out.
class InspectorSidebar : public QFrame, public SectionContext {
  Q_OBJECT
 public:
  InspectorSidebar(QWidget* parent, InspectorHost& host, int panel_width = 380);

  // Marks `page` as the screen being edited and brings the Tampilan section
  // up to date (its controls rebuilt only when forced or for another page).
  void sync_page(const std::string& page, bool forced = false);
  // "tampilan", "kamera" or "printer".
  void pilih_bagian(const std::string& section);

  // SectionContext
  InspectorHost& host() override { return host_; }
  void simpan_cfg(const std::string& kunci, const Record& nilai, bool diam = false) override;
  void set_status(const std::string& text, const std::string& colour) override;
  void flush_drawing() override;
  int panel_width() const override { return panel_width_; }

  const std::string& edited_page() const { return page_; }
  std::string status_text() const;

 private:
  InspectorHost& host_;
  int panel_width_;
  std::string page_;
  QLabel* status_ = nullptr;
};

}  // namespace tavelune

#pragma once
#include <QFrame>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "ui_screens/inspector/panel_footer.hpp"
#include "ui_screens/inspector/panel_header.hpp"
#include "ui_screens/inspector/section_context.hpp"

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tavelune {

class InspectorHost;

namespace inspector {
class PageControls;
class WheelScroll;
}

// The inspector's side panel: header, the three sections behind their tabs,
// the footer's status line. Built once per run by the controller, which
// slides it in and out.
class InspectorSidebar : public QFrame, public SectionContext {
  Q_OBJECT
 public:
  InspectorSidebar(QWidget* parent, InspectorHost& host, int panel_width = 380);
  ~InspectorSidebar() override;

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
  void page_adjusted() override;
  int panel_width() const override { return panel_width_; }

  const std::string& edited_page() const { return page_; }
  const std::string& section() const { return section_; }
  bool section_built(const std::string& section) const { return built_sections_.count(section) > 0; }
  std::string status_text() const;
  std::string status_colour() const;
  std::string page_line() const;

  // The all-screens switch: font, colour and preset go to every screen.
  bool all_screens() const { return all_screens_; }
  void set_all_screens(bool on);

  // The picture file for the background of every screen; nothing when the
  // operator cancels. A native file dialog unless replaced (tests).
  std::function<std::optional<std::string>(QWidget* parent)> choose_background;
  // Makes the content of the Kamera or Printer section on its first showing.
  std::function<QWidget*(const std::string& section, QWidget* parent, SectionContext&)> make_section;

  inspector::PageControls& page_controls() { return *controls_; }
  QPushButton* nav_button(const std::string& page) const;
  QPushButton* tab_button(const std::string& section) const;
  QScrollArea* body() const { return scroll_; }

 private:
  QWidget* section_container(const std::string& section) const;
  void show_page_line(const std::string& text);

  InspectorHost& host_;
  int panel_width_;
  std::string page_;
  std::string section_ = inspector::TAMPILAN;
  std::string controls_page_;   // the page the controls were last built for
  std::set<std::string> built_sections_;
  bool all_screens_ = false;

  inspector::PanelHeader header_;
  inspector::TabBar tabs_;
  inspector::PanelFooter footer_;
  QScrollArea* scroll_ = nullptr;
  std::map<std::string, QWidget*> sections_;
  std::map<std::string, QPushButton*> nav_;
  QCheckBox* all_switch_ = nullptr;
  std::unique_ptr<inspector::PageControls> controls_;
  inspector::WheelScroll* wheel_ = nullptr;
};

}  // namespace tavelune

/*
 * Assembles the panel and decides which section is visible and which page its controls belong to.
 * Tab clicks enter through pilih_bagian, which builds a device section when first needed;
 * navigation clicks go to the host, and sync_page is what moves the panel to another page. Both
 * rely on section_, page_ and controls_page_ to avoid needless rebuilding. The sections report
 * back through the SectionContext methods, which write the header line, the status line and the
 * configuration.
 */
#include "ui_screens/inspector/inspector_sidebar.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "ui_screens/inspector/device_sections.hpp"
#include "ui_screens/inspector/global_card.hpp"
#include "ui_screens/inspector/inspector_host.hpp"
#include "ui_screens/inspector/inspector_pages.hpp"
#include "ui_screens/inspector/navigation_card.hpp"
#include "ui_screens/inspector/page_controls.hpp"
#include "ui_screens/inspector/panel_builders.hpp"
#include "ui_screens/inspector/saved_message.hpp"
#include "ui_screens/inspector/wheel_scroll.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune {

using namespace inspector;

namespace {

QFrame* separator() {
  auto* line = new QFrame;
  line->setFixedHeight(1);
  line->setStyleSheet(QString("background:%1;border:none;").arg(CARD_LINE));
  return line;
}

std::optional<std::string> pick_picture_file(QWidget* parent) {
  const QString path = QFileDialog::getOpenFileName(parent, "Pilih gambar latar", QString(), PICTURE_FILTER);
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

}  // namespace

InspectorSidebar::InspectorSidebar(QWidget* parent, InspectorHost& host, int panel_width)
    : QFrame(parent), host_(host), panel_width_(panel_width) {
  // Both hooks can be replaced after construction: the chooser runs on a click, and the
  // constructor itself builds no device section.
  choose_background = pick_picture_file;
  make_section = make_device_section;
  page_ = host_.current_frame_name().value_or(pages::TAP_TO_START);
  setObjectName("inspectorPanel");
  setStyleSheet(QString("#inspectorPanel{background:%1;}").arg(PANEL_BG));
  setFixedWidth(panel_width_);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  header_ = build_header(panel_width_, [this] { host_.sembunyikan_panel(true); });
  column->addWidget(header_.frame);
  tabs_ = build_tab_bar([this](const std::string& section) { pilih_bagian(section); });
  column->addWidget(tabs_.frame);
  column->addWidget(separator());

  scroll_ = new QScrollArea;
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->verticalScrollBar()->setSingleStep(20);
  scroll_->setStyleSheet(QString("QScrollArea{background:%1;}"
                                 "QScrollBar:vertical{background:%1;width:10px;}"
                                 "QScrollBar::handle:vertical{background:#cbd5e1;border-radius:5px;min-height:24px;}"
                                 "QScrollBar::handle:vertical:hover{background:#a0aec0;}"
                                 "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;}")
                             .arg(PANEL_BG));
  auto* body = new QWidget;
  body->setObjectName("inspectorBody");
  body->setStyleSheet(QString("#inspectorBody{background:%1;}").arg(PANEL_BG));
  auto* body_column = new QVBoxLayout(body);
  body_column->setContentsMargins(0, 0, 0, 0);
  body_column->setSpacing(0);
  // The containers stack in this order in the column. The map sorts by key, but that affects
  // lookups and visibility only.
  for (const char* key : {TAMPILAN, KAMERA, PRINTER}) {
    auto* container = new QWidget;
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    sections_[key] = container;
    body_column->addWidget(container);
  }
  body_column->addStretch(1);
  scroll_->setWidget(body);
  column->addWidget(scroll_, 1);
  wheel_ = new WheelScroll(scroll_);

  // The cast holds because each container was given a QVBoxLayout in the loop above.
  auto* tampilan = static_cast<QVBoxLayout*>(sections_[TAMPILAN]->layout());
  nav_ = build_navigation_card(tampilan, [this](const std::string& page) { host_.show_frame(page); });
  auto* page_box = new QWidget;
  tampilan->addWidget(page_box);
  // The second callback is a forced sync, so the controls can ask to be rebuilt for the page they
  // already show.
  controls_ = std::make_unique<PageControls>(
      page_box, *this, [this] { return all_screens_; }, [this] { sync_page(page_, true); });
  all_switch_ = build_global_card(tampilan, *this);
  tampilan->addSpacing(14);
  // Marks this section as built, so pilih_bagian does not ask make_section for it.
  built_sections_.insert(TAMPILAN);

  column->addWidget(separator());
  footer_ = build_footer(wrap_width(panel_width_), [this] { host_.close_inspector(); });
  column->addWidget(footer_.frame);

  // section_ starts as TAMPILAN, so this call already builds the controls. The sync inside
  // pilih_bagian then finds controls_page_ matching and just repaints.
  sync_page(page_);
  pilih_bagian(TAMPILAN);
  // Content made after this point is handed to watch() separately, in sync_page and pilih_bagian.
  wheel_->watch(this);
  raise();
}

// Defined here, where PageControls is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
InspectorSidebar::~InspectorSidebar() = default;

void InspectorSidebar::set_all_screens(bool on) {
  all_screens_ = on;
  // setChecked emits toggled, which calls this method again. That second call finds the switch
  // already matching and ends the round. The null test covers calls before the global card exists.
  if (all_switch_ && all_switch_->isChecked() != on) all_switch_->setChecked(on);
}

void InspectorSidebar::show_page_line(const std::string& text) {
  header_.page_line->setText(QString::fromStdString(text));
}

std::string InspectorSidebar::page_line() const { return header_.page_line->text().toStdString(); }

void InspectorSidebar::sync_page(const std::string& page, bool forced) {
  // Recorded even while a device section is shown, so that returning to Tampilan syncs to the
  // latest page.
  page_ = page;
  // The Tampilan section catches up when it is shown again.
  if (section_ != TAMPILAN) return;
  paint_navigation(nav_, page);
  page_adjusted();
  // Building a page's controls is slow; the same page keeps its controls.
  if (forced || controls_page_ != page) {
    controls_->build(page);
    controls_page_ = page;
    wheel_->watch(controls_->content());
  }
}

void InspectorSidebar::pilih_bagian(const std::string& section) {
  if (!sections_.count(section)) return;
  // Set before anything else, because sync_page and page_adjusted return early unless section_ is
  // already TAMPILAN.
  section_ = section;
  if (!built_sections_.count(section)) {
    set_status("Menyiapkan…", theme::TEXT_SECOND);
    // Building blocks the event loop, so the waiting text is painted now. User input is held back,
    // which keeps a second tab click from entering this method halfway.
    flush_drawing();
    QWidget* container = sections_[section];
    if (make_section) {
      // A factory that returns null leaves the container empty. The section still counts as built
      // and is not tried again.
      if (QWidget* content = make_section(section, container, *this)) {
        container->layout()->addWidget(content);
        wheel_->watch(content);
      }
    }
    built_sections_.insert(section);
    set_status(HINT, theme::MUTED);
  }
  paint_tabs(tabs_, section);
  for (const auto& [key, container] : sections_) container->setVisible(key == section);
  if (section == KAMERA) show_page_line("Sumber, resolusi, dan rasio kamera");
  else if (section == PRINTER) show_page_line("Printer, kertas, kualitas, dan tanpa tepi");
  else sync_page(page_);
  scroll_->verticalScrollBar()->setValue(0);
}

void InspectorSidebar::page_adjusted() {
  if (section_ != TAMPILAN) return;
  // A page without a record, or one whose record lacks "local", is shown as following the admin
  // theme.
  const Record* cfg = find_key(host_.screen_configs(), page_);
  const bool local = cfg && bool_or(*cfg, "local", false);
  show_page_line("Mengedit: " + PAGE_NAME(page_) + "  ·  " + (local ? "disesuaikan lokal" : "mengikuti tema admin"));
}

void InspectorSidebar::set_status(const std::string& text, const std::string& colour) {
  footer_.status->setText(QString::fromStdString(text));
  set_label_colour(footer_.status, colour);
}

std::string InspectorSidebar::status_text() const { return footer_.status->text().toStdString(); }

std::string InspectorSidebar::status_colour() const { return label_colour(footer_.status); }

void InspectorSidebar::flush_drawing() { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

void InspectorSidebar::simpan_cfg(const std::string& kunci, const Record& nilai, bool diam) {
  // The record in memory changes first, since save_config writes out config_data as it stands.
  host_.config_data()[kunci] = nilai;
  // The file's own writer reports a failed write; the next heartbeat reports
  // the new device choice.
  host_.save_config();
  host_.lupakan_hardware_cache();
  if (!diam) set_status(saved_message(kunci, nilai), theme::SUCCESS);
}

// Null for a page without a button; the two lookups below treat unknown keys the same way.
QPushButton* InspectorSidebar::nav_button(const std::string& page) const {
  auto it = nav_.find(page);
  return it == nav_.end() ? nullptr : it->second;
}

QPushButton* InspectorSidebar::tab_button(const std::string& section) const {
  auto it = tabs_.tabs.find(section);
  return it == tabs_.tabs.end() ? nullptr : it->second;
}

QWidget* InspectorSidebar::section_container(const std::string& section) const {
  auto it = sections_.find(section);
  return it == sections_.end() ? nullptr : it->second;
}

}  // namespace tavelune

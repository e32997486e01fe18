/*
 * Lets the operator choose the camera, its resolution, the aspect ratio and mirroring. The
 * constructor fills the controls from the saved configuration, without querying a device. A search
 * or a probe then replaces a menu's entries together with the map behind them, which turns a
 * chosen label back into a device or a size. The choosing methods save first and call
 * apply_camera_settings afterwards, since that call is handed no values. The camera test is split
 * in two: uji_kamera starts the camera and a timer, and report_test writes the outcome.
 */
#include "ui_screens/inspector/camera_section.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core_logic/camera_handler.hpp"
#include "ui_screens/inspector/camera_texts.hpp"
#include "ui_screens/inspector/choice_controls.hpp"
#include "ui_screens/inspector/inspector_host.hpp"
#include "ui_screens/inspector/note_label.hpp"
#include "ui_screens/inspector/panel_builders.hpp"
#include "ui_screens/inspector/section_context.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune {

using namespace inspector;

namespace {

const std::vector<std::string> RASIO{"asli", "4:3", "16:9", "3:2", "1:1"};

QString qs(const std::string& s) { return QString::fromStdString(s); }

void replace_entries(QComboBox* menu, const std::vector<std::string>& labels) {
  menu->clear();
  for (const auto& label : labels) menu->addItem(qs(label));
}

// A label the menu does not hold leaves the current selection alone.
void select(QComboBox* menu, const std::string& label) {
  const int at = menu->findText(qs(label));
  if (at >= 0) menu->setCurrentIndex(at);
}

}  // namespace

CameraSection::CameraSection(QWidget* parent, SectionContext& ctx, CameraDevices devices)
    : QWidget(parent), ctx_(ctx), devices_(std::move(devices)) {
  const Record& cfg = ctx_.host().config_data();
  const int wrap = wrap_width(ctx_.panel_width());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  QVBoxLayout* source = _card(layout, "📷", "Sumber kamera");
  _ket(source,
       "Webcam bawaan, kamera USB, atau DSLR yang tampil sebagai webcam (Canon EOS Webcam Utility / Nikon Webcam "
       "Utility).",
       wrap);
  const std::string saved_label =
      saved_camera_label(static_cast<int>(int_or(cfg, "camera_index", 0)), text_or(cfg, "camera_name", ""));
  // The menu starts with just the saved camera, and cameras_ stays empty until a search, so
  // picking this entry goes through index_from_label.
  camera_menu_ = _menu(source, {saved_label}, saved_label, [this](const std::string& l) { pilih_kamera(l); });
  camera_menu_->setObjectName("cameraMenu");
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(12, 4, 12, 6);
  buttons->setSpacing(8);
  buttons->addWidget(_soft(this, "🔍  Cari kamera", [this] { cari_kamera(); }));
  buttons->addWidget(_soft(this, "▶  Uji kamera", [this] { uji_kamera(); }));
  source->addLayout(buttons);

  QVBoxLayout* resolution = _card(layout, "📐", "Resolusi tangkapan");
  _ket(resolution,
       "Hanya resolusi yang benar-benar dikeluarkan kamera yang ditawarkan. Tekan Periksa resolusi setelah "
       "mengganti kamera.",
       wrap);
  // Both sides must be positive to count as a saved size; with 1280 and 0, say, the menu shows the
  // default label instead.
  const long long w = int_or(cfg, "camera_width", 0), h = int_or(cfg, "camera_height", 0);
  const std::string size_label =
      w > 0 && h > 0 ? camera::label_resolusi(static_cast<int>(w), static_cast<int>(h)) : KERTAS_BAWAAN;
  resolution_menu_ = _menu(resolution, {size_label}, size_label, [this](const std::string& l) { pilih_resolusi(l); });
  resolution_menu_->setObjectName("resolutionMenu");
  auto* probe = _soft(this, "📐  Periksa resolusi kamera", [this] { periksa_resolusi(); });
  auto* probe_row = new QHBoxLayout;
  probe_row->setContentsMargins(12, 4, 12, 6);
  probe_row->addWidget(probe);
  resolution->addLayout(probe_row);

  QVBoxLayout* ratio = _card(layout, "✂", "Rasio aspek");
  _ket(ratio,
       "Bingkai dipotong di tengah mengikuti rasio ini, jadi pratinjau, hasil foto, dan cetakan melihat bidang yang "
       "sama persis.",
       wrap);
  // A saved ratio that is not in RASIO leaves every segment unchecked, as SegmentedChoice ignores
  // values it does not know.
  aspect_ = new SegmentedChoice(RASIO, text_or(cfg, "camera_aspect", "asli"),
                                [this](const std::string& v) { pilih_rasio(v); }, this);
  aspect_->setObjectName("aspectChoice");
  mirror_ = make_switch("Cermin — seperti bercermin", bool_or(cfg, "camera_mirror", true),
                        [this](bool on) { set_cermin(on); });
  mirror_->setObjectName("mirrorSwitch");
  auto* controls = new QVBoxLayout;
  controls->setContentsMargins(12, 2, 12, 6);
  controls->setSpacing(10);
  controls->addWidget(aspect_);
  controls->addWidget(mirror_);
  ratio->addLayout(controls);

  status_ = _status(layout, wrap);
  status_->setObjectName("cameraStatus");
  layout->addStretch(1);
  // Has to come after status_ is created, because the summary is written into that label.
  show_summary();
}

void CameraSection::set_status(const std::string& text, const std::string& colour) {
  status_->setText(qs(text));
  set_label_colour(status_, colour);
}

// A missing camera and one that reports no size both end as 0×0 here, so both lead to the hint to
// search.
void CameraSection::show_summary() {
  CameraHandler* cam = ctx_.host().camera();
  const cv::Size size = cam ? cam->actual_size() : cv::Size();
  if (size.width > 0 && size.height > 0)
    set_status("Kamera aktif pada " + std::to_string(size.width) + "×" + std::to_string(size.height) + " piksel.",
               theme::TEXT_SECOND);
  else
    set_status("Tekan Cari kamera untuk memuat daftar perangkat.", theme::TEXT_SECOND);
}

// Searches for devices and rebuilds the menu. A saved index that was found again is only
// reselected, with nothing written. If it is gone, the first device found is chosen and saved:
// with 3 saved and 0 and 1 found, the setting becomes 0.
void CameraSection::cari_kamera() {
  if (!devices_.opencv_available()) {
    set_status("OpenCV belum terpasang. Bangun ulang kiosk dengan OpenCV (modul videoio) agar kamera bisa dipakai.",
               theme::ACCENT_DARK);
    return;
  }
  set_status("Mencari kamera…", theme::TEXT_SECOND);
  // The search blocks the event loop, so the progress text has to be painted now or it would not
  // show until the search is over.
  ctx_.flush_drawing();
  const std::vector<camera::DeviceRecord> devices = devices_.list_devices(6);

  cameras_.clear();
  std::vector<std::string> labels;
  for (const auto& device : devices) {
    labels.push_back(camera_label(device));
    // The key must be exactly the text shown in the menu, since pilih_kamera looks the device up
    // by that label.
    cameras_.emplace(labels.back(), device);
  }
  if (devices.empty()) {
    // Keeps the menu from being empty. The entry gets a record of its own, so picking it by hand
    // saves index 0.
    labels.push_back("Kamera 0");
    cameras_.emplace(labels.back(), camera::DeviceRecord{0, "", "usb", false});
  }
  replace_entries(camera_menu_, labels);

  // With no camera found the saved choice stays as it is: a camera that is
  // only unplugged for a moment should not lose its settings.
  const long long saved = int_or(ctx_.host().config_data(), "camera_index", 0);
  auto kept = std::find_if(devices.begin(), devices.end(), [&](const auto& d) { return d.index == saved; });
  if (kept != devices.end())
    select(camera_menu_, camera_label(*kept));
  else if (!devices.empty())
    pilih_kamera(labels.front());
  // Comes last so that the result replaces the progress text.
  show_note(status_, search_result(devices));
}

void CameraSection::pilih_kamera(const std::string& label) {
  select(camera_menu_, label);
  int index = 0;
  std::string name;
  // After a search the label leads to the full record, name included. Before one, the index has to
  // be read out of the label text.
  if (auto it = cameras_.find(label); it != cameras_.end()) {
    index = it->second.index;
    name = it->second.nama;
  } else {
    index = index_from_label(label);
  }
  ctx_.simpan_cfg("camera_index", index, true);
  ctx_.simpan_cfg("camera_name", name);
  ctx_.host().apply_camera_settings();
}

void CameraSection::periksa_resolusi() {
  const int index = static_cast<int>(int_or(ctx_.host().config_data(), "camera_index", 0));
  set_status("Menguji resolusi kamera " + std::to_string(index) + "… (beberapa detik)", theme::TEXT_SECOND);
  ctx_.flush_drawing();

  // The probe opens the device itself, so a running preview must let go of it.
  CameraHandler* cam = ctx_.host().camera();
  const bool was_running = cam && cam->running();
  if (was_running) cam->stop();
  const std::vector<std::pair<int, int>> sizes = devices_.probe_resolutions(index);
  // Restarted before the result is looked at, so a failed probe also gives the preview back.
  if (was_running) cam->start();

  // Leaves before the map and the menu are touched, so the sizes of an earlier probe stay
  // selectable.
  if (sizes.empty()) {
    set_status("Kamera " + std::to_string(index) +
                   " tidak bisa dibuka untuk diuji. Tutup aplikasi lain yang memakai kamera lalu coba lagi.",
               theme::ACCENT_DARK);
    return;
  }
  resolutions_.clear();
  std::vector<std::string> labels;
  for (const auto& [w, h] : sizes) {
    labels.push_back(camera::label_resolusi(w, h));
    resolutions_.emplace(labels.back(), std::pair{w, h});
  }
  const std::string current = resolution_menu_->currentText().toStdString();
  replace_entries(resolution_menu_, labels);
  // A size the camera still offers stays selected and nothing is saved. Otherwise the last label
  // is chosen and saved, the largest size, as the probe lists the smallest first.
  if (resolutions_.count(current))
    select(resolution_menu_, current);
  else
    pilih_resolusi(labels.back());
  show_note(status_, probe_result(sizes));
}

void CameraSection::pilih_resolusi(const std::string& label) {
  auto it = resolutions_.find(label);
  // Before the first successful probe the map is empty, so choosing the menu's initial entry
  // changes nothing.
  if (it == resolutions_.end()) return;
  select(resolution_menu_, label);
  ctx_.simpan_cfg("camera_width", it->second.first, true);
  ctx_.simpan_cfg("camera_height", it->second.second);
  ctx_.host().apply_camera_settings();
}

void CameraSection::pilih_rasio(const std::string& aspect) {
  // Checking a segment from code does not emit idClicked, so this cannot call back into
  // pilih_rasio.
  aspect_->set_value(aspect);
  ctx_.simpan_cfg("camera_aspect", aspect);
  ctx_.host().apply_camera_settings();
}

void CameraSection::set_cermin(bool on) {
  // The switch listens to clicked, which setChecked does not emit, so the handler does not run a
  // second time.
  mirror_->setChecked(on);
  ctx_.simpan_cfg("camera_mirror", on);
  ctx_.host().apply_camera_settings();
}

void CameraSection::uji_kamera() {
  CameraHandler* cam = ctx_.host().camera();
  if (!cam) {
    set_status("Kamera belum disiapkan.", theme::ACCENT_DARK);
    return;
  }
  set_status("Membuka kamera…", theme::TEXT_SECOND);
  ctx_.flush_drawing();
  cam->start();
  // Waiting on a timer keeps the window responsive while the camera delivers its first frame. With
  // `this` as context, the report is dropped if the section is destroyed first.
  QTimer::singleShot(UJI_KAMERA_MS, this, [this] { report_test(); });
}

void CameraSection::report_test() {
  // Asked for again instead of being carried over from uji_kamera, because the host's camera may
  // have changed during the wait.
  CameraHandler* cam = ctx_.host().camera();
  if (!cam) {
    set_status("Kamera belum disiapkan.", theme::ACCENT_DARK);
    return;
  }
  // A frame settles the test, whatever error() holds; the error is read only when there is no
  // frame.
  if (auto frame = cam->latest_frame()) {
    show_note(status_, test_result(frame->cols, frame->rows));
    return;
  }
  const std::optional<std::string> error = cam->error();
  // The camera's own message is preferred; the general hint covers a missing or empty one.
  set_status(error && !error->empty() ? *error : "Kamera tidak mengirim gambar. Coba sumber lain.", theme::ACCENT_DARK);
}

}  // namespace tavelune

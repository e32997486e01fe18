#pragma once
#include <QWidget>
#include <map>
#include <string>
#include <utility>

#include "core_logic/camera/discovery.hpp"
#include "ui_screens/inspector/camera_devices.hpp"

class QCheckBox;
class QComboBox;
class QLabel;

namespace tavelune {

class SectionContext;

namespace inspector {
class SegmentedChoice;
}

// The inspector's Kamera section: which camera, at which resolution, cropped
// to which ratio and mirrored or not, each saved and applied at once; and a
// test of the camera on the spot. Searches and probes block the GUI thread
// for a few seconds after painting their progress text.
class CameraSection : public QWidget {
 public:
  // How long a test waits for the camera before reporting.
  static constexpr int UJI_KAMERA_MS = 1800;

  CameraSection(QWidget* parent, SectionContext& ctx,
                inspector::CameraDevices devices = inspector::CameraDevices::system());

  // The operator's actions, as the buttons, menus and switch call them.
  void cari_kamera();
  void uji_kamera();
  void periksa_resolusi();
  void pilih_kamera(const std::string& label);
  void pilih_resolusi(const std::string& label);
  void pilih_rasio(const std::string& aspect);
  void set_cermin(bool on);

 private:
  void show_summary();
  void report_test();
  void set_status(const std::string& text, const std::string& colour);

  SectionContext& ctx_;
  inspector::CameraDevices devices_;
  std::map<std::string, camera::DeviceRecord> cameras_;        // by menu label, from the last search
  std::map<std::string, std::pair<int, int>> resolutions_;     // by menu label, from the last probe
  QComboBox* camera_menu_ = nullptr;
  QComboBox* resolution_menu_ = nullptr;
  inspector::SegmentedChoice* aspect_ = nullptr;
  QCheckBox* mirror_ = nullptr;
  QLabel* status_ = nullptr;
};

}  // namespace tavelune

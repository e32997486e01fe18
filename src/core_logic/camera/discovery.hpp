#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core_logic/camera/frame_source.hpp"

// Which cameras exist, what they are called, what kind they are and which
// resolutions they really deliver. Slow by nature: for the inspector and the
// operator tool, never for customer screens.
namespace tavelune::camera {

struct DeviceRecord {
  int index;
  std::string nama;
  std::string jenis;   // "dslr", "bawaan" or "usb"
  bool tebak_nama;     // names paired with indices by position only
};

inline const std::vector<std::pair<int, int>> TANGGA_RESOLUSI{
    {640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 960},
    {1600, 1200}, {1920, 1080}, {2048, 1536}, {2560, 1440}, {3840, 2160}};

extern const std::vector<std::string> _KUNCI_DSLR;
extern const std::vector<std::string> _KUNCI_BAWAAN;

bool opencv_available();
std::vector<int> list_cameras(int max_index = 4, const SourceFactory& factory = default_source_factory());
// Names in capture-index order.
std::vector<std::string> device_names(double timeout = 6.0);
std::vector<DeviceRecord> list_devices(int max_index = 6, double timeout = 6.0,
                                       const SourceFactory& factory = default_source_factory());
std::vector<std::pair<int, int>> probe_resolutions(int index = 0,
                                                   const std::vector<std::pair<int, int>>& kandidat = TANGGA_RESOLUSI,
                                                   const SourceFactory& factory = default_source_factory());

std::string label_resolusi(int w, int h);
std::string rasio_nama(int w, int h);
std::optional<double> rasio_nilai(const std::string& nama);
std::string _jenis_kamera(const std::string& nama);

// Pairs opened indices with names: exactly by index when the system ties them,
// else the k-th index gets the k-th name (and the pairing is marked a guess).
std::vector<DeviceRecord> pair_devices(const std::vector<int>& indices, const std::vector<std::pair<int, std::string>>& names,
                                       bool exact);

}  // namespace tavelune::camera

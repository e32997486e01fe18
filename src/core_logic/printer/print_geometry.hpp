#pragma once
#include <optional>
#include <string>

#include "core_logic/record.hpp"

// Print geometry in device pixels: how much of the sheet the driver prints,
// where the picture goes, and the margin report.
namespace tavelune::printer {

struct DeviceMetrics {
  int dpi = 300;                // LOGPIXELSX
  int sheet_w = 0, sheet_h = 0;         // PHYSICALWIDTH/HEIGHT
  int printable_w = 0, printable_h = 0; // HORZRES/VERTRES
  int offset_x = 0, offset_y = 0;       // PHYSICALOFFSETX/Y
};

struct MarginRecord {
  bool ok = false;
  std::pair<int, int> fisik{0, 0}, cetak{0, 0}, offset{0, 0};
  std::pair<double, double> fisik_mm{0, 0};
  double margin_mm = 0;
  bool borderless = false;
  int dpi = 0;
  std::string pesan;
  Record to_record() const;
};

MarginRecord margin_from(const DeviceMetrics& m);
MarginRecord margin_failure(const std::string& pesan);

struct Placement {
  int area_w, area_h;     // area used
  int origin_x, origin_y;
  int x, y, w, h;         // drawn rectangle
  std::string muat;       // fit mode used
  std::string note;       // borderless remaining-edge note, or empty
};

// Centres an image of img_w × img_h in the printable area (`isi` covers it,
// any other mode fits inside); borderless draws from the physical edge.
Placement place_image(int img_w, int img_h, const DeviceMetrics& m, const std::string& muat, bool borderless);

// "%.1f" as the messages show numbers.
std::string one_decimal(double v);

}  // namespace tavelune::printer

/*
 * Turns a printer's pixel metrics into millimetres for the margin report and into the rectangle an
 * image is drawn in. margin_from and place_image read the same DeviceMetrics independently and
 * share the 300 dpi fallback, so both keep dividing by a positive number. Nothing is kept between
 * calls.
 */
#include "core_logic/printer/print_geometry.hpp"

#include "core_logic/format_number.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tavelune::printer {

std::string one_decimal(double v) { return fixed(v, 1); }

Record MarginRecord::to_record() const {
  return {{"ok", ok},
          {"fisik", {fisik.first, fisik.second}},
          {"cetak", {cetak.first, cetak.second}},
          {"offset", {offset.first, offset.second}},
          {"fisik_mm", {fisik_mm.first, fisik_mm.second}},
          {"margin_mm", margin_mm},
          {"borderless", borderless},
          {"dpi", dpi},
          {"pesan", pesan}};
}

MarginRecord margin_failure(const std::string& pesan) {
  MarginRecord r;
  r.pesan = pesan;
  return r;
}

MarginRecord margin_from(const DeviceMetrics& m) {
  MarginRecord r;
  r.ok = true;
  r.dpi = m.dpi > 0 ? m.dpi : 300;
  r.fisik = {m.sheet_w, m.sheet_h};
  r.cetak = {m.printable_w, m.printable_h};
  r.offset = {m.offset_x, m.offset_y};
  // Assumes the unprinted width is split evenly left and right: sheet 1240, printable 1200 at 300
  // dpi gives 40 / 2 / 300 * 25.4, about 1.69, reported as 1.7 mm.
  const double margin = std::max(0, m.sheet_w - m.printable_w) / 2.0 / r.dpi * 25.4;
  r.margin_mm = std::round(margin * 10) / 10;
  // Up to two pixels of difference in each direction still count as borderless.
  r.borderless = m.sheet_w > 0 && m.sheet_w - m.printable_w <= 2 && m.sheet_h - m.printable_h <= 2;
  r.fisik_mm = {std::round(m.sheet_w / static_cast<double>(r.dpi) * 25.4 * 10) / 10,
                std::round(m.sheet_h / static_cast<double>(r.dpi) * 25.4 * 10) / 10};
  r.pesan = r.borderless ? "Driver sedang borderless - tidak ada tepi putih."
                         : "Driver menyisakan tepi ~" + one_decimal(margin) +
                               " mm. Nyalakan 'Borderless/Tanpa Batas' di preferensi driver agar benar-benar penuh.";
  return r;
}

Placement place_image(int img_w, int img_h, const DeviceMetrics& m, const std::string& muat_in, bool borderless) {
  Placement p{m.printable_w, m.printable_h, 0, 0, 0, 0, 0, 0, muat_in == "isi" ? "isi" : "pas", ""};
  if (borderless && m.sheet_w > 0 && m.sheet_h > 0) {
    const int dpi = m.dpi > 0 ? m.dpi : 300;
    const double sisa = std::max(0, m.sheet_w - m.printable_w) / 2.0 / dpi * 25.4;
    p.area_w = m.sheet_w;
    p.area_h = m.sheet_h;
    // Drawing coordinates start at the printable corner, so the physical edge lies at minus the
    // offset.
    p.origin_x = -m.offset_x;
    p.origin_y = -m.offset_y;
    p.muat = "isi";
    if (sisa > 0.2) p.note = ", driver masih menyisakan " + one_decimal(sisa) + " mm - nyalakan Borderless di preferensi driver";
  }
  const double sx = static_cast<double>(p.area_w) / img_w, sy = static_cast<double>(p.area_h) / img_h;
  // The larger scale covers the area, the smaller fits inside. A 600x1800 image in 1200x1800 has
  // scales 2 and 1: `isi` draws 1200x3600, `pas` draws 600x1800. Both image sides must be above
  // zero.
  const double s = p.muat == "isi" ? std::max(sx, sy) : std::min(sx, sy);
  p.w = static_cast<int>(std::floor(img_w * s));
  p.h = static_cast<int>(std::floor(img_h * s));
  // Negative when the image overhangs: height 3600 in an area of 1800 starts 900 above the origin,
  // cropping both ends equally.
  p.x = p.origin_x + static_cast<int>(std::trunc((p.area_w - p.w) / 2.0));
  p.y = p.origin_y + static_cast<int>(std::trunc((p.area_h - p.h) / 2.0));
  return p;
}

}  // namespace tavelune::printer

/*
 * Builds the list of paper choices for one printer by matching the fixed studio sizes against what
 * its driver reports. paper_options puts the studio sizes first, each tied to a driver paper
 * through close_to or marked as custom, then adds the driver papers left over. fit_reason decides
 * whether a studio size can be chosen. The resulting key is what find_option later looks up, so
 * its format must stay stable between the two.
 */
#include "core_logic/printer/paper.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core_logic/format_number.hpp"

namespace tavelune::printer {
namespace {

bool close_to(const DriverPaper& p, double w, double h) {
  if (p.w_mm <= 0 || p.h_mm <= 0) return false;
  auto near = [](double a, double b) { return std::fabs(a - b) <= 2.0; };
  // Either orientation counts, with 2 mm of slack per side: a driver paper of 152 x 102 mm still
  // matches 101.6 x 152.4.
  return (near(p.w_mm, w) && near(p.h_mm, h)) || (near(p.w_mm, h) && near(p.h_mm, w));
}

}  // namespace

std::optional<int> KUALITAS_KODE(const std::string& key) {
  for (const auto& q : KUALITAS)
    if (key == q.key) return q.dm_value;
  return std::nullopt;
}

Record PaperOption::to_record() const {
  return {{"kunci", kunci}, {"label", label},   {"ket", ket},     {"kode", kode}, {"lebar_mm", lebar_mm},
          {"tinggi_mm", tinggi_mm}, {"bisa", bisa}, {"alasan", alasan}, {"asal", asal}};
}

std::string fit_reason(double w, double h, const PaperLimits& l) {
  // A maximum of zero means the limits are unknown, and then no size is refused.
  if (l.max_w == 0 || l.max_h == 0) return {};
  // Short side is compared with short side and long with long, so a sheet fed sideways is judged
  // the same way.
  const double s = std::min(w, h), g = std::max(w, h);
  const double min_s = std::min(l.min_w, l.min_h), min_g = std::max(l.min_w, l.min_h);
  const double max_s = std::min(l.max_w, l.max_h), max_g = std::max(l.max_w, l.max_h);
  if (s < min_s - 0.5 || g < min_g - 0.5) return "lebih kecil dari batas printer (" + fixed(l.min_w, 0) + "x" + fixed(l.min_h, 0) + " mm)";
  if (s > max_s + 0.5 || g > max_g + 0.5) return "lebih besar dari batas printer (" + fixed(l.max_w, 0) + "x" + fixed(l.max_h, 0) + " mm)";
  return {};
}

std::vector<PaperOption> paper_options(const std::vector<DriverPaper>& papers, const PaperLimits& limits) {
  std::vector<PaperOption> out;
  std::vector<long long> taken;
  for (const auto& s : UKURAN_FOTO) {
    const DriverPaper* match = nullptr;
    for (const auto& p : papers)
      if (close_to(p, s.w_mm, s.h_mm)) {
        // The first close paper wins; a second one near the same size is not marked taken and so
        // stays in the driver list below.
        match = &p;
        break;
      }
    const std::string reason = fit_reason(s.w_mm, s.h_mm, limits);
    out.push_back({std::string("foto:") + s.name, std::string(s.name) + " - " + fixed(s.w_mm, 0) + "x" + fixed(s.h_mm, 0) + " mm",
                   match ? match->name : s.note, match ? match->code : 0, s.w_mm, s.h_mm, reason.empty(), reason,
                   match ? "driver" : "kustom"});
    if (match) taken.push_back(match->code);
  }
  for (const auto& p : papers) {
    if (std::find(taken.begin(), taken.end(), p.code) != taken.end()) continue;
    std::string label = p.name;
    if (p.w_mm > 0) label += " - " + fixed(p.w_mm, 0) + "x" + fixed(p.h_mm, 0) + " mm";
    out.push_back({"driver:" + std::to_string(p.code), label, "ukuran bawaan driver", p.code, p.w_mm, p.h_mm, true, "", "driver"});
  }
  return out;
}

std::optional<PaperOption> find_option(const std::vector<PaperOption>& options, const std::string& kunci) {
  if (kunci.empty()) return std::nullopt;
  for (const auto& o : options)
    if (o.kunci == kunci) return o;
  return std::nullopt;
}

}  // namespace tavelune::printer

/*
 * Assembles the flat record sent with a heartbeat from telemetry, hardware texts and printer
 * readiness. The camera text is made first and passed into the hardware summary; the final merge
 * then copies that summary and the printer's state keys over the telemetry.
 */
#include "core_logic/heartbeat_record.hpp"

#include "core_logic/printer/printer_summary.hpp"
#include "core_logic/telemetry.hpp"

namespace tavelune {

std::string camera_summary(const Record& config, const CameraHandler* camera) {
  std::string cam = text_or(config, "camera_name", "");
  // For a name of blanks alone the search gives npos and everything is erased; the next line then
  // computes npos + 1 = 0, which is valid on an empty string.
  cam.erase(0, cam.find_first_not_of(" \t"));
  cam.erase(cam.find_last_not_of(" \t") + 1);
  if (cam.empty()) cam = "Kamera " + std::to_string(int_or(config, "camera_index", 0));
  std::string state = "belum dibuka";
  // A delivered size wins over an error; a null camera, or one with neither, keeps "belum dibuka".
  if (camera && camera->actual_size().width > 0) {
    const auto size = camera->actual_size();
    state = std::to_string(size.width) + "x" + std::to_string(size.height);
    const std::string aspect = text_or(config, "camera_aspect", "asli");
    if (aspect != "asli") state += " (" + aspect + ")";
  } else if (camera && camera->error()) {
    state = camera->error()->substr(0, 40);
  }
  return cam + " - " + state;
}

Record hardware_summary(const Record& config, const std::string& kamera) {
  Record h{{"os", os_info()}};
  const Record p = printer::printer_summary(config);
  // Later writes win: a printer key named "os" would replace the one above, and "kamera" is set
  // last.
  for (auto it = p.begin(); it != p.end(); ++it) h[it.key()] = it.value();
  h["kamera"] = kamera;
  return h;
}

Record printer_state_keys(const printer::PrinterReadiness& r) {
  std::string reasons;
  for (const auto& reason : r.look.reasons) reasons += (reasons.empty() ? "" : " ") + reason;
  Record keys{{"printer_ready", r.ready},
              {"printer_state", r.look.found ? r.look.state : std::string("tidak ada")},
              {"printer_reasons", reasons},
              {"printer_status", r.customer},
              {"printer_detail", r.operator_text},
              {"printer_jobs", r.look.jobs_waiting}};
  Record markers = Record::array();
  // Markers with a negative level are left out; if none remain, the key is absent rather than an
  // empty array.
  for (const auto& m : r.look.markers)
    if (m.level >= 0) markers.push_back(Record{{"name", m.name}, {"type", m.type}, {"level", m.level}});
  if (!markers.empty()) keys["printer_markers"] = markers;
  return keys;
}

Record heartbeat_record(Record telemetry, const Record& hardware, const std::optional<printer::PrinterReadiness>& printer) {
  // The merge order decides on equal names: hardware replaces telemetry, and printer state
  // replaces both.
  for (auto it = hardware.begin(); it != hardware.end(); ++it) telemetry[it.key()] = it.value();
  // Readiness that is absent and readiness not yet known are treated alike, so unknown state is
  // not sent as "not ready".
  if (printer && printer->known) {
    const Record keys = printer_state_keys(*printer);
    for (auto it = keys.begin(); it != keys.end(); ++it) telemetry[it.key()] = it.value();
  }
  return telemetry;
}

}  // namespace tavelune

#pragma once
#include <optional>
#include <string>

#include "core_logic/camera_handler.hpp"
#include "core_logic/printer/printer_readiness.hpp"
#include "core_logic/record.hpp"

// The record every heartbeat carries, built the same way by the kiosk and by
// the operator tool's check, so that a check run beside a kiosk leaves the
// admin's device page as the kiosk fills it.
namespace tavelune {

// "Kamera 0 - 1280x960 (4:3)": the camera's name and what it delivers (null:
// not opened by this program).
std::string camera_summary(const Record& config, const CameraHandler* camera);

// The hardware summary: "os", "printer", "kertas" (with a printing stack) and
// "kamera". Asks the spooler: call it on a worker.
Record hardware_summary(const Record& config, const std::string& kamera);

// The printer's live state, in keys of its own beside the summary:
// "printer_ready", "printer_state", "printer_reasons" (blank-joined),
// "printer_status" (the customer's words), "printer_detail" (the operator's),
// "printer_jobs" and, when the driver reports them, "printer_markers"
// ([{"name", "type", "level"}], levels in percent).
Record printer_state_keys(const printer::PrinterReadiness& readiness);

// The telemetry record with the hardware summary and the printer's state
// merged in; a printer never looked at adds no state keys.
Record heartbeat_record(Record telemetry, const Record& hardware, const std::optional<printer::PrinterReadiness>& printer);

}  // namespace tavelune

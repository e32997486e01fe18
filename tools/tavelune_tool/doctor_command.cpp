#include <iostream>

#include "arg_parser.hpp"
#include "commands.hpp"
#include "core_logic/config.hpp"
#include "core_logic/control_chars.hpp"
#include "core_logic/heartbeat_record.hpp"
#include "core_logic/paths.hpp"
#include "doctor_checks.hpp"

namespace tavelune::tool {
namespace {

using namespace doctor;

constexpr double CAMERA_WAIT_SECONDS = 8;

// One line per check as it finishes (the camera and a slow server take
// seconds), then the summary; exit 1 when any check failed. Warnings alone
// still pass: the kiosk works, the operator should know.
int run_doctor(const Args& args) {
  ParsedArgs a(args, {"camera-wait"});
  a.expect_positional(0, "no positional arguments");
  const double wait = a.number_value("camera-wait").value_or(CAMERA_WAIT_SECONDS);
  if (!(wait > 0 && wait <= 120)) throw UsageError("--camera-wait must be above 0 and at most 120 seconds");

  const auto folder = app_dir();
  std::cout << "Aplikasi: " << escape_controls(folder.string()) << "\n" << std::flush;
  const Record config = load_config(config_path());
  int failed = 0, warnings = 0;
  auto report = [&](const Finding& f) {
    if (f.verdict == Verdict::failed) ++failed;
    if (f.verdict == Verdict::warning) ++warnings;
    std::cout << line_of(f) << "\n" << std::flush;
  };
  // The server check comes after the devices: its heartbeat carries what
  // they showed, as the kiosk's does.
  std::string kamera;
  report(check_camera(config, wait, &kamera));
  std::string printer;
  std::optional<printer::PrinterReadiness> state;
  report(check_printer(config, printer, &state));
  report(check_paper(config, printer));
  report(check_disk(folder));
  report(check_folder(folder));
  report(check_server(config, heartbeat_record(Record::object(), hardware_summary(config, kamera), state)));
  if (failed == 0 && warnings == 0)
    std::cout << "Hasil: semua pemeriksaan lulus\n";
  else
    std::cout << "Hasil: " << failed << " gagal, " << warnings << " peringatan\n";
  return failed == 0 ? 0 : 1;
}

}  // namespace

std::vector<Command> doctor_commands() {
  return {{"doctor", "doctor [--camera-wait SECONDS]",
           "check the kiosk before an event: server link and pairing, camera, printer and paper, free disk space, "
           "application folder; one line per check (OK, PERINGATAN, GAGAL), exit 1 when one fails",
           run_doctor}};
}

}  // namespace tavelune::tool

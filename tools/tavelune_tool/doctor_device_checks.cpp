/*
 * Checks the devices the kiosk depends on and turns each result into one Finding. The camera check
 * opens the configured camera and waits for a frame; the printer check settles which printer is
 * meant and hands its name to the paper check through an output parameter. That makes
 * check_printer a step that has to run before check_paper, with an empty name meaning there is
 * nothing to check. Two optional outputs, the camera summary and the printer readiness, let the
 * caller reuse what was seen.
 */
#include <algorithm>
#include <chrono>
#include <thread>

#include "core_logic/camera_handler.hpp"
#include "core_logic/control_chars.hpp"
#include "core_logic/format_number.hpp"
#include "core_logic/heartbeat_record.hpp"
#include "core_logic/printer/print_trouble.hpp"
#include "core_logic/printer/printer_handler.hpp"
#include "core_logic/printer/timed_backend.hpp"
#include "doctor_checks.hpp"

namespace tavelune::tool::doctor {

// The camera the kiosk would open, with its stored settings; a frame must
// arrive within `wait_seconds` (a camera held by another program opens but
// delivers nothing).
Finding check_camera(const Record& config, double wait_seconds, std::string* kamera) {
  const int index = static_cast<int>(int_or(config, "camera_index", 0));
  const int w = static_cast<int>(int_or(config, "camera_width", 0)), h = static_cast<int>(int_or(config, "camera_height", 0));
  CameraHandler cam(index, w > 0 ? w : 1280, h > 0 ? h : 720, bool_or(config, "camera_mirror", true), 24,
                    text_or(config, "camera_aspect", "asli"));
  const auto started = std::chrono::steady_clock::now();
  if (!cam.start()) {
    // The summary is filled on this early return too, so the caller has a camera line even when
    // the camera did not start.
    if (kamera) *kamera = camera_summary(config, &cam);
    return {Verdict::failed, "kamera", escape_controls(cam.error().value_or("kamera tidak tersedia"))};
  }
  // Counted from before start(), so opening the camera uses up part of the wait: if that takes 3
  // of 8 seconds, 5 remain for the first frame.
  const auto deadline = started + std::chrono::duration<double>(wait_seconds);
  while (!cam.is_live() && cam.running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // Frame, size, error and summary are all taken before stop(), so they describe the camera while
  // it was in use.
  const auto frame = cam.latest_frame();
  const cv::Size size = cam.actual_size();
  const auto error = cam.error();
  if (kamera) *kamera = camera_summary(config, &cam);
  cam.stop();
  const std::string name = "kamera #" + std::to_string(index);
  if (!frame) {
    // The camera's own error says more than the timeout, so it wins when both apply.
    if (error) return {Verdict::failed, "kamera", escape_controls(*error)};
    return {Verdict::failed, "kamera", name + " tidak mengirim gambar dalam " + fixed(wait_seconds, 0) + " s"};
  }
  std::string message = name + " mengirim gambar " + std::to_string(size.width) + "x" + std::to_string(size.height) +
                        " dalam " + fixed(took, 1) + " s";
  // Compared only when the configuration names both sides; the 1280x720 fallback is not held
  // against the camera. A stored 1920x1080 answered with 1280x720 gives a warning, since pictures
  // do arrive.
  if (w > 0 && h > 0 && (size.width != w || size.height != h)) {
    message += " (diminta " + std::to_string(w) + "x" + std::to_string(h) + ")";
    return {Verdict::warning, "kamera", message};
  }
  return {Verdict::ok, "kamera", message};
}

Finding check_printer(const Record& config, std::string& printer, std::optional<printer::PrinterReadiness>* state) {
  // Cleared first so that each early return leaves it empty, which check_paper reads as no
  // printer.
  printer.clear();
  auto b = printer::backend();
  if (!b || !b->is_available()) return {Verdict::failed, "printer", "sistem cetak tidak tersedia"};
  const std::string wanted = text_or(config, "printer_name", "");
  std::string name = wanted;
  std::string how;
  try {
    const auto all = b->list_printers();
    // With no stored name the system default is used, and the message says so. A stored name must
    // be in the list exactly as written; otherwise the known names are shown to help correct it.
    if (wanted.empty()) {
      const auto fallback = b->default_printer();
      if (!fallback || fallback->empty())
        return {Verdict::failed, "printer", "printer_name kosong dan tidak ada printer default"};
      name = *fallback;
      how = " (printer default)";
    } else if (std::find(all.begin(), all.end(), wanted) == all.end()) {
      std::string known;
      for (const auto& p : all) known += (known.empty() ? "" : ", ") + escape_controls(p);
      return {Verdict::failed, "printer",
              "printer \"" + escape_controls(wanted) + "\" tidak ditemukan (ada: " + (known.empty() ? "tidak ada" : known) + ")"};
    }
    // The kiosk's own judgement: a paused queue, one that refuses jobs or a
    // printer out of paper prints nothing, and the kiosk would sell no session.
    const printer::PrinterReadiness r = printer::readiness_of(b->printer_look(name));
    // Stored before the verdict, so the caller also learns the state of a printer that is not
    // ready. On the earlier returns it is left untouched.
    if (state) *state = r;
    if (!r.ready) {
      if (r.look.found) printer = name;   // its paper can still be checked
      return {Verdict::failed, "printer", escape_controls(name + how + ": " + r.operator_text)};
    }
    printer = name;
    // A ready printer with warnings still works, so it lowers the verdict to a warning and not to
    // a failure.
    return {r.warnings.empty() ? Verdict::ok : Verdict::warning, "printer",
            escape_controls(name + how + ": " + r.operator_text)};
  } catch (const printer::NoAnswer&) {
    return {Verdict::failed, "printer", std::string(printer::NO_ANSWER) + " (sistem cetak tidak menjawab dalam beberapa detik)"};
  } catch (const std::exception& e) {
    return {Verdict::failed, "printer", escape_controls(std::string("sistem cetak tidak terbaca: ") + e.what())};
  }
}

// The paper chosen in the inspector must still be offered by the printer and
// really be taken by its driver (a driver without custom sizes keeps its own).
Finding check_paper(const Record& config, const std::string& printer) {
  if (printer.empty()) return {Verdict::failed, "kertas", "tidak diperiksa: printer tidak ada"};
  const std::string kunci = text_or(config, "paper_key", "");
  if (kunci.empty()) {
    const auto check = printer::cek_kertas(std::nullopt, printer);
    // No paper chosen is a warning whatever the check answers; its message is shown, but its
    // result does not change the verdict.
    return {Verdict::warning, "kertas", escape_controls(check.pesan) + " Belum ada kertas yang dipilih di inspector."};
  }
  // Looked up again on this printer because the stored key may date from another printer or an
  // earlier set of papers.
  const auto opsi = printer::find_paper(kunci, printer);
  if (!opsi)
    return {Verdict::failed, "kertas",
            "kertas \"" + escape_controls(kunci) + "\" tidak ditawarkan " + escape_controls(printer) + "; pilih ulang di inspector"};
  const auto check = printer::cek_kertas(opsi, printer);
  return {check.diterima ? Verdict::ok : Verdict::failed, "kertas", escape_controls(opsi->label + ": " + check.pesan)};
}

}  // namespace tavelune::tool::doctor

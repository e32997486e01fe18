// Finalisation of the photos, the template cache, session prints and reprints.
#include <QPointer>
#include <QString>
#include <memory>

#include "app/photo_booth_app.hpp"
#include "core_logic/api/template_cache.hpp"
#include "core_logic/diag.hpp"
#include "core_logic/image_processor/compose.hpp"
#include "core_logic/image_processor/export.hpp"
#include "core_logic/paths.hpp"
#include "core_logic/printer/paid_print.hpp"
#include "core_logic/printer/reprint_job.hpp"
#include "core_logic/local_time.hpp"
#include "core_logic/session/session_record.hpp"
#include "core_logic/session/strip_files.hpp"
#include "ui_screens/framework/run_async.hpp"

namespace tavelune {

// Builds the print settings shared by session prints and reprints from the configuration. Callers
// add what belongs to their own job, such as the follow limit or a path.
printer::PrintRequest PhotoBoothApp::opsi_cetak() const {
  printer::PrintRequest q;
  q.printer_name = text_or(config_data, "printer_name", "");
  const long long paper_id = int_or(config_data, "paper_id", 0);
  if (paper_id) q.paper_id = paper_id;
  const double w = number_or(config_data, "paper_w_mm", 0), h = number_or(config_data, "paper_h_mm", 0);
  // A paper id takes precedence over a size in millimetres, and a size counts only when both sides
  // are given. With id 0, width 100 and height 0, neither is set and the request keeps its
  // defaults.
  if (!paper_id && w != 0 && h != 0) q.kertas_mm = std::pair{w, h};
  q.muat = text_or(config_data, "print_fit", "pas");
  // An empty text leaves the request's own default quality standing.
  if (auto k = text_or(config_data, "print_quality", ""); !k.empty()) q.kualitas = k;
  q.media = int_or(config_data, "print_media", 0);
  q.borderless = bool_or(config_data, "print_borderless", false);
  return q;
}

void PhotoBoothApp::apply_camera_settings() {
  if (!camera) return;
  const int index = static_cast<int>(int_or(config_data, "camera_index", 0));
  int width = static_cast<int>(int_or(config_data, "camera_width", 0));
  int height = static_cast<int>(int_or(config_data, "camera_height", 0));
  // Without a configured size the camera's current one is used, so the missing key does not cause
  // a restart by itself.
  if (width <= 0) width = camera->width();
  if (height <= 0) height = camera->height();
  camera->set_mirror(bool_or(config_data, "camera_mirror", true));
  camera->set_aspect(text_or(config_data, "camera_aspect", "asli"));
  lupakan_hardware_cache();
  // Only a different device or size interrupts the picture; a change of mirror or aspect alone
  // does not stop the camera.
  if (index != camera->index() || width != camera->width() || height != camera->height()) {
    const bool was_running = camera->running();
    camera->stop();
    camera->set_device(index, width, height);
    if (was_running) camera->start();
  }
}

std::optional<std::filesystem::path> PhotoBoothApp::template_cache_path(const std::string& url) const {
  return template_cache_file(url);
}

// Answers at once, inside this call, when the address has no cache path or the file is already
// there. Otherwise the callback waits until the download ends, so a caller must cope with both
// orders.
void PhotoBoothApp::ensure_template(const std::string& url, std::function<void(std::optional<std::filesystem::path>)> on_done) {
  auto path = template_cache_path(url);
  if (!path) {
    on_done(std::nullopt);
    return;
  }
  std::error_code ec;
  if (std::filesystem::exists(*path, ec)) {
    on_done(*path);
    return;
  }
  // One list of waiting callbacks for each address. The first entry starts the download and later
  // ones only join the list, so three screens asking for the same template cause one fetch.
  auto& waiting = template_jobs[url];
  waiting.push_back(std::move(on_done));
  if (waiting.size() > 1) return;   // already on its way
  auto client = api;
  const auto target = *path;
  auto finish = [this, url](std::optional<std::filesystem::path> result) {
    // The list is taken out and its entry erased before a callback runs. A callback may ask for
    // the same address again, which then starts a new list and does not disturb the loop over this
    // one.
    auto callbacks = std::move(template_jobs[url]);
    template_jobs.erase(url);
    for (auto& cb : callbacks) {
      // An exception from one callback is logged, so the ones after it are still told.
      try {
        cb(result);
      } catch (const std::exception& e) {
        diag("template cb", e.what());
      }
    }
  };
  run_async(this, [client, url, target] { return fetch_into_cache(*client, url, target); },
            std::function<void(std::filesystem::path)>([finish](std::filesystem::path p) { finish(p); }),
            std::function<void(const ApiError&, bool)>([finish](const ApiError& e, bool) {
              diag("template", e.message());
              // A failed download also empties the list, so a later request can try again and does
              // not join a fetch that is over.
              finish(std::nullopt);
            }));
}

// Takes the merchant name, then the device name, then the fixed text, whichever is the first not
// empty.
std::string PhotoBoothApp::strip_caption() const {
  std::string name = text_or(payment_info, "merchant", "");
  if (name.empty()) name = text_or(device_info, "name", "");
  // Upper-cased before the cut, because that can lengthen a text: "ß" becomes "SS".
  if (name.empty()) name = "TAVELUNE";
  // Names are cut by characters, never inside one, and any script is upper-cased.
  const QString upper = QString::fromStdString(name).toUpper();
  // Counts UTF-16 units while `chars` counts characters. A surrogate pair moves it by 2, so 24
  // emoji of one pair each are kept whole as 48 units.
  qsizetype cut = 0;
  for (int chars = 0; cut < upper.size() && chars < 24; ++chars)
    cut += upper.at(cut).isHighSurrogate() && cut + 1 < upper.size() ? 2 : 1;
  return upper.left(cut).toStdString();
}

// Composes, saves and uploads the strip on a worker, then stores the result in the session. A
// failure to compose or to save the strip fails the whole job; a failed template download or
// upload does not.
void PhotoBoothApp::finalize_photos(std::function<void(const std::string&)> on_progress,
                                    std::function<void(bool, const std::string&)> on_done) {
  if (!has_session() || session_photos.empty()) {
    on_done(false, "Belum ada foto yang diambil.");
    return;
  }
  // Everything the worker needs, taken now so later changes cannot reach it.
  struct Snapshot {
    Record session;
    std::vector<cv::Mat> photos;
    int shots;
    std::string code, layout_key, title, date_line, caption;
  } snap{session, session_photos, session_shots(), session_code(), session::layout_key(session),
         session::layout_title(session), "", ""};
  if (snap.title.empty()) snap.title = "Sesi";
  snap.date_line = local_time_text(STRIP_DATE_FORMAT);
  snap.caption = strip_caption();

  // Becomes null by itself when the controller is destroyed, so a late progress message can be
  // recognised as having no receiver.
  QPointer<QObject> guard(this);
  // Called from the worker, so the text is posted to the GUI thread and the screen's callback does
  // not run on the worker.
  auto progress = [guard, on_progress](const std::string& text) {
    if (on_progress) post_to_gui(guard, [on_progress, text] { on_progress(text); });
  };
  auto client = api;
  const auto out_dir = app_path({"output"});
  struct Result {
    cv::Mat strip;
    std::string output_file, print_file;
    std::optional<std::string> download_url, upload_error, save_note;
  };
  // The captures are values and a shared client, not the controller, because the session may be
  // replaced while the worker runs.
  run_async(this, [snap, progress, client, out_dir]() -> Result {
    progress("Menyusun strip foto\u2026");
    const Record& s = snap.session;
    // A template file already named in the session is used first. Failing that, the address is
    // fetched, and if this fails too the path stays empty and the strip is composed without a
    // template.
    std::string tpl = session::frame_template_path(s);
    if (tpl.empty()) {
      const std::string url = session::frame_template(s);
      if (!url.empty()) {
        try {
          tpl = fetch_into_cache(*client, url, *template_cache_file(url)).string();
        } catch (const std::exception& e) {
          diag("finalize", std::string("template tidak terunduh: ") + e.what());
        }
      }
    }
    Result r;
    cv::Mat sheet;
    try {
      imaging::ComposeOptions o;
      o.layout_key = snap.layout_key;
      o.template_path = tpl;
      if (auto c = text_or(s, session_key::FRAME_COLOR, ""); !c.empty()) o.frame_color = c;
      o.caption = snap.caption;
      o.sub_caption = snap.date_line;
      const Record* spec = find_key(s, session_key::FILTER_SPEC);
      // A full filter description wins over the filter's name; an unset name becomes "None".
      o.filter_name = spec && spec->is_object() ? *spec : Record(text_or(s, session_key::FILTER, "None"));
      o.filter_intensity = static_cast<double>(int_or(s, session_key::FILTER_INTENSITY, 100));
      o.shots = snap.shots;
      if (const Record* sl = find_key(s, session_key::FRAME_SLOTS)) o.template_slots = *sl;
      r.strip = imaging::compose(snap.photos, o);
      sheet = imaging::print_sheet(r.strip);
    } catch (const std::exception& e) {
      throw std::runtime_error(std::string("Gagal menyusun foto: ") + e.what());
    }
    // output/ unwritable or full: the paid strip goes to a fallback folder
    // rather than being lost; success is never claimed for a file not written.
    const session::StripFiles saved = session::save_strip_files(r.strip, sheet, snap.code, session::strip_folders(out_dir));
    // An empty output file means that no folder took the strip. A file together with an error
    // text, handled below, means that it was saved in the fallback folder.
    if (saved.output_file.empty()) {
      diag("finalize", "strip " + snap.code + " tidak tersimpan: " + saved.error);
      throw std::runtime_error("Gagal menyusun foto: " + saved.error);
    }
    r.output_file = saved.output_file;
    r.print_file = saved.print_file;
    if (!saved.error.empty()) {
      diag("finalize", "folder output tidak dapat ditulis (" + saved.error + "); strip disimpan di " + r.output_file);
      r.save_note = "Folder output tidak dapat ditulis \u2014 foto disimpan di folder cadangan.";
    }
    progress("Mengunggah ke server untuk tautan unduh\u2026");
    // The strip is on disk by now, so an upload error is carried along in the result and does not
    // undo the work.
    try {
      const auto bytes = imaging::to_jpeg_bytes(r.strip);
      Record reply = client->upload_photo(snap.code, snap.title, std::string(bytes.begin(), bytes.end()), snap.code + ".jpg");
      if (auto url = text_or(reply, "download_url", ""); !url.empty()) r.download_url = url;
    } catch (const std::exception& e) {
      r.upload_error = e.what();
    }
    return r;
  }, std::function<void(Result)>([this, serial = session_serial_, code = snap.code, title = snap.title, on_done](Result r) {
    // The serial was taken when the work began. If another customer's session has started since,
    // the strip and its files must not land in that session's record.
    if (is_current_session(serial)) {
      session_composed = r.strip;
      session::set_finished_files(session, r.output_file, r.print_file, r.download_url);
      session::set_output_note(session, r.save_note);
      remember_paid_session();
    }
    // The download link is lost for this customer, the picture is not: the
    // admin gets it once the server answers again.
    if (r.upload_error) outbox().add(api::upload_report(code, title, r.output_file));
    // Both notes can apply at once and are joined by a space. The result is still reported as
    // true, since the strip exists.
    std::string message;
    if (r.save_note) message = *r.save_note;
    if (r.upload_error) message += (message.empty() ? "" : " ") + ("Foto tersusun, tetapi unggah ke server gagal: " + *r.upload_error);
    on_done(true, message);
  }), std::function<void(const ApiError&, bool)>([on_done](const ApiError& e, bool) { on_done(false, e.message()); }));
}

// Prints at most the copies that are paid and not yet printed. The checks run from session to
// payment to count to a print under way, and each refusal returns before anything is marked as
// printing.
void PhotoBoothApp::request_print(int copies, std::function<void(bool, const std::string&)> on_result) {
  if (!has_session()) {
    on_result(false, "Sesi tidak ditemukan.");
    return;
  }
  // A session taken up from disk proves no payment until the server says so.
  if (unconfirmed_payment_) {
    on_result(false, RESUME_WAIT_TEXT);
    return;
  }
  const long long paid = session::quantity(session);
  const long long printed = session::printed(session);
  if (printed >= paid) {
    on_result(false, "Sudah dicetak " + std::to_string(printed) + " dari " + std::to_string(paid) + " lembar yang dibayar.");
    return;
  }
  // `printed` grows only when a print comes back: a second request before
  // that would print the same paid copies again.
  if (printing_for_ == session_serial_) {
    on_result(false, "Sedang mencetak, tunggu sebentar.");
    return;
  }
  // Set before the worker starts, so a second tap in the meantime is refused. It holds the
  // session's serial and not a plain flag, so an old job does not block the next customer.
  printing_for_ = session_serial_;
  printer::SessionPrint job;
  job.code = session_code();
  job.paid = static_cast<int>(paid);
  job.printed = static_cast<int>(printed);
  // With 3 paid and 1 printed, a request for 5 gives 2 and a request for 0 gives 1. The check
  // above ensures that at least one copy is left, so the range is valid.
  job.wanted = static_cast<int>(std::clamp<long long>(copies, 1, paid - printed));
  job.output_file = text_or(session, session_key::OUTPUT_FILE, "");
  // Falls back to the strip itself when no separate print file was stored.
  job.print_file = text_or(session, session_key::PRINT_FILE, job.output_file);
  printer::PrintRequest q = opsi_cetak();
  q.follow_limit = std::chrono::milliseconds(options_.print_follow_ms);
  auto journal = journal_handle();
  run_async(this, [journal, q, job] { return printer::print_for_session(*journal, q, job); },
            std::function<void(printer::PaidPrintResult)>([this, serial = session_serial_, code = job.code, on_result](printer::PaidPrintResult r) {
    // Cleared only if it still belongs to this job; a newer session may have put its own serial
    // there.
    if (printing_for_ == serial) printing_for_.reset();
    // Paper leaves the stock whichever session is current now, while the printed count below is
    // taken only by the session that ordered it.
    stok_kertas = std::max(0, stok_kertas - r.printed_now);
    if (is_current_session(serial)) take_printed_count(code, r.printed_total);
    send_due_print_reports();
    on_result(r.ok, r.customer);
  }), std::function<void(const ApiError&, bool)>([this, serial = session_serial_, on_result](const ApiError& e, bool) {
    if (printing_for_ == serial) printing_for_.reset();
    // A job that ended in an error may still have left something to report, so due reports are
    // sent here too.
    send_due_print_reports();
    on_result(false, e.message());
  }));
}

// Decides what to do with a reprint the server lists, which can be listed again while it is
// running or already done. `listed_by` is the number of the heartbeat that brought the list. The
// order matters: a running job first, then the journal, then the reports already taken, and only
// then a new print.
void PhotoBoothApp::handle_pending_print(const Record& job, unsigned long listed_by) {
  if (!job.is_object()) return;
  const Record* idv = find_key(job, "id");
  const auto id = idv ? as_int(*idv) : std::nullopt;
  if (!id) return;   // a job the server cannot be told about is not started
  const long long log_id = *id;
  if (prints_in_progress.count(log_id)) return;
  // What the journal knows of this log: printed (its report perhaps not yet
  // taken), or left open by a crash. A print that was done is never done
  // again, only its report is sent once more.
  const auto known = print_journal().reprint(log_id);
  // Its report on the way: the answer decides (see prints_reported).
  if (known && reports_in_flight_.count(known->id)) {
    // Remembers that the job was listed again while its report was under way, instead of starting
    // a print on a guess.
    report_again_.insert(known->id);
    return;
  }
  if (known && known->report != printer::ReportState::sent) {
    // The outcome is already recorded and only the report is missing, so no paper is used.
    if (known->report == printer::ReportState::due) {
      send_due_print_reports();
      return;
    }
    // The batch has no settled outcome yet. It is settled on a worker and marked as in progress,
    // so the next list does not start it a second time.
    prints_in_progress.insert(log_id);
    auto journal = journal_handle();
    const long long batch = known->id;
    const auto limit = std::chrono::milliseconds(options_.print_follow_ms);
    run_async(this, [journal, batch, limit] {
      // Held while the batch is settled, so other work that takes the same lane has to wait until
      // it is done.
      std::lock_guard lane(journal->lane());
      return printer::settle_batch(*journal, batch, limit);
    }, std::function<void(bool)>([this, log_id](bool) {
      prints_in_progress.erase(log_id);
      // Settling can make a report due, so it is sent right away.
      send_due_print_reports();
    }), std::function<void(const ApiError&, bool)>([this, log_id](const ApiError&, bool) { prints_in_progress.erase(log_id); }));
    return;
  }
  // A heartbeat sent before our report was taken still lists a job that is
  // done; one sent after it lists a job the operator asked for again.
  if (auto done = prints_reported.find(log_id); done != prints_reported.end()) {
    // If the report was taken at number 7, a list from 7 or earlier is out of date and ignored;
    // one from 8 is a new request, so the old mark is removed and the job printed.
    if (listed_by <= done->second) return;
    prints_reported.erase(done);
  }
  start_reprint(log_id, job);
}

// Marks the job before any work starts, which is what makes handle_pending_print() skip it when it
// is listed again. The mark is removed on success and on error alike, or the job could not be
// started again in this run.
void PhotoBoothApp::start_reprint(long long log_id, const Record& job) {
  prints_in_progress.insert(log_id);
  const std::string name = text_or(job, "file_name", "");
  // The number of copies is settled against the paper stock as it stands now, and a note about it
  // travels with the job.
  const printer::ReprintCopies copies = printer::reprint_copies(int_or(job, "copies", 1), stok_kertas);
  printer::PrintRequest q = opsi_cetak();
  q.follow_limit = std::chrono::milliseconds(options_.print_follow_ms);
  printer::ReprintPrint r{log_id, name, copies.copies, copies.note, ""};
  // Only a plain file name is joined to the output folder; a name that fails the test leaves the
  // path unset.
  if (printer::plain_file_name(name)) {
    q.path = app_path({"output", name});
  } else {
    diag("log cetak", "cetak ulang ditolak: nama berkas tidak aman");
    // A refused job is not dropped here: it goes on to print_reprint() with its reason, along the
    // same way as a job that prints.
    r.refusal = "Cetak ulang ditolak: nama berkas harus nama berkas biasa di folder output.";
  }
  auto journal = journal_handle();
  run_async(this, [journal, q, r] { return printer::print_reprint(*journal, q, r); },
            std::function<void(long long)>([this, log_id](long long) {
              prints_in_progress.erase(log_id);
              send_due_print_reports();
            }),
            std::function<void(const ApiError&, bool)>([this, log_id](const ApiError& e, bool) {
              // Not even recorded: nothing was printed, the server lists it again.
              diag("log cetak", "cetak ulang " + std::to_string(log_id) + " tidak dimulai: " + e.message());
              prints_in_progress.erase(log_id);
            }));
}

}  // namespace tavelune

// Finalisation: the session's photos become the strip and its print sheet,
// saved to output/ and uploaded for the download link.
#include <QPointer>

#include "core_logic/api/report_outbox.hpp"
#include "core_logic/api/template_cache.hpp"
#include "core_logic/diag.hpp"
#include "core_logic/image_processor/compose.hpp"
#include "core_logic/image_processor/export.hpp"
#include "core_logic/local_time.hpp"
#include "core_logic/paths.hpp"
#include "core_logic/session/session_record.hpp"
#include "core_logic/session/strip_files.hpp"
#include "services/ports/server_link.hpp"
#include "services/ports/session_access.hpp"
#include "services/print/print_desk.hpp"
#include "kiosk_base/run_async.hpp"

namespace tavelune {

// Turns the running session's photos into a strip and a print sheet on a worker, saves them, and
// uploads the strip. The GUI thread copies the session first, and the worker uses only those
// copies. The result comes back to the GUI thread, where it reaches the session only if the same
// serial still runs. Failing to compose or save ends in on_done(false); a failed upload still ends
// in on_done(true), with a message, because the strip is on disk by then.
void PrintDesk::finalize_photos(std::function<void(const std::string&)> on_progress, Result on_done) {
  SessionAccess& sessions = links_.session;
  if (!sessions.has_session() || sessions.photos().empty()) {
    on_done(false, "Belum ada foto yang diambil.");
    return;
  }
  const Record& session = sessions.record();
  // Everything the worker needs, taken now so later changes cannot reach it.
  struct Snapshot {
    Record session;
    // Copying the vector copies cv::Mat headers, which share their pixels: replacing a photo in
    // the session does not reach the worker, but writing into its pixels in place would.
    std::vector<cv::Mat> photos;
    int shots;
    std::string code, layout_key, title, date_line, caption;
  } snap{session, sessions.photos(), sessions.shots(), session::code(session), session::layout_key(session),
         session::layout_title(session), "", ""};
  if (snap.title.empty()) snap.title = "Sesi";
  snap.date_line = local_time_text(STRIP_DATE_FORMAT);
  snap.caption = strip_caption();

  // A worker may outlive the desk; the QPointer turns null when the desk is destroyed, where a
  // plain pointer would dangle.
  QPointer<QObject> guard(this);
  auto progress = [guard, on_progress](const std::string& text) {
    if (on_progress) post_to_gui(guard, [on_progress, text] { on_progress(text); });
  };
  auto client = links_.server.api();
  const auto out_dir = app_path({"output"});
  struct Finished {
    cv::Mat strip;
    std::string output_file, print_file;
    // Both download_url and upload_error stay empty when the upload succeeds but the reply holds
    // no link.
    std::optional<std::string> download_url, upload_error, save_note;
  };
  run_async(this, [snap, progress, client, out_dir]() -> Finished {
    progress("Menyusun strip foto\u2026");
    const Record& s = snap.session;
    std::string tpl = session::frame_template_path(s);
    if (tpl.empty()) {
      const std::string url = session::frame_template(s);
      if (!url.empty()) {
        try {
          tpl = fetch_into_cache(*client, url, *template_cache_file(url)).string();
        } catch (const std::exception& e) {
          // Not fatal: tpl stays empty and the strip is composed without a template file.
          diag("finalize", std::string("template tidak terunduh: ") + e.what());
        }
      }
    }
    Finished r;
    cv::Mat sheet;
    try {
      imaging::ComposeOptions o;
      o.layout_key = snap.layout_key;
      o.template_path = tpl;
      if (auto c = text_or(s, session_key::FRAME_COLOR, ""); !c.empty()) o.frame_color = c;
      o.caption = snap.caption;
      o.sub_caption = snap.date_line;
      const Record* spec = find_key(s, session_key::FILTER_SPEC);
      // A filter spec that is an object wins over the filter's name; a spec of another type is
      // ignored, and with no name either the filter is "None".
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
    // Thrown before the upload, so a strip that is on no disk is neither uploaded nor written into
    // the session.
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
    // A failure here is kept in the result, not thrown: an exception would lose the file paths the
    // session needs for printing.
    try {
      const auto bytes = imaging::to_jpeg_bytes(r.strip);
      Record reply = client->upload_photo(snap.code, snap.title, std::string(bytes.begin(), bytes.end()), snap.code + ".jpg");
      if (auto url = text_or(reply, "download_url", ""); !url.empty()) r.download_url = url;
    } catch (const std::exception& e) {
      r.upload_error = e.what();
    }
    return r;
  }, std::function<void(Finished)>([this, serial = sessions.serial(), code = snap.code, title = snap.title, on_done](Finished r) {
    SessionAccess& sessions = links_.session;
    if (sessions.is_current(serial)) {
      sessions.set_composed(r.strip);
      sessions.update_record([&](Record& s) {
        session::set_finished_files(s, r.output_file, r.print_file, r.download_url);
        session::set_output_note(s, r.save_note);
      });
      // Comes after the update so that the session kept on disk already names its files.
      sessions.remember_paid();
    }
    // The download link is lost for this customer, the picture is not: the
    // admin gets it once the server answers again.
    if (r.upload_error) links_.server.keep_for_later(api::upload_report(code, title, r.output_file));
    std::string message;
    if (r.save_note) message = *r.save_note;
    // The space is added only between two parts: an upload error without a save note starts the
    // message directly.
    if (r.upload_error) message += (message.empty() ? "" : " ") + ("Foto tersusun, tetapi unggah ke server gagal: " + *r.upload_error);
    on_done(true, message);
  }), std::function<void(const ApiError&, bool)>([on_done](const ApiError& e, bool) { on_done(false, e.message()); }));
}

}  // namespace tavelune

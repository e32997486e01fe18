// A paid session survives the kiosk: kept on disk while it runs, taken up
// again at the next start.
#include "app/photo_booth_app.hpp"
#include "core_logic/diag.hpp"
#include "core_logic/image_processor/image_io.hpp"
#include "core_logic/session/paid_session_file.hpp"
#include "core_logic/session/session_record.hpp"
#include "ui_screens/framework/page_names.hpp"

namespace tavelune {

void PhotoBoothApp::remember_paid_session() {
  if (!options_.keep_paid_session || !has_session() || !session::is_paid(session)) return;
  const std::string text = session.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (text == paid_session_stored_) return;
  if (const std::string err = session::store_paid(session); !err.empty()) {
    diag("sesi", "sesi berbayar " + session_code() + " tidak tersimpan: " + err);
    return;
  }
  paid_session_stored_ = text;
}

bool PhotoBoothApp::resume_paid_session() {
  if (!options_.keep_paid_session) return false;
  const auto stored = session::load_paid();
  if (!stored) return false;
  session = session::resumable(*stored);
  // Sheets that came out before the kiosk stopped count, stored or not.
  session::set_printed(session, std::max<long long>(session::printed(session), print_journal().strips_printed(session_code())));
  const std::string out = text_or(session, session_key::OUTPUT_FILE, "");
  std::string page = pages::FRAMES;
  if (!out.empty()) {
    if (auto strip = imaging::load_image(out); strip && !strip->has_alpha) {
      session_composed = strip->pixels;
      page = pages::PRINT;
    }
  }
  diag("sesi", "melanjutkan sesi berbayar " + session_code() + " dari " + page + " (kiosk dimulai ulang)");
  paid_session_stored_.clear();
  show_frame(page);
  return true;
}

}  // namespace tavelune

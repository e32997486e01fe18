/*
 * Keeps the filter editor's state in step with the session and composes the strip preview from it.
 * Showing the page starts a new visit: it loads the filters, reads the stored choice and strength,
 * and reduces the session photos. A selection or slider move then writes to the session and ends
 * in `preview_changed`, at once for a filter and after a pause for the slider. The view answers by
 * calling compose_preview, which reuses its last picture while the inputs are unchanged.
 * Confirming hands over to the host, whose answer opens the print page or offers a retry.
 */
#include "ui_screens/editor/editor_flow.hpp"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "ui_screens/framework/kiosk_host.hpp"
#include "kiosk_base/page_names.hpp"
#include "ui_screens/framework/session_template.hpp"
#include "core_logic/session/session_keys.hpp"
#include "core_logic/diag.hpp"
#include "core_logic/session/session_record.hpp"
#include "core_logic/image_processor/compose.hpp"
#include "core_logic/image_processor/export.hpp"
#include "core_logic/image_processor/filters.hpp"
#include "ui_screens/editor/editor_images.hpp"
#include "ui_screens/toolkit/glass_text.hpp"

namespace tavelune {

EditorFlow::EditorFlow(KioskHost& host, std::function<std::string()> accent, QObject* parent)
    : QObject(parent), host_(host), accent_(std::move(accent)), progress_colour_(glass::MUTED) {
  refresh_timer_ = new QTimer(this);
  // Single shot plus a restart on each slider move: the view is told once, REFRESH_MS after the
  // last move, and not for each step of a drag.
  refresh_timer_->setSingleShot(true);
  refresh_timer_->setInterval(REFRESH_MS);
  connect(refresh_timer_, &QTimer::timeout, this, [this] { refresh_preview(); });
}

bool EditorFlow::refresh_pending() const { return refresh_timer_->isActive(); }

std::string EditorFlow::session_code() const {
  return host_.session().is_object() ? text_or(host_.session(), session_key::CODE, "") : "";
}

bool EditorFlow::has_photos() const { return host_.session().is_object() && !host_.session_photos().empty(); }

void EditorFlow::load_filters() {
  Record records = Record::array();
  try {
    records = host_.active_filters();
  } catch (const std::exception& e) {
    diag("editor", std::string("active_filters: ") + e.what());
  }
  items_ = editor::items_from_records(records);
  samples_.assign(items_.size(), cv::Mat());
}

void EditorFlow::set_progress(const std::string& text, const std::string& colour) {
  progress_text_ = text;
  progress_colour_ = colour;
  if (view_.progress_changed) view_.progress_changed();
}

void EditorFlow::on_show() {
  // The new number makes finalisation answers from an earlier visit fail the check in confirm, so
  // they cannot disturb the state reset below.
  ++visit_;
  busy_ = false;
  confirm_text_ = CONFIRM_TEXT;
  progress_text_.clear();
  progress_colour_ = glass::MUTED;
  refresh_timer_->stop();
  load_filters();
  const Record& s = host_.session();
  current_ = s.is_object() ? text_or(s, session_key::FILTER, "") : "";
  // load_filters has to run first and leave at least one item, because a session without a stored
  // filter falls back to the first one.
  if (current_.empty()) current_ = items_.front().name;
  // Full strength stands unless the session holds a number, which is rounded and held to 0..100:
  // 37.6 gives 38, 250 gives 100.
  intensity_ = 100;
  if (s.is_object())
    if (const Record* v = find_key(s, session_key::FILTER_INTENSITY))
      if (auto n = as_number(*v)) intensity_ = static_cast<int>(std::clamp(std::round(*n), 0.0, 100.0));
  prepare_previews();
  // The preview shows the print: a template still on its way is in both
  // once it lands.
  fetch_session_template(host_, this, "editor", [this] { refresh_preview(); });
}

void EditorFlow::on_hide() { refresh_timer_->stop(); }

void EditorFlow::prepare_previews() {
  photos_.clear();
  if (host_.session().is_object())
    for (const cv::Mat& p : host_.session_photos()) {
      try {
        photos_.push_back(imaging::thumbnail(p, {PREVIEW_W, PREVIEW_W}));
      } catch (const std::exception& e) {
        diag("editor", std::string("pratinjau gagal: ") + e.what());
      }
    }
  samples_.assign(items_.size(), cv::Mat());
  if (!photos_.empty()) {
    try {
      const cv::Mat small = imaging::thumbnail(photos_.front(), {160, 120});
      for (std::size_t i = 0; i < items_.size(); ++i) {
        // Samples are made at strength 100 whatever the slider says, so moving it leaves them
        // valid. If a filter throws, the samples made so far stay and the rest remain empty, for
        // which filter_icon draws a plain disc.
        const Record arg = items_[i].spec ? *items_[i].spec : Record(items_[i].name);
        samples_[i] = imaging::_fit_cover(imaging::apply_filter(small, arg, 100), {SAMPLE_SIZE, SAMPLE_SIZE});
      }
    } catch (const std::exception& e) {
      diag("editor", std::string("contoh filter gagal: ") + e.what());
    }
  }
  // Raised even when no sample was made: the page drops its cached icons by this number, and the
  // preview key notices new photos through it.
  ++sample_version_;
  preview_key_.clear();
}

void EditorFlow::set_preview_box(int w, int h) {
  box_w_ = std::max(60, w);
  box_h_ = std::max(60, h);
}

int EditorFlow::window_count() const {
  try {
    const int n = host_.session_shots();
    // Zero or less counts as 4, like a throwing host; larger values stop at 8, so 12 gives 8.
    return n <= 0 ? 4 : std::clamp(n, 1, 8);
  } catch (const std::exception&) {
    return 4;
  }
}

cv::Mat EditorFlow::compose_preview() {
  imaging::ComposeOptions o;
  const Record& s = host_.session();
  const int windows = window_count();
  if (s.is_object()) {
    o.layout_key = text_or(s, session_key::LAYOUT_KEY, "");
    o.template_path = text_or(s, session_key::FRAME_TEMPLATE_PATH, "");
    if (auto c = text_or(s, session_key::FRAME_COLOR, ""); !c.empty()) o.frame_color = c;
    if (const Record* sl = find_key(s, session_key::FRAME_SLOTS)) o.template_slots = *sl;
  }
  if (o.template_path.empty()) o.shots = windows;
  o.filter_name = filter_arg();
  o.filter_intensity = intensity_;
  // The key lists what the picture depends on, with sample_version_ standing for the photos. A new
  // input to the composition must be added here too, or a change in it would return the outdated
  // preview.
  const std::string key = std::to_string(sample_version_) + "|" + std::to_string(box_w_) + "x" + std::to_string(box_h_) +
                          "|" + std::to_string(windows) + "|" + o.layout_key + "|" + o.template_path.string() + "|" +
                          o.frame_color.value_or("") + "|" + o.template_slots.dump() + "|" + o.filter_name.dump() + "|" +
                          std::to_string(intensity_);
  if (key == preview_key_) return preview_;
  std::vector<cv::Mat> list = photos_;
  if (list.empty()) list.assign(static_cast<std::size_t>(windows), editor::placeholder_photo());
  try {
    ++compositions_;
    preview_ = imaging::thumbnail(imaging::compose(list, o), {box_w_, box_h_});
    // Stored only after composing succeeded, so a failure is not remembered and the next call
    // tries again.
    preview_key_ = key;
    return preview_;
  } catch (const std::exception& e) {
    diag("editor", std::string("pratinjau frame gagal: ") + e.what());
    return cv::Mat();
  }
}

void EditorFlow::refresh_preview() {
  // Choosing a filter while a slider refresh is pending also covers that refresh, so the view is
  // told once.
  refresh_timer_->stop();
  if (view_.preview_changed) view_.preview_changed();
}

void EditorFlow::write_choice() {
  std::optional<Record> spec;
  if (auto i = current_index(); i && items_[static_cast<std::size_t>(*i)].spec) spec = *items_[static_cast<std::size_t>(*i)].spec;
  session::choose_filter(host_.session(), current_, spec);
}

void EditorFlow::on_filter_selected(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size())) return;
  current_ = items_[static_cast<std::size_t>(index)].name;
  write_choice();
  if (view_.selection_changed) view_.selection_changed();
  refresh_preview();
}

void EditorFlow::on_filter_selected(const std::string& name) {
  if (auto i = editor::index_of(items_, name)) on_filter_selected(*i);
}

void EditorFlow::on_filter_selected(const Record& selection) {
  // Clamped before the narrowing to int, so a huge number cannot wrap round to a valid index:
  // 4294967297 becomes 1048576, past the end of the list, and not 1.
  if (auto i = as_int(selection)) return on_filter_selected(static_cast<int>(std::clamp<long long>(*i, -1, 1 << 20)));
  if (selection.is_string()) return on_filter_selected(selection.get<std::string>());
  if (selection.is_object())
    if (const Record* n = find_key(selection, "name"); n && n->is_string()) on_filter_selected(n->get<std::string>());
}

void EditorFlow::on_slider_drag(double fraction) {
  // Halves go to the even neighbour (the default rounding mode).
  on_slider_move(static_cast<int>(std::nearbyint(100.0 * std::clamp(fraction, 0.0, 1.0))), true);
}

void EditorFlow::on_slider_move(int value, bool from_drag) {
  intensity_ = std::clamp(value, 0, 100);
  if (view_.intensity_changed) view_.intensity_changed(from_drag);
  session::set_filter_intensity(host_.session(), intensity_);
  refresh_timer_->start();
}

void EditorFlow::confirm() {
  if (busy_) return;
  if (host_.is_edit_mode()) return set_progress("Mode edit: tombol ini tidak menjalankan penyusunan.", glass::MUTED);
  if (!has_photos()) return set_progress("Belum ada foto \u2014 kembali ke kamera.", accent_());
  // Set before the view is told, because the page draws the button disabled from busy(). A second
  // press, or the page timer running out, then returns at the top.
  busy_ = true;
  confirm_text_ = "Menyusun\u2026";
  if (view_.confirm_changed) view_.confirm_changed();
  set_progress("Menyusun strip foto\u2026", glass::INK_SOFT);
  QPointer<EditorFlow> self(this);
  const int visit = visit_;
  const std::string code = session_code();
  // A late answer belongs to the visit and session that asked for it.
  auto current = [self, visit, code] { return self && self->visit_ == visit && self->session_code() == code; };
  host_.finalize_photos(
      [self, current](const std::string& text) {
        // busy_ is checked as well, so progress text arriving after the final answer cannot
        // overwrite the failure message.
        if (current() && self->busy_) self->set_progress(text, glass::INK_SOFT);
      },
      [self, current](bool ok, const std::string& message) {
        if (!current()) return;
        self->busy_ = false;
        if (ok) {
          if (!message.empty()) diag("editor", message);
          self->host_.show_frame(pages::PRINT);
          return;
        }
        // busy_ is already cleared here, so the redraw gives a button that can be pressed again.
        self->confirm_text_ = RETRY_TEXT;
        if (self->view_.confirm_changed) self->view_.confirm_changed();
        self->set_progress(message, self->accent_());
        if (!self->host_.is_edit_mode()) {
          try {
            self->host_.restart_page_timer();
          } catch (const std::exception&) {
          }
        }
      });
}

// Running out of time acts like pressing the button when there are photos; without them the
// session ends.
void EditorFlow::on_timer_expired() {
  if (host_.is_edit_mode()) return;
  if (!has_photos()) {
    host_.end_session("timeout");
    return;
  }
  confirm();
}

}  // namespace tavelune

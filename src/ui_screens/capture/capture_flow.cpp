/*
 * Drives a visit to the capture screen through single-shot timers that the steps arm for one
 * another. A preview tick keeps asking the camera for pictures and decides whether it counts as
 * live; take_photo then starts a countdown whose last tick calls capture, which stores the photo
 * and arms the next automatic shot or the move to the editor. The page timer enters through
 * on_timer_tick and on_timer_expired, and an expiry takes the photo itself or deals with an absent
 * camera. Photos and retakes go to the session or to the screen's own lists, as own_lists decides
 * at each access.
 */
#include "ui_screens/capture/capture_flow.hpp"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "ui_screens/framework/kiosk_host.hpp"
#include "kiosk_base/run_async.hpp"
#include "kiosk_base/page_names.hpp"
#include "ui_screens/framework/session_template.hpp"
#include "core_logic/diag.hpp"
#include "core_logic/image_processor/compose.hpp"
#include "core_logic/image_processor/layouts.hpp"
#include "core_logic/session/session_record.hpp"
#include "core_logic/sound.hpp"
#include "core_logic/sound_choices.hpp"
#include "ui_screens/capture/capture_images.hpp"
#include "ui_screens/frames/frame_images.hpp"
#include "ui_screens/toolkit/glass_text.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune {
namespace {

// An integer setting: a value that does not convert gives the default.
int setting(const Record& cfg, const char* key, int fallback) {
  const Record* v = find_key(cfg, key);
  if (!v) return fallback;
  // Clamped while still wide, so narrowing to int cannot overflow: 2500000000 becomes 1000000.
  if (auto n = as_int(*v)) return static_cast<int>(std::clamp<long long>(*n, -1000000, 1000000));
  if (auto t = as_text(*v)) {
    try {
      std::size_t used = 0;
      const long long n = std::stoll(*t, &used);
      // The whole text has to be a number: "30" uses both its characters and passes, while "12s"
      // stops after two of three and is not taken as 12. Text too large for long long throws and
      // is caught below.
      if (used == t->size()) return static_cast<int>(std::clamp<long long>(n, -1000000, 1000000));
    } catch (const std::exception&) {
    }
  }
  // Fractions are cut off, so 4.9 gives 4.
  if (auto d = as_number(*v)) return static_cast<int>(std::clamp(*d, -1e6, 1e6));
  return fallback;
}

// The parent owns the timer and is also the context of the connection, so fn, which captures the
// flow, is not called once the flow is gone.
QTimer* single_shot_timer(QObject* parent, std::function<void()> fn) {
  auto* t = new QTimer(parent);
  t->setSingleShot(true);
  QObject::connect(t, &QTimer::timeout, parent, std::move(fn));
  return t;
}

}  // namespace

// Ties the host's default timings to the constants in the header: changing only one of the two
// stops the build.
static_assert(KioskTiming{}.capture_finish_ms == CaptureFlow::FINISH_DELAY_MS);
static_assert(KioskTiming{}.auto_capture_gap_ms == CaptureFlow::AUTO_CAPTURE_GAP_MS);

CaptureFlow::CaptureFlow(KioskHost& host, std::function<const Record&()> config, QObject* parent)
    : QObject(parent), host_(host), config_(std::move(config)), auto_colour_(glass::MUTED) {
  // Single-shot, and armed again at the end of each preview_tick, so a slow camera picture delays
  // the next tick instead of letting ticks pile up.
  preview_timer_ = single_shot_timer(this, [this] { preview_tick(); });
  preview_timer_->setTimerType(Qt::PreciseTimer);
  count_timer_ = single_shot_timer(this, [this] { countdown_tick(); });
  flash_timer_ = single_shot_timer(this, [this] { end_flash(); });
  finish_timer_ = single_shot_timer(this, [this] { finish(); });
  auto_timer_ = single_shot_timer(this, [this] { take_photo(); });
  refresh_timer_ = single_shot_timer(this, [this] { compose_frame_preview(); });
}

CaptureFlow::~CaptureFlow() = default;

int CaptureFlow::timer_setting() const { return setting(config_(), "timer", DEFAULT_TIMER); }
// Out-of-range settings are pulled to the nearest limit: a countdown of 0 becomes 1 and 25 becomes
// 10, so a countdown shows at least one number.
int CaptureFlow::countdown_from() const { return std::clamp(setting(config_(), "countdown", 3), 1, 10); }
int CaptureFlow::retake_limit() const { return std::clamp(setting(config_(), "retake_limit", 3), 0, 20); }
int CaptureFlow::retake_seconds() const { return std::clamp(setting(config_(), "retake_seconds", 30), 5, 600); }

std::string CaptureFlow::sound_choice() const {
  const std::string s = text_or(config_(), "sound", sound::DEFAULT);
  // A configured sound that is not among the choices, such as one left from an older
  // configuration, gives the default.
  for (const auto& c : sound::CHOICES)
    if (s == c.key) return s;
  return sound::DEFAULT;
}

int CaptureFlow::timer_seconds() const { return retake_pending_ ? retake_seconds() : timer_setting(); }

std::string CaptureFlow::session_code() const {
  return session::code(host_.session());
}

// Asked again at each access, so photos(), photos_mut() and the retake count have to go through
// this same test to stay on one list.
bool CaptureFlow::own_lists() const { return !host_.session().is_object() || host_.is_edit_mode(); }

const std::vector<cv::Mat>& CaptureFlow::photos() const { return own_lists() ? own_photos_ : host_.session_photos(); }

std::vector<cv::Mat>& CaptureFlow::photos_mut() { return own_lists() ? own_photos_ : host_.session_photos(); }

int CaptureFlow::taken() const { return static_cast<int>(photos().size()); }

int CaptureFlow::retakes_used() const {
  if (own_lists()) return own_retakes_;
  return session::retakes(host_.session());
}

// Held at zero for when the limit is lowered below what was used: limit 2 with 3 used gives 0, not
// -1.
int CaptureFlow::retakes_left() const { return std::max(0, retake_limit() - retakes_used()); }

bool CaptureFlow::finish_pending() const { return finish_timer_->isActive(); }
bool CaptureFlow::previewing() const { return preview_timer_->isActive(); }

void CaptureFlow::set_viewfinder(int w, int h) { vf_w_ = w, vf_h_ = h; }
void CaptureFlow::set_frame_area(int w, int h) {
  w = std::max(60, w), h = std::max(60, h);
  // Drawing again at the same size must not start another composition.
  if (w == area_w_ && h == area_h_) return;
  area_w_ = w, area_h_ = h;
  // A preview composed for another size is composed again at this one.
  if (!frame_preview_.empty() || preview_seq_ > 0) compose_frame_preview();
}

void CaptureFlow::set_status(const std::string& icon, const std::string& title, const std::string& sub) {
  // The preview tick can set the same status many times a second; only a real change reaches the
  // view.
  if (status_.shown && status_.icon == icon && status_.title == title && status_.sub == sub) return;
  status_ = {icon, title, sub, true};
  if (view_.status_changed) view_.status_changed();
}

void CaptureFlow::hide_status() {
  if (!status_.shown) return;
  status_.shown = false;
  if (view_.status_changed) view_.status_changed();
}

void CaptureFlow::set_live(bool live) {
  // The preview tick calls this each time, so the outage state is reset and the view told only
  // when the camera comes or goes.
  if (live == live_) return;
  live_ = live;
  // A camera that came back ends the outage: only two expiries in one
  // outage end the session, and a paid session waits no more.
  if (live) dead_count_ = 0, waiting_camera_ = false;
  if (view_.live_changed) view_.live_changed();
}

void CaptureFlow::set_auto_text(const std::string& text, const std::string& colour) {
  auto_text_ = text;
  auto_colour_ = colour;
  if (view_.auto_text_changed) view_.auto_text_changed();
}

void CaptureFlow::end_flash() {
  // Called by the flash timer and also when the screen opens or closes, so the timer is stopped
  // here and the view hears of it only if a flash was on.
  flash_timer_->stop();
  if (!flashing_) return;
  flashing_ = false;
  if (view_.flash) view_.flash(false);
}

void CaptureFlow::restart_timer_outside_edit() {
  if (!host_.is_edit_mode()) host_.restart_page_timer();
}

void CaptureFlow::on_show() {
  // If the host cannot give the number of photos, the session's layout decides it.
  try {
    shots_needed_ = host_.session_shots();
  } catch (const std::exception&) {
    shots_needed_ = imaging::shots_for(session::layout_key(host_.session()));
  }
  session::start_retakes(host_.session());
  // Only the screen's own lists are emptied here; the host's session photos are not cleared.
  own_photos_.clear();
  own_retakes_ = 0;
  // The last customer's photos in the frame never show to the next one.
  frame_preview_.release();
  frame_preview_failed_ = false;
  // A composition still running for the previous visit now carries an old number, and its result
  // is thrown away when it arrives.
  ++preview_seq_;
  auto_ = busy_ = retake_pending_ = waiting_camera_ = false;
  dead_count_ = 0;
  finish_timer_->stop();
  auto_timer_->stop();
  count_timer_->stop();
  count_ = shown_number_ = 0;
  if (view_.countdown_number) view_.countdown_number(0);
  end_flash();
  // timer_seconds() depends on retake_pending_, which was cleared above, so the text gives the
  // normal time and not a replacement's.
  set_auto_text("Tekan rana kapan saja \u00B7 otomatis memotret dalam " + std::to_string(timer_seconds()) + "s",
                glass::MUTED);
  if (view_.counts_changed) view_.counts_changed();
  fetch_missing_template();
  compose_frame_preview();
  // Set before the camera is started, so that a failure below replaces it.
  set_status("\U0001F4F7", "Menyalakan kamera\u2026", "Mohon tunggu sebentar.");
  set_live(false);
  if (host_.camera()) {
    try {
      if (!host_.camera()->start())
        set_status("\u26A0\uFE0F", "Kamera tidak tersedia", host_.camera()->error().value_or("Kamera tidak dapat dinyalakan."));
    } catch (const std::exception& e) {
      set_status("\u26A0\uFE0F", "Kamera tidak tersedia", e.what());
    }
  }
  // Started even when the camera failed, because the tick is what retries it. The zero delay lets
  // the first tick run from the event loop, after on_show has returned.
  preview_timer_->start(0);
}

void CaptureFlow::on_hide() {
  preview_timer_->stop();
  count_timer_->stop();
  count_ = shown_number_ = 0;
  // With busy_ cleared, a countdown cut short by leaving ends without a photo.
  busy_ = false;
  if (view_.countdown_number) view_.countdown_number(0);
  finish_timer_->stop();
  auto_timer_->stop();
  refresh_timer_->stop();
  end_flash();
  if (host_.camera()) {
    // A camera that fails to stop must not keep the rest of the clean-up from running.
    try {
      host_.camera()->stop();
    } catch (const std::exception&) {
    }
  }
  if (view_.camera_cleared) view_.camera_cleared();
  set_live(false);
}

void CaptureFlow::fetch_missing_template() {
  fetch_session_template(host_, this, "capture", [this] {
    // Before the first photo the template still decides the count; after it
    // the session's count is fixed by that photo.
    if (taken() == 0 || !own_lists()) {
      try {
        shots_needed_ = host_.session_shots();
      } catch (const std::exception&) {
      }
      if (view_.counts_changed) view_.counts_changed();
    }
    // Composed even when the number of photos stays the same, since the frame itself may only now
    // have its template.
    compose_frame_preview();
  });
}

void CaptureFlow::preview_tick() {
  QElapsedTimer spent;
  spent.start();
  // Until the viewfinder has been drawn once there is no size to ask for; the tick then only arms
  // itself again.
  if (vf_w_ > 0 && vf_h_ > 0 && host_.camera()) {
    // Asks for no more width than a 16:9 picture needs to fit the viewfinder: 900 by 450 allows
    // 800 by height, so 800 is asked for. The result stays between 160 and 1280.
    const int want = std::max(160, std::min({1280, vf_w_, static_cast<int>(std::floor(vf_h_ * 16.0 / 9.0))}));
    // A camera that stopped keeps its last picture; only a live one shows it.
    std::optional<cv::Mat> frame;
    if (host_.camera()->is_live()) frame = host_.camera()->latest_frame(want, true);
    if (frame && !frame->empty()) {
      if (view_.live_frame) view_.live_frame(*frame);
      hide_status();
      set_live(true);
    } else {
      set_live(false);
      // A paid session waiting for its camera keeps telling the customer
      // that the session is safe.
      if (auto err = host_.camera()->error(); err && !waiting_camera_)
        set_status("\u26A0\uFE0F", "Kamera tidak tersedia", *err + "\nPeriksa sambungan webcam.");
      retry_camera();
    }
  }
  // The time spent counts towards the interval: 15 ms of work leaves a wait of 25 ms. After 40 ms
  // or more the wait is still 8 ms, which leaves the event loop room for touches and drawing.
  preview_timer_->start(std::max<qint64>(8, PREVIEW_MS - spent.elapsed()));
}

void CaptureFlow::retry_camera() {
  // A camera that was unplugged and plugged in again is taken up without a
  // restart of the kiosk.
  CameraHandler* cam = host_.camera();
  // Only a stopped camera is started again; one that runs but has no picture yet is left to warm
  // up.
  if (!cam || cam->running() || host_.is_edit_mode()) return;
  // The clock starts at the first call that gets here, so the first retry comes about two seconds
  // later. After a try at 5000 ms, a call at 6500 returns and one at 7000 tries again.
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  if (clock.elapsed() - last_camera_retry_ms_ < CAMERA_RETRY_MS) return;
  // Noted before the start, so that an attempt that throws also waits its full interval before the
  // next.
  last_camera_retry_ms_ = clock.elapsed();
  try {
    cam->start();
  } catch (const std::exception& e) {
    diag("capture", std::string("kamera gagal dinyalakan ulang: ") + e.what());
  }
}

void CaptureFlow::take_photo() {
  // A second press during a countdown, or one after the last photo, must not start another
  // countdown.
  if (busy_ || complete()) return;
  if (!live_) {
    // While a paid session waits, its message about the saved session must stay on the screen.
    if (!waiting_camera_) set_status("\u26A0\uFE0F", "Kamera belum siap", "Tunggu pratinjau muncul sebelum memotret.");
    return;
  }
  busy_ = true;
  if (view_.counts_changed) view_.counts_changed();
  set_auto_text("Bersiap\u2026 lihat ke kamera dan senyum!", auto_colour_);
  count_ = countdown_from();
  // Called directly, not through the timer, so the first number appears at once.
  countdown_tick();
}

void CaptureFlow::countdown_tick() {
  // A tick that comes after the countdown was given up takes no photo.
  if (!busy_) return;
  if (count_ > 0) {
    shown_number_ = count_;
    if (view_.countdown_number) view_.countdown_number(count_);
    sound::countdown(sound_choice(), count_);
    // count_ already holds the next number while shown_number_ is the one on the screen. From 3
    // the ticks show 3, 2 and 1, and the fourth hides the number and takes the photo.
    --count_;
    count_timer_->start(host_.timing().countdown_step_ms);
    return;
  }
  shown_number_ = 0;
  if (view_.countdown_number) view_.countdown_number(0);
  sound::shutter(sound_choice());
  capture();
}

void CaptureFlow::capture() {
  std::optional<cv::Mat> img;
  try {
    // A camera that died during the countdown still holds its last picture,
    // which is not the photo the customer posed for.
    if (host_.camera() && host_.camera()->is_live()) img = host_.camera()->capture();
  } catch (const std::exception&) {
    img.reset();
  }
  flashing_ = true;
  if (view_.flash) view_.flash(true);
  flash_timer_->start(FLASH_MS);
  // Cleared before either outcome, so that the view finds the buttons free again when
  // counts_changed runs.
  busy_ = false;
  if (!img || img->empty()) {
    // A failed shot ends automatic mode and adds no photo. retake_pending_ is kept, so a failed
    // replacement still runs on the replacement's time.
    auto_ = false;
    set_status("\u26A0\uFE0F", "Kamera belum siap", "Foto tidak terekam \u2014 coba tekan rana lagi.");
    if (view_.counts_changed) view_.counts_changed();
    restart_timer_outside_edit();
    return;
  }
  photos_mut().push_back(*img);
  // From the first photo on, the session takes this many photos, whatever
  // template arrives later.
  if (!own_lists()) session::fix_shots(host_.session(), shots_needed_);
  retake_pending_ = false;
  if (view_.counts_changed) view_.counts_changed();
  // 120 ms of flash plus 20: the frame is composed only after the flash has ended.
  refresh_timer_->start(FLASH_MS + 20);
  if (complete()) {
    auto_ = false;
    set_auto_text("Semua foto selesai \u2014 lanjut ke filter\u2026", auto_colour_);
    // Moving on waits on a timer so that the customer can still retake the last photo; retake()
    // stops it.
    if (!host_.is_edit_mode()) finish_timer_->start(host_.timing().capture_finish_ms);
    return;
  }
  restart_timer_outside_edit();
  if (auto_) auto_timer_->start(host_.timing().auto_capture_gap_ms);
}

void CaptureFlow::start_auto() {
  if (busy_) return;
  auto_ = true;
  take_photo();
}

void CaptureFlow::retake() {
  // Removing a photo during a countdown would change the list that the running capture is about to
  // extend.
  if (busy_) return;
  if (photos().empty() || retakes_left() <= 0) {
    if (view_.counts_changed) view_.counts_changed();
    return;
  }
  // Both timers could otherwise act on the shortened list: one would open the editor with a photo
  // missing, the other would start a shot in automatic mode.
  finish_timer_->stop();
  auto_timer_->stop();
  // Only the latest photo can be replaced; the earlier ones keep their places in the frame.
  photos_mut().pop_back();
  if (own_lists()) ++own_retakes_;
  else session::set_retakes(host_.session(), retakes_used() + 1);
  auto_ = false;
  // Set before the page timer restarts, so that timer_seconds() already gives the replacement's
  // time. The next photo that succeeds clears it.
  retake_pending_ = true;
  if (view_.counts_changed) view_.counts_changed();
  compose_frame_preview();
  if (!host_.is_edit_mode()) host_.restart_page_timer();
  else set_auto_text("Foto pengganti \u00B7 otomatis dalam " + std::to_string(retake_seconds()) + "s", auto_colour_);
}

void CaptureFlow::finish() {
  finish_timer_->stop();
  // One photo is enough here, not the full number: on_timer_expired also comes this way when the
  // camera died after some photos were taken.
  if (host_.is_edit_mode() || photos().empty() || !host_.session().is_object()) return;
  host_.show_frame(pages::EDITOR);
}

void CaptureFlow::on_timer_tick(int seconds_left) {
  std::string accent = text_or(config_(), "color", "");
  // An empty colour in the configuration counts as none.
  if (accent.empty()) accent = theme::ACCENT;
  if (complete()) return set_auto_text("Semua foto selesai \u2014 lanjut ke filter\u2026", auto_colour_);
  if (busy_) return set_auto_text("Bersiap\u2026 lihat ke kamera dan senyum!", auto_colour_);
  // No photo is taken by itself while the camera is away: no countdown to read.
  if (waiting_camera_) return set_auto_text(WAITING_TEXT, glass::MUTED);
  if (seconds_left > 0) {
    const std::string label = retake_pending_ ? "foto pengganti" : "memotret";
    // The last ten seconds stand out: 11 is still muted, 10 takes the accent colour.
    set_auto_text("Otomatis " + label + " dalam " + std::to_string(seconds_left) + "s",
                  seconds_left <= 10 ? accent : glass::MUTED);
    return;
  }
  set_auto_text("Memotret\u2026", accent);
}

void CaptureFlow::on_timer_expired() {
  if (host_.is_edit_mode()) return;
  if (complete()) return finish();
  // The running countdown leads to capture(), which restarts the page timer or finishes the
  // session, so nothing is needed here.
  if (busy_) return;
  if (!live_) {
    // The first expiry without a picture only warns and gives the camera another round; from the
    // second on, the session finishes with its photos, waits if it is paid, or ends.
    if (++dead_count_ >= 2) {
      // Photos already taken are paid for: the print is made of them (the
      // strip repeats them across its windows) rather than thrown away.
      if (!photos().empty() && !host_.is_edit_mode()) {
        diag("capture", "kamera mati, lanjut dengan " + std::to_string(photos().size()) + " foto");
        return finish();
      }
      // A customer who paid is never sent away by a broken camera: the
      // screen waits for it (the kiosk keeps trying it) and says so.
      if (session::is_paid(host_.session())) {
        // The count goes on to 3, 4 and so on while a paid session waits; testing for exactly 2
        // logs each outage once.
        if (dead_count_ == 2)
          diag("capture", "kamera tidak tersedia; sesi berbayar " + session_code() + " menunggu kamera");
        waiting_camera_ = true;
        set_status("\u26A0\uFE0F", "Kamera belum siap", PAID_WAIT_TEXT);
        set_auto_text(WAITING_TEXT, glass::MUTED);
        // Without a restart no further expiry would come, and the photo would not be taken by
        // itself once the camera is back.
        host_.restart_page_timer();
        return;
      }
      host_.end_session("timeout");
      return;
    }
    set_status("\u26A0\uFE0F", "Kamera belum siap", "Menunggu pratinjau kamera\u2026");
    host_.restart_page_timer();
    return;
  }
  dead_count_ = 0;
  take_photo();
}

void CaptureFlow::compose_frame_preview() {
  // This composition already covers what a waiting refresh would have drawn.
  refresh_timer_->stop();
  const int seq = ++preview_seq_;
  std::vector<cv::Mat> list;
  const auto& taken_photos = photos();
  // The list always has shots_needed_ entries: with 3 needed and 1 taken it holds the photo and
  // the placeholders for indexes 1 and 2.
  for (int i = 0; i < shots_needed_; ++i)
    list.push_back(i < static_cast<int>(taken_photos.size()) ? taken_photos[static_cast<std::size_t>(i)]
                                                             : capture::numbered_placeholder(i));
  imaging::ComposeOptions o;
  const Record& s = host_.session();
  if (s.is_object()) {
    o.layout_key = session::layout_key(s);
    o.template_path = session::frame_template_path(s);
    if (auto c = text_or(s, session_key::FRAME_COLOR, ""); !c.empty()) o.frame_color = c;
    if (const Record* sl = find_key(s, session_key::FRAME_SLOTS)) o.template_slots = *sl;
  }
  o.shots = shots_needed_;
  // Copied for the worker, which must not read members that the GUI thread may change meanwhile.
  const int aw = area_w_, ah = area_h_;
  run_async(
      this,
      [list, o, aw, ah]() -> cv::Mat {
        try {
          return frames::shrink_to_fit(imaging::compose(list, o), aw, ah);
        } catch (const std::exception& e) {
          diag("capture", std::string("pratinjau frame gagal: ") + e.what());
          // An empty picture stands for failure; the GUI side turns it into frame_preview_failed_.
          return cv::Mat();
        }
      },
      std::function<void(cv::Mat)>([this, seq](cv::Mat img) {
        // If request 6 was made while 5 was still composing, the result of 5 stops here, whichever
        // of them ends first.
        if (seq != preview_seq_) return;   // a newer photo set was asked for
        frame_preview_ = img;
        frame_preview_failed_ = img.empty();
        if (view_.frame_preview_changed) view_.frame_preview_changed();
      }));
}

}  // namespace tavelune

/*
 * Runs the frame choice: it turns the designs on offer into cards, writes the chosen one into the
 * session, renders its preview and moves on to the capture page. Template downloads, decoding and
 * composing finish later, so their results are matched against a counter or a URL before they
 * touch the cards or the preview. build_ marks a set of cards, preview_seq_ the latest preview
 * request and visit_ one showing of the page. build_options has to run before cards can be chosen,
 * and it selects the first one itself.
 */
#include "ui_screens/frames/frames_flow.hpp"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <charconv>

#include "ui_screens/framework/kiosk_host.hpp"
#include "kiosk_base/run_async.hpp"
#include "kiosk_base/page_names.hpp"
#include "core_logic/diag.hpp"
#include "core_logic/image_processor/compose.hpp"
#include "core_logic/image_processor/export.hpp"
#include "core_logic/image_processor/image_io.hpp"
#include "core_logic/image_processor/layouts.hpp"
#include "core_logic/image_processor/template_analysis.hpp"
#include "core_logic/session/session_record.hpp"
#include "core_logic/session/session_shots.hpp"
#include "ui_screens/frames/frame_images.hpp"

namespace tavelune {

using frames::FrameOption;

namespace {

bool file_exists(const std::filesystem::path& p) {
  std::error_code ec;
  // With the error code, a path that cannot be queried counts as missing instead of throwing.
  return std::filesystem::exists(p, ec);
}

std::string url_of(const Record& entry) {
  if (entry.is_string()) return entry.get<std::string>();
  return entry.is_object() ? text_or(entry, "url", "") : "";
}

// The photo count of a design record: a whole number, or whole-number text
// as some servers send it; anything else counts as absent.
std::optional<long long> design_count(const Record* v) {
  if (!v) return std::nullopt;
  if (auto n = as_int(*v)) return n;
  if (!v->is_string()) return std::nullopt;
  const std::string& t = v->get_ref<const std::string&>();
  long long n = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
  // The whole text has to be the number: "4" counts, while "4 foto", " 4", an empty text or a
  // value too large for long long is absent.
  if (ec != std::errc() || end != t.data() + t.size() || t.empty()) return std::nullopt;
  return n;
}

// A server id is a whole number or a text; anything else names no frame.
Record design_id(const Record* v) {
  if (!v) return Record();
  if (auto n = as_int(*v)) return *n;
  return v->is_string() ? *v : Record();
}

}  // namespace

FramesFlow::FramesFlow(KioskHost& host, QObject* parent) : QObject(parent), host_(host) {
  // Single-shot and restarted by set_preview_box, so a run of size changes ends in one rendering
  // at the last size.
  rerender_timer_ = new QTimer(this);
  rerender_timer_->setSingleShot(true);
  connect(rerender_timer_, &QTimer::timeout, this, [this] { rerender(); });
}

// Tries three sources in turn: the session's designs, then the catalogue, then the device's own
// templates. The last two are only for a screen without a session; a session that has no designs
// returns an empty list, and build_options then offers plain colours.
FramesFlow::Items FramesFlow::_session_items() const {
  Items out;
  const bool has_session = host_.session().is_object();
  if (has_session) out.layout_key = session::layout_key(host_.session());
  try {
    const Record list = host_.frames_for_session();
    if (list.is_array())
      for (const auto& item : list) {
        // Every record is a design; a field of another type counts as absent.
        if (item.is_object()) out.items.push_back(item);
      }
  } catch (const std::exception& e) {
    diag("frames", std::string("frames_for_session gagal: ") + e.what());
  }
  if (out.items.empty() && !has_session) {
    for (const char* key : {"kolase", "newspaper", "receipt", "flipbook"}) {
      std::vector<Record> found;
      for (const auto& f : host_.frames_for(key)) {
        if (!f.is_object() || text_or(f, "url", "").empty()) continue;
        Record o = f;
        o["harga"] = 0;
        o["sumber"] = "katalog";
        found.push_back(o);
      }
      // The first layout with at least one usable design wins, and its key becomes the layout key
      // that the preview and the photo count are based on.
      if (!found.empty()) {
        out.layout_key = key;
        out.items = std::move(found);
        break;
      }
    }
  }
  if (out.items.empty() && !has_session && host_.layout_templates().is_object()) {
    for (auto it = host_.layout_templates().begin(); it != host_.layout_templates().end() && out.items.empty(); ++it) {
      if (!it.value().is_array()) continue;
      int i = 0;
      for (const auto& entry : it.value()) {
        const std::string url = url_of(entry);
        if (url.empty()) continue;
        // The number goes up only for entries that have a URL, so names stay consecutive: of three
        // entries with the second one empty, "Desain 1" and "Desain 2" remain. The loop over the
        // layouts stops at the first that yields a design.
        out.items.push_back(Record{{"id", nullptr}, {"nama", "Desain " + std::to_string(++i)}, {"url", url},
                                   {"harga", 0}, {"sumber", "perangkat"}});
      }
      if (!out.items.empty()) out.layout_key = it.key();
    }
  }
  out.title = session::layout_title(host_.session());
  if (out.title.empty()) out.title = imaging::layout_for(out.layout_key).title;
  return out;
}

void FramesFlow::build_options() {
  // Raised before the cards are cleared, so thumbnail answers for the previous set are dropped in
  // deliver_thumbnail.
  ++build_;
  cards_.clear();
  selected_ = -1;
  page_ = 0;
  const Items items = _session_items();
  layout_key_ = items.layout_key;
  layout_title_ = items.title;
  if (!items.items.empty()) {
    badge_ = std::to_string(items.items.size()) + " DESAIN \u00B7 GRATIS";
    int i = 0;
    for (const auto& item : items.items) {
      ++i;
      FrameOption c;
      c.label = text_or(item, "nama", "");
      if (c.label.empty()) c.label = "Desain " + std::to_string(i);
      if (auto url = text_or(item, "url", ""); !url.empty()) c.image_url = url;
      const std::string source = text_or(item, "sumber", "");
      c.source = source.empty() ? "katalog" : source;
      c.frame_id = design_id(find_key(item, "id"));
      if (const Record* sl = find_key(item, "slots"); sl && !sl->is_null()) c.slots = *sl;
      c.shots = design_count(find_key(item, "shots"));
      // A design without a URL has nothing to load, so it is marked at once rather than left
      // waiting.
      c.failed = !c.image_url;
      cards_.push_back(std::move(c));
    }
    // Starts only after all cards are in place: deliver_thumbnail looks cards up by URL and would
    // miss any added after the answer came.
    for (int k = 0; k < static_cast<int>(cards_.size()); ++k)
      if (cards_[static_cast<std::size_t>(k)].image_url) load_thumbnail(k);
  } else {
    badge_ = "WARNA FRAME";
    for (const auto& fc : frames::FALLBACK_COLORS) {
      FrameOption c;
      c.label = fc.label;
      c.color = fc.color;
      cards_.push_back(std::move(c));
    }
  }
  // There is a first card in either case, since the fallback colours are never empty. Without
  // redraw, this call does not itself report a moved selection.
  on_card_selected(0, false);
}

int FramesFlow::page_count() const {
  // Rounds up: 7 cards at 6 a page give (7 + 5) / 6 = 2. No cards still count as one page.
  return std::max(1, (static_cast<int>(cards_.size()) + frames::PER_PAGE - 1) / frames::PER_PAGE);
}

// Returns true only when the page changed. The selection stays as it is, so the chosen card may
// lie on a page that is not shown.
bool FramesFlow::flip_page(int delta) {
  const int to = page_ + delta;
  if (to < 0 || to >= page_count() || delta == 0) return false;
  page_ = to;
  return true;
}

std::optional<cv::Mat> FramesFlow::thumbnail(int index) const {
  if (index < 0 || index >= static_cast<int>(cards_.size())) return std::nullopt;
  // A colour card, a bad index and a thumbnail still on its way all give none; the card's `failed`
  // flag tells a failure from a wait.
  const auto& url = cards_[static_cast<std::size_t>(index)].image_url;
  if (!url) return std::nullopt;
  return frames::ThumbnailCache::shared().find(*url);
}

std::string FramesFlow::session_code() const {
  return session::code(host_.session());
}

std::optional<std::filesystem::path> FramesFlow::cached_template(const std::string& url) const {
  auto p = host_.template_cache_path(url);
  // The host names where the file belongs, which does not mean that it is there yet.
  if (p && file_exists(*p)) return p;
  return std::nullopt;
}

std::optional<std::filesystem::path> FramesFlow::template_file_of(const FrameOption& card) const {
  if (!card.image_url) return std::nullopt;
  // A path already recorded in the session for this very template goes before the cache.
  if (host_.session().is_object() && session::frame_template(host_.session()) == *card.image_url) {
    const std::string p = session::frame_template_path(host_.session());
    if (!p.empty()) return std::filesystem::path(p);
  }
  return cached_template(*card.image_url);
}

int FramesFlow::card_shots(int index) const {
  if (index < 0 || index >= static_cast<int>(cards_.size())) return 3;
  const FrameOption& card = cards_[static_cast<std::size_t>(index)];
  int layout_count = 0;
  try {
    layout_count = host_.shots_for_layout(layout_key_);
  } catch (const std::exception&) {
  }
  const auto file = template_file_of(card);
  // The rule the session follows too, so the card promises what the camera takes.
  const int n = session::frame_shots(card.shots, file ? file->string() : "", card.slots, layout_count);
  // No count from any source becomes 3; others are held between 1 and 8, so 12 turns into 8. A
  // layout lookup that throws leaves layout_count at 0.
  return n == 0 ? 3 : std::clamp(n, 1, 8);
}

void FramesFlow::on_card_selected(int index, bool redraw) {
  if (index < 0 || index >= static_cast<int>(cards_.size())) return;
  const int old = selected_;
  for (auto& c : cards_) c.is_selected = false;
  FrameOption& card = cards_[static_cast<std::size_t>(index)];
  card.is_selected = true;
  selected_ = index;
  if (redraw && view_.selection_moved) view_.selection_moved(old, index);
  // Writes the choice before any template work, because _template_ready then adds the file to the
  // session and confirm_step reads both from it.
  session::choose_frame(host_.session(), {.color = card.color,
                                       .template_url = card.image_url,
                                       .frame_id = card.frame_id,
                                       .slots = card.slots,
                                       .shots = card.shots});
  if (!card.image_url) {
    _render_preview(std::nullopt, card.color);
    return;
  }
  const std::string url = *card.image_url;
  // With the file on disk the preview goes straight ahead, and no download status flashes up.
  if (auto path = cached_template(url)) {
    _template_ready(url, path);
    return;
  }
  // Has to come before the request: set afterwards, it would wipe the preview if the answer had
  // come at once.
  _show_preview_text("Mengunduh template\u2026");
  try {
    QPointer<FramesFlow> self(this);
    host_.ensure_template(url, [self, url](std::optional<std::filesystem::path> path) {
      // The answer carries the URL and not the card index, since another card may be selected by
      // then. The QPointer covers a flow destroyed during the download.
      if (self) self->_template_ready(url, path);
    });
  } catch (const std::exception& e) {
    diag("frames", std::string("ensure_template gagal: ") + e.what());
    // The layout is shown without a template, so the download status does not stay up for good.
    _render_preview(std::nullopt, std::nullopt);
  }
}

void FramesFlow::_template_ready(const std::string& url, const std::optional<std::filesystem::path>& path) {
  session::set_template_file(host_.session(), url, path ? std::optional<std::string>(path->string()) : std::nullopt);
  // A colour card has no URL and so compares as different. A late answer for another card ends
  // here, after its result was passed to the session.
  if (selected_ < 0 || cards_[static_cast<std::size_t>(selected_)].image_url != url) return;
  if (!path) {
    // The message comes first because it raises preview_seq_, which would discard a rendering
    // started before it. It stays until the preview without the template arrives and clears it.
    _show_preview_text("Template gagal diunduh");
    _render_preview(std::nullopt, std::nullopt);
    return;
  }
  // The analysis is cached, so this costs once per template.
  std::optional<int> windows;
  try {
    // If the analysis throws, `windows` stays empty and is logged like a count of 0; the preview
    // is rendered all the same.
    windows = imaging::template_shots(*path, cards_[static_cast<std::size_t>(selected_)].slots);
  } catch (const std::exception&) {
  }
  if (!windows || *windows <= 0) diag("frames", "template tanpa jendela foto terbaca, jendela layout dipakai: " + url);
  // The photo count under the card and the preview now follows the template.
  if (view_.selection_moved) view_.selection_moved(selected_, selected_);
  _render_preview(path, std::nullopt);
}

void FramesFlow::_render_preview(const std::optional<std::filesystem::path>& tpl,
                                 const std::optional<std::string>& colour) {
  // Each request takes a new number, and only the result carrying the latest one is shown, in
  // whatever order the workers finish.
  const int seq = ++preview_seq_;
  const cv::Size box(std::max(40, preview_box_.width), std::max(40, preview_box_.height));
  // Remembered so that set_preview_box can tell whether a size has been asked for already.
  requested_size_ = box;
  imaging::ComposeOptions o;
  o.layout_key = layout_key_;
  if (tpl) o.template_path = *tpl;
  o.frame_color = colour;
  if (selected_ >= 0) {
    o.template_slots = cards_[static_cast<std::size_t>(selected_)].slots;
    // The windows the card promises (a template's own windows win over it).
    o.shots = card_shots(selected_);
  } else {
    try {
      o.shots = host_.shots_for_layout(layout_key_);
    } catch (const std::exception&) {
    }
  }
  // The worker gets copies of the options and the box and reads no member, since the selection can
  // change on the GUI thread meanwhile. A failure travels back as an empty matrix, which the
  // second function turns into a message.
  run_async(
      this,
      [o, box]() -> cv::Mat {
        try {
          return imaging::thumbnail(imaging::compose({frames::placeholder_photo()}, o), box);
        } catch (const std::exception& e) {
          diag("frames", std::string("pratinjau gagal: ") + e.what());
          return cv::Mat();
        }
      },
      std::function<void(cv::Mat)>([this, seq](cv::Mat img) {
        if (seq != preview_seq_) return;   // another card or size asked since
        if (img.empty()) {
          _show_preview_text("Pratinjau tidak tersedia");
          return;
        }
        preview_image_ = img;
        preview_status_.clear();
        if (view_.preview_changed) view_.preview_changed();
      }));
}

void FramesFlow::_show_preview_text(const std::string& text) {
  ++preview_seq_;   // a rendering still under way belongs to what was shown before
  preview_status_ = text;
  preview_image_.release();
  if (view_.preview_changed) view_.preview_changed();
}

void FramesFlow::set_preview_box(cv::Size box) {
  preview_box_ = box;
  // Compared after the same lower bound of 40 that rendering applies, so a box going from 30 to 35
  // px wide starts nothing.
  const cv::Size want(std::max(40, box.width), std::max(40, box.height));
  if (selected_ >= 0 && requested_size_ != want) rerender_timer_->start(RERENDER_MS);
}

void FramesFlow::rerender() {
  if (selected_ < 0 || selected_ >= static_cast<int>(cards_.size())) return;
  const FrameOption& card = cards_[static_cast<std::size_t>(selected_)];
  // Its template is still on the way: the download's completion renders at
  // the box of that moment, and the status stays until then.
  if (card.image_url && !template_file_of(card) && host_.template_download_running(*card.image_url)) return;
  // If the template is neither on disk nor being downloaded, the path is empty and the bare layout
  // is rendered at the new size.
  if (card.image_url) _render_preview(template_file_of(card), std::nullopt);
  else _render_preview(std::nullopt, card.color);
}

void FramesFlow::load_thumbnail(int index) {
  // The card must have an image URL; build_options calls this only for those that do.
  const std::string url = *cards_[static_cast<std::size_t>(index)].image_url;
  // Nothing needs reporting for a cached picture, because thumbnail() reads the cache each time it
  // is asked.
  if (frames::ThumbnailCache::shared().contains(url)) return;
  const int build = build_;
  try {
    QPointer<FramesFlow> self(this);
    host_.ensure_template(url, [self, build, url](std::optional<std::filesystem::path> path) {
      if (!self) return;
      // A download that ends without a file marks the cards as failed. The direct fetch further
      // down is used only when the request itself throws.
      if (!path) self->deliver_thumbnail(build, url, false);
      else self->decode_thumbnail_file(build, url, *path);
    });
  } catch (const std::exception& e) {
    diag("frames", std::string("ensure_template gagal: ") + e.what());
    fetch_thumbnail(build, url);
  }
}

void FramesFlow::decode_thumbnail_file(int build, const std::string& url, const std::filesystem::path& path) {
  run_async(
      this,
      [url, path] {
        auto img = imaging::load_image(path);
        if (!img) {
          diag("frames", "thumbnail gagal: " + path.string() + " tidak terbaca sebagai gambar");
          return false;
        }
        // Stored before the worker returns, so the thumbnail can be found by the time
        // deliver_thumbnail tells the view. It goes into the shared cache even if the cards were
        // rebuilt meanwhile, and the new set can use it.
        frames::ThumbnailCache::shared().store(url, frames::thumbnail_of(*img, frames::THUMB_MAX));
        return true;
      },
      std::function<void(bool)>([this, build, url](bool ok) { deliver_thumbnail(build, url, ok); }));
}

void FramesFlow::fetch_thumbnail(int build, const std::string& url) {
  // Taken here so that the worker does not have to touch the host.
  auto client = host_.api();
  run_async(
      this,
      [client, url] {
        try {
          auto img = imaging::decode_image(client->fetch_bytes(url, THUMB_FETCH_SECONDS));
          // Thrown so that an unreadable picture ends in the same handler as a failed fetch: one
          // log line and false.
          if (!img) throw std::runtime_error(url + " tidak terbaca sebagai gambar");
          frames::ThumbnailCache::shared().store(url, frames::thumbnail_of(*img, frames::THUMB_MAX));
          return true;
        } catch (const std::exception& e) {
          diag("frames", std::string("thumbnail gagal: ") + e.what());
          return false;
        }
      },
      std::function<void(bool)>([this, build, url](bool ok) { deliver_thumbnail(build, url, ok); }));
}

void FramesFlow::deliver_thumbnail(int build, const std::string& url, bool ok) {
  if (build != build_) return;   // the cards were rebuilt since
  for (int i = 0; i < static_cast<int>(cards_.size()); ++i) {
    FrameOption& c = cards_[static_cast<std::size_t>(i)];
    // No stop at the first match, since several cards may use the same URL.
    if (c.image_url != url) continue;
    if (!ok) c.failed = true;
    if (view_.card_changed) view_.card_changed(i);
  }
}

void FramesFlow::on_show() {
  waiting_ = false;
  rechecks_ = 0;
  // Makes a recheck still pending from an earlier visit return without effect, even if the session
  // code is the same.
  ++visit_;
}

void FramesFlow::confirm() { confirm_step(false); }

// A press on the button comes in with `recheck` false, the timer with true. A press during a wait
// is ignored, so there is only one chain of timers at a time, and a press that is accepted starts
// the count afresh.
void FramesFlow::confirm_step(bool recheck) {
  if (host_.is_edit_mode()) return;
  if (waiting_ && !recheck) return;
  if (!recheck) rechecks_ = 0;
  if (selected_ < 0 && !cards_.empty()) on_card_selected(0, true);
  // Read after the selection above, so a card chosen just now is already in the session.
  const Record& s = host_.session();
  const bool template_missing = s.is_object() && !session::frame_template(s).empty() &&
                                session::frame_template_path(s).empty();
  // One check is made at the press and up to MAX_RECHECKS more follow, RECHECK_MS apart. After
  // that the customer goes on even without the file, so a failed download cannot hold up the
  // session.
  if (template_missing && rechecks_ < MAX_RECHECKS) {
    ++rechecks_;
    const bool was = waiting_;
    waiting_ = true;
    // Reported only on entering the wait and again on leaving it, not at each recheck.
    if (!was && view_.confirm_changed) view_.confirm_changed();
    // Tied to this visit and session: a customer who timed out, or the next
    // one, is never pushed on by an old wait.
    QTimer::singleShot(RECHECK_MS, this, [this, visit = visit_, code = session_code()] {
      if (visit != visit_ || code != session_code() || !waiting_) return;
      confirm_step(true);
    });
    return;
  }
  rechecks_ = 0;
  const bool was = waiting_;
  // Cleared before the view is told, so that it reads the new state, and before the page changes.
  waiting_ = false;
  if (was && view_.confirm_changed) view_.confirm_changed();
  host_.show_frame(pages::CAPTURE);
}

}  // namespace tavelune

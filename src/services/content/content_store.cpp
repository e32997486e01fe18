/*
 * Merges the server's settings, payment data and content into in-memory state and derives from it
 * the layout menu and the frame designs for a session. Prices, flags and stock are taken one by
 * one, so a missing or unreadable value keeps the old one, while templates, shots and content are
 * replaced whole. Content is stored without checking its parts, so the readers test each part's
 * type and fall back to an empty value. frames_for_session draws on both halves: content for
 * bundle, event and catalogue frames, device settings for templates.
 */
#include "services/content/content_store.hpp"

#include <algorithm>
#include <set>

#include "core_logic/image_processor/layouts.hpp"
#include "core_logic/session/session_record.hpp"
#include "services/server_numbers.hpp"

namespace tavelune {
namespace {

// A value of the wrong type counts as missing, so callers can loop over the result without
// checking it.
Record list_or_empty(const Record& content, const char* key) {
  const Record* v = find_key(content, key);
  return v && v->is_array() ? *v : Record::array();
}

std::optional<long long> id_of(const Record& frame) {
  const Record* v = find_key(frame, "id");
  return v ? as_int(*v) : std::nullopt;
}

}  // namespace

// These values hold until the first settings and content arrive; a layout with no templates starts
// as an empty list.
ContentStore::ContentStore()
    : layout_templates_(Record{{"flipbook", Record::array()},
                               {"newspaper", Record::array()},
                               {"kolase", Record::array()},
                               {"receipt", Record::array()}}),
      layout_shots_{{"flipbook", 4}, {"newspaper", 3}, {"kolase", 3}, {"receipt", 4}},
      payment_info_(Record{{"qris_ready", false}}),
      content_(Record{{"frames", Record::object()}, {"filters", Record::array()}, {"bundles", Record::array()}}) {}

bool ContentStore::apply_device_settings(const Record& s) {
  if (!s.is_object() || s.empty()) return false;
  bool changed = false;
  // Null, like a missing key, means "not sent" and leaves the field alone, as does a value
  // int_in_range turns down.
  auto set_int = [&](const char* key, int& field) {
    const Record* v = find_key(s, key);
    if (!v || v->is_null()) return;
    if (auto n = int_in_range(*v)) {
      // Compared before the assignment, which would otherwise hide the difference.
      changed |= field != *n;
      field = *n;
    }
  };
  auto set_bool = [&](const char* key, bool& field) {
    const Record* v = find_key(s, key);
    if (!v || v->is_null()) return;
    if (auto n = int_value(*v)) {
      // Compared as on or off, not as numbers: a 2 sent for a flag that is already on changes
      // nothing.
      changed |= field != (*n != 0);
      field = *n != 0;
    }
  };
  set_int("harga_sesi", harga_sesi_);
  set_int("harga_print", harga_print_);
  set_int("harga_flipbook", harga_flipbook_);
  set_int("harga_newspaper", harga_newspaper_);
  set_int("harga_kolase", harga_kolase_);
  set_int("harga_receipt", harga_receipt_);
  set_int("stok_kertas", stok_kertas_);
  set_bool("active_flipbook", active_flipbook_);
  set_bool("active_newspaper", active_newspaper_);
  set_bool("active_kolase", active_kolase_);
  set_bool("active_receipt", active_receipt_);
  if (const Record* l = find_key(s, "layouts"); l && l->is_object()) {
    // The whole object is swapped in, so a layout it leaves out loses its templates.
    changed |= *l != layout_templates_;
    layout_templates_ = *l;
  }
  if (const Record* sh = find_key(s, "shots"); sh && sh->is_object()) {
    // Built apart from layout_shots_ so the two can be compared. Unreadable counts are skipped and
    // nothing is carried over: {"kolase": 6} leaves kolase as the only entry.
    std::map<std::string, int> shots;
    for (auto it = sh->begin(); it != sh->end(); ++it)
      if (auto n = int_in_range(it.value())) shots[it.key()] = *n;
    changed |= shots != layout_shots_;
    layout_shots_ = shots;
  }
  return changed;
}

// Built anew on each call from the current prices and flags, in a fixed order that active_layouts
// keeps.
std::vector<LayoutMenuItem> ContentStore::layouts() const {
  const auto title = [](const char* key) { return imaging::layout_for(key).title; };
  return {{title("flipbook"), harga_flipbook_, active_flipbook_, "flipbook", "\U0001F4D6"},
          {title("newspaper"), harga_newspaper_, active_newspaper_, "newspaper", "\U0001F4F0"},
          {title("kolase"), harga_kolase_, active_kolase_, "kolase", "\U0001F39E\uFE0F"},
          {title("receipt"), harga_receipt_, active_receipt_, "receipt", "\U0001F9FE"}};
}

std::vector<LayoutMenuItem> ContentStore::active_layouts() const {
  std::vector<LayoutMenuItem> out;
  for (auto& l : layouts())
    if (l.active) out.push_back(l);
  return out;
}

// The one place that maps flag names to fields, shared by the reader and the setter; the pointer
// is into this object.
bool* ContentStore::flag_field(const std::string& flag) {
  if (flag == "active_flipbook") return &active_flipbook_;
  if (flag == "active_newspaper") return &active_newspaper_;
  if (flag == "active_kolase") return &active_kolase_;
  if (flag == "active_receipt") return &active_receipt_;
  return nullptr;
}

std::optional<bool> ContentStore::layout_flag(const std::string& flag) const {
  // The cast lets a const reader share the lookup; the field is only read through it.
  const bool* field = const_cast<ContentStore*>(this)->flag_field(flag);
  return field ? std::optional<bool>(*field) : std::nullopt;
}

bool ContentStore::set_layout_flag(const std::string& flag, bool on) {
  bool* field = flag_field(flag);
  if (!field) return false;
  *field = on;
  return true;
}

void ContentStore::set_layout_templates(const std::string& layout_key, Record list) {
  layout_templates_[layout_key] = std::move(list);
}

// Stock stops at zero: taking 5 sheets with 3 left gives 0, not -2.
void ContentStore::take_paper(int sheets) { stok_kertas_ = std::max(0, stok_kertas_ - sheets); }

void ContentStore::merge_payment(const Record& payment) {
  if (!payment.is_object()) return;
  // Keys the payment leaves out keep their earlier values; a key sent as null overwrites.
  for (auto it = payment.begin(); it != payment.end(); ++it) payment_info_[it.key()] = it.value();
}

bool ContentStore::apply_content(const Record& incoming) {
  if (!incoming.is_object()) return false;
  const bool changed = incoming != content_;
  // Replaces everything, so a part missing from `incoming` is gone afterwards.
  content_ = incoming;
  return changed;
}

Record ContentStore::active_filters() const { return list_or_empty(content_, "filters"); }
Record ContentStore::active_bundles() const { return list_or_empty(content_, "bundles"); }

Record ContentStore::active_event() const {
  const Record* e = find_key(content_, "event");
  return e && e->is_object() ? *e : Record();
}

// Points into content_, so the result must not be held across a change of the content.
const Record* ContentStore::theme() const {
  const Record* t = find_key(content_, "theme");
  return t && t->is_object() ? t : nullptr;
}

Record ContentStore::frames_for(const std::string& layout_key) const {
  const Record* frames = find_key(content_, "frames");
  if (!frames || !frames->is_object()) return Record::array();
  const Record* list = find_key(*frames, layout_key);
  return list && list->is_array() ? *list : Record::array();
}

Record ContentStore::frames_for_session(const Record& session) const {
  const std::string key = session::layout_key(session);
  const Record bundle = session::bundle(session);
  Record out = Record::array();
  // A bundle's frame, when found in this layout's catalogue, is the sole choice. If the id matches
  // nothing there, the search goes on as if there were no bundle frame.
  if (const Record* fid = find_key(bundle, "frame_id"); fid && as_int(*fid)) {
    for (const auto& f : frames_for(key)) {
      // A frame without a readable id never matches, since the bundle's id is known to be readable
      // here.
      if (!f.is_object() || id_of(f) != as_int(*fid)) continue;
      Record o = f;
      o["harga"] = 0;
      o["sumber"] = "paket";
      out.push_back(o);
    }
    if (!out.empty()) return out;
  }
  // Ids already offered. The event frame goes in first, so with event frame 7 and free catalogue
  // frames 7 and 9, the result is 7 marked "event" and 9 marked "katalog".
  std::set<long long> taken;
  const Record event = active_event();
  if (const Record* ef = find_key(event, "frame"); ef && ef->is_object() && text_or(*ef, "layout", "") == key) {
    Record o = *ef;
    o["harga"] = 0;
    o["sumber"] = "event";
    if (auto id = id_of(*ef)) taken.insert(*id);
    out.push_back(o);
  }
  for (const auto& f : frames_for(key)) {
    if (!f.is_object()) continue;
    auto id = id_of(f);
    // Frames without an id cannot be compared and are kept.
    if (id && taken.count(*id)) continue;
    // A missing price counts as 0, so such a frame is free.
    if (number_or(f, "harga", 0) > 0) continue;
    Record o = f;
    o["harga"] = 0;
    o["sumber"] = "katalog";
    if (id) taken.insert(*id);
    out.push_back(o);
  }
  const Record* templates = find_key(layout_templates_, key);
  if (templates && templates->is_array()) {
    int n = 0;
    for (const auto& entry : *templates) {
      // Counted before empty entries are skipped, so names follow the position in the list: a
      // blank second entry of three gives "Desain 1" and "Desain 3".
      ++n;
      // An entry is either the url itself or an object holding it, the latter optionally with
      // slots.
      std::string url = entry.is_string() ? entry.get<std::string>() : text_or(entry, "url", "");
      if (url.empty()) continue;
      Record o{{"nama", "Desain " + std::to_string(n)}, {"url", url}, {"harga", 0}, {"sumber", "perangkat"}};
      if (entry.is_object())
        if (const Record* sl = find_key(entry, "slots")) o["slots"] = *sl;
      out.push_back(o);
    }
  }
  return out;
}

}  // namespace tavelune

/*
 * Turns customer choices and payment answers into changes on one shared JSON record, and reads
 * them back with fallbacks for missing or odd values. Choices of layout, bundle, frame and copies
 * go in first, choice() packs them for the server, record_paid() or record_voucher_paid() then
 * marks the session paid, and the capture, filter, file and print steps add their own keys. The
 * setters here do nothing unless the record is an object. An optional part that is absent has its
 * key erased, so a value from an earlier choice cannot linger.
 */
#include "core_logic/session/session_record.hpp"

#include <algorithm>

#include "core_logic/image_processor/layouts.hpp"
#include "core_logic/diag.hpp"
#include "core_logic/local_time.hpp"
#include "core_logic/session/sheet_count.hpp"

namespace tavelune::session {

namespace k = session_key;

std::string make_code(std::time_t now, std::optional<long long> device_id) {
  return "S-" + local_time_text(STAMP_FORMAT, now) + "-" + std::to_string(device_id.value_or(0));
}

Record new_record(const std::string& code, long long harga_sesi) {
  return Record{{k::CODE, code},       {k::HARGA, harga_sesi},       {k::QTY, 1},      {k::PAID, false},
                {k::FILTER, "None"},   {k::FILTER_INTENSITY, 100},   {k::PRINTED, 0}};
}

std::string code(const Record& s) { return is_open(s) ? text_or(s, k::CODE, "") : ""; }
std::string layout_title(const Record& s) { return is_open(s) ? text_or(s, k::LAYOUT, "") : ""; }
std::string layout_key(const Record& s) { return is_open(s) ? text_or(s, k::LAYOUT_KEY, "") : ""; }
Record bundle(const Record& s) { return is_open(s) ? s.value(k::BUNDLE, Record()) : Record(); }

// Writes the single-layout choice over whatever was chosen before. The price set here is for one
// copy, and price() adds the extra ones.
void choose_layout(Record& s, const std::string& title, long long price, const std::string& key) {
  if (!is_open(s)) return;
  s[k::LAYOUT] = title;
  s[k::LAYOUT_KEY] = key;
  s[k::HARGA] = price;
  // Leaving a bundle also leaves its copies and its fixed frame behind: they
  // were part of the bundle's price, not of this layout's.
  if (s.contains(k::BUNDLE_ID) || s.contains(k::BUNDLE)) {
    // This has to run before the bundle keys are erased below, since those keys are the only sign
    // that the copies and frame came from a bundle. A customer who moves from one plain layout to
    // another keeps both.
    s[k::QTY] = 1;
    s.erase(k::FRAME_ID);
  }
  s.erase(k::BUNDLE_ID);
  s.erase(k::BUNDLE);
}

// Fills the same keys as choose_layout from the bundle's own fields, so later readers need not
// know which kind of choice was made. A bundle that is not an object leaves the earlier choice
// untouched.
void choose_bundle(Record& s, const Record& bundle) {
  if (!is_open(s) || !bundle.is_object()) return;
  // A bundle without an integer id cannot be priced by id: the previous
  // bundle's id must not stay behind in its place.
  if (const Record* id = find_key(bundle, "id"); id && as_int(*id)) s[k::BUNDLE_ID] = *as_int(*id);
  else s.erase(k::BUNDLE_ID);
  s[k::BUNDLE] = bundle;
  s[k::LAYOUT_KEY] = text_or(bundle, "layout", "");
  s[k::LAYOUT] = "Paket " + text_or(bundle, "nama", "");
  s[k::HARGA] = int_or(bundle, "harga", 0);
  // Read by the same rule as a payment's copies: "4" gives 4, while a missing, zero or fractional
  // count gives 1.
  s[k::QTY] = paid_sheets(bundle.value("copies", Record(1))).count;
  if (const Record* f = find_key(bundle, "frame_id"); f && !f->is_null()) s[k::FRAME_ID] = *f;
  else s.erase(k::FRAME_ID);
}

Record choice(const Record& s) {
  namespace c = choice_key;
  // The defaults put all four fields in the result even when nothing is chosen. Only keys present
  // in the record replace a null.
  Record out{{c::LAYOUT_KEY, nullptr}, {c::COPIES, 1}, {c::FRAME_ID, nullptr}, {c::BUNDLE_ID, nullptr}};
  if (!is_open(s)) return out;
  for (const char* key : {k::LAYOUT_KEY, k::FRAME_ID, k::BUNDLE_ID})
    if (const Record* v = find_key(s, key)) out[key] = *v;
  // Goes through quantity() instead of copying the raw value, so the server is sent an integer
  // from 1 to MAX_PAID_SHEETS.
  out[c::COPIES] = quantity(s);
  return out;
}

// A stored count that is unreadable or out of range reads as 1; it is not clamped to the nearest
// limit.
long long quantity(const Record& s) { return is_open(s) ? paid_sheets(s.value(k::QTY, Record(1))).count : 1; }

void set_quantity(Record& s, long long n) {
  if (is_open(s)) s[k::QTY] = std::max<long long>(1, n);
}

long long price(const Record& s, long long harga_sesi, long long harga_print) {
  if (!is_open(s)) return harga_sesi;
  if (const Record* g = find_key(s, k::SERVER_GROSS); g && as_int(*g)) return *as_int(*g);
  // The base price already holds the first copy, so only the copies beyond it are added: 30000
  // with 3 copies at 10000 each shows 30000 + 2 * 10000 = 50000. The max keeps a quantity of 0
  // from lowering the price.
  return int_or(s, k::HARGA, 0) + std::max<long long>(0, int_or(s, k::QTY, 1) - 1) * harga_print;
}

bool is_paid(const Record& s) { return bool_or(s, k::PAID, false); }

void set_server_gross(Record& s, const Record& gross) {
  if (is_open(s)) s[k::SERVER_GROSS] = gross;
}

// Overwrites the kiosk's assumptions with the server's answer. Copies or a gross amount missing
// from the payment leave the stored values as they are.
void record_paid(Record& s, const Record& payment) {
  if (!is_open(s)) return;
  s[k::PAID] = true;
  s[k::PAYMENT_METHOD] = text_or(payment, "method", "qris");
  // The one reading of the sheets paid for: every later reader sees an integer.
  if (const Record* c = find_key(payment, "copies")) {
    const PaidSheets sheets = paid_sheets(*c);
    if (sheets.why) diag("payment", "jumlah lembar dari server tidak terbaca (" + *sheets.why + "), dihitung 1 lembar");
    s[k::QTY] = sheets.count;
  }
  if (const Record* g = find_key(payment, "gross_amount")) s[k::HARGA] = *g;
  set_payment_id(s, payment);
}

void set_payment_id(Record& s, const Record& payment) {
  if (!is_open(s)) return;
  // An id that is not an integer is ignored, and the number stored before stays.
  if (const Record* id = find_key(payment, "payment_id"); id && as_int(*id)) s[k::PAYMENT_ID] = *as_int(*id);
}

// Quantity is left alone, so the copies chosen before the voucher are still the ones quantity()
// reports.
void record_voucher_paid(Record& s) {
  if (!is_open(s)) return;
  s[k::PAID] = true;
  s[k::PAYMENT_METHOD] = "voucher";
  s[k::HARGA] = 0;
}

void choose_frame(Record& s, const FrameChoice& frame) {
  if (!is_open(s)) return;
  // A null value means "not part of this frame" and removes the key, so the previous frame's
  // colour, slots or count cannot mix with the new one.
  auto put = [&s](const char* key, const Record& value) {
    if (value.is_null()) s.erase(key);
    else s[key] = value;
  };
  put(k::FRAME_COLOR, frame.color ? Record(*frame.color) : Record());
  put(k::FRAME_TEMPLATE, frame.template_url ? Record(*frame.template_url) : Record());
  put(k::FRAME_ID, frame.frame_id);
  // Dropped even when the template is the same as before. The path comes back through
  // set_template_file(), which therefore has to be called after this.
  s.erase(k::FRAME_TEMPLATE_PATH);
  put(k::FRAME_SLOTS, frame.slots);
  put(k::FRAME_SHOTS, frame.shots ? Record(*frame.shots) : Record());
}

std::string frame_template(const Record& s) { return is_open(s) ? text_or(s, k::FRAME_TEMPLATE, "") : ""; }
std::string frame_template_path(const Record& s) { return is_open(s) ? text_or(s, k::FRAME_TEMPLATE_PATH, "") : ""; }

// The URL comparison guards against a late download: if the customer picks template B while A is
// still being fetched, A's result returns false and B's path stays untouched.
bool set_template_file(Record& s, const std::string& url, const std::optional<std::string>& path) {
  if (!is_open(s) || text_or(s, k::FRAME_TEMPLATE, "") != url) return false;
  if (path) s[k::FRAME_TEMPLATE_PATH] = *path;
  else s.erase(k::FRAME_TEMPLATE_PATH);
  return true;
}

// Relies on fixed_shots() to see whether a count already holds. A stored value outside the range
// reads as none there, so it can still be replaced here.
void fix_shots(Record& s, int n) {
  if (is_open(s) && !fixed_shots(s) && n >= 1 && n <= imaging::MAX_SHOTS) s[k::SHOTS_FIXED] = n;
}

std::optional<int> fixed_shots(const Record& s) {
  const Record* v = find_key(s, k::SHOTS_FIXED);
  const auto n = v ? as_int(*v) : std::nullopt;
  // The range is checked on the long long before the cast, so a huge stored number cannot wrap
  // into a plausible int.
  if (!n || *n < 1 || *n > imaging::MAX_SHOTS) return std::nullopt;
  return static_cast<int>(*n);
}

int retakes(const Record& s) { return static_cast<int>(std::max<long long>(0, int_or(s, k::RETAKES, 0))); }

void start_retakes(Record& s) {
  // An existing count is kept, so entering the capture step again does not hand the customer fresh
  // retakes.
  if (is_open(s) && !s.contains(k::RETAKES)) s[k::RETAKES] = 0;
}

void set_retakes(Record& s, int n) {
  if (is_open(s)) s[k::RETAKES] = n;
}

void choose_filter(Record& s, const std::string& name, const std::optional<Record>& spec) {
  if (!is_open(s)) return;
  s[k::FILTER] = name;
  // A filter without a server record must drop the old one, or the new name would stand beside the
  // previous filter's settings.
  if (spec) s[k::FILTER_SPEC] = *spec;
  else s.erase(k::FILTER_SPEC);
}

void set_filter_intensity(Record& s, int intensity) {
  if (is_open(s)) s[k::FILTER_INTENSITY] = intensity;
}

void set_finished_files(Record& s, const std::string& output_file, const std::string& print_file,
                        const std::optional<std::string>& download_url) {
  if (!is_open(s)) return;
  s[k::OUTPUT_FILE] = output_file;
  s[k::PRINT_FILE] = print_file;
  if (download_url) s[k::DOWNLOAD_URL] = *download_url;
  else s.erase(k::DOWNLOAD_URL);
}

void set_output_note(Record& s, const std::optional<std::string>& note) {
  if (!is_open(s)) return;
  if (note) s[k::OUTPUT_NOTE] = *note;
  else s.erase(k::OUTPUT_NOTE);
}

long long printed(const Record& s) { return std::clamp<long long>(int_or(s, k::PRINTED, 0), 0, MAX_PAID_SHEETS); }

void set_printed(Record& s, long long n) {
  if (is_open(s)) s[k::PRINTED] = std::clamp<long long>(n, 0, MAX_PAID_SHEETS);
}

void add_printed(Record& s, long long n) {
  // The sum is stored unclamped and printed() limits it on reading: 98 + 5 is stored as 103 and
  // read as 100 when MAX_PAID_SHEETS is 100.
  if (is_open(s)) s[k::PRINTED] = printed(s) + n;
}

void set_queue_number(Record& s, const Record& number) {
  if (is_open(s)) s[k::QUEUE_NUMBER] = number;
}

}  // namespace tavelune::session

#pragma once
#include <ctime>
#include <optional>
#include <string>

#include "core_logic/record.hpp"
#include "core_logic/session/session_keys.hpp"

// The rules of the customer session record. The record stays a plain record
// (null: no session) so that keys written by one screen for another survive
// every operation here; each operation on a null record does nothing.
namespace tavelune::session {

// "S-" + local time + "-" + device id (0 for a kiosk without one).
std::string make_code(std::time_t now, std::optional<long long> device_id);
// A fresh record with its starting values and the session base price.
Record new_record(const std::string& code, long long harga_sesi);

inline bool is_open(const Record& s) { return s.is_object(); }
// Empty texts when there is no session or the key is unset.
std::string code(const Record& s);
std::string layout_title(const Record& s);
std::string layout_key(const Record& s);
// The chosen bundle record, null when none.
Record bundle(const Record& s);

void choose_layout(Record& s, const std::string& title, long long price, const std::string& key);
void choose_bundle(Record& s, const Record& bundle);

// The choice sent for pricing and payment; without a session every field is
// null and copies is 1.
Record choice(const Record& s);
// The price to show until the server has answered: the server's gross once
// known, else the layout price plus every extra copy.
long long price(const Record& s, long long harga_sesi, long long harga_print);
// Sheets paid for, as recorded with the payment (paid_sheets): 1 to
// MAX_PAID_SHEETS. The payment screen, the print screen, the print request
// and a resumed session all read it here.
long long quantity(const Record& s);
// The copies the customer chose before paying (at least 1).
void set_quantity(Record& s, long long n);

bool is_paid(const Record& s);
void set_server_gross(Record& s, const Record& gross);
// A payment the server reports as paid: its method, copies and gross amount
// replace what the kiosk assumed.
void record_paid(Record& s, const Record& payment);
// A voucher that covers the whole bill.
void record_voucher_paid(Record& s);
// The server's number of the payment, when `payment` carries one.
void set_payment_id(Record& s, const Record& payment);

// The frame chosen on the frame screen; absent parts are removed, and the
// template's local file is forgotten until it is on disk again.
struct FrameChoice {
  std::optional<std::string> color;
  std::optional<std::string> template_url;
  Record frame_id;   // null: none
  Record slots;      // null: none
  std::optional<long long> shots;
};
void choose_frame(Record& s, const FrameChoice& frame);
std::string frame_template(const Record& s);
std::string frame_template_path(const Record& s);
// The template `url` is on disk at `path` (or could not be fetched). Applied
// only while `url` is still the session's template; true when applied.
bool set_template_file(Record& s, const std::string& url, const std::optional<std::string>& path);

// The photo count of the session once its first photo is taken; the first
// fix holds (a count outside 1..8 fixes nothing).
void fix_shots(Record& s, int n);
std::optional<int> fixed_shots(const Record& s);

// Retakes used so far (never below 0); the capture screen starts the count.
int retakes(const Record& s);
void start_retakes(Record& s);
void set_retakes(Record& s, int n);

// The filter chosen on the editor: its name, and the server's record for it
// (none for a built-in filter), and its strength 0-100.
void choose_filter(Record& s, const std::string& name, const std::optional<Record>& spec);
void set_filter_intensity(Record& s, int intensity);

// The finished strip's files and its download address (removed when the
// upload gave none).
void set_finished_files(Record& s, const std::string& output_file, const std::string& print_file,
                        const std::optional<std::string>& download_url);
// Why the strip is not where it belongs (a fallback folder); none clears it.
void set_output_note(Record& s, const std::optional<std::string>& note);
// Sheets printed so far, 0 to MAX_PAID_SHEETS.
long long printed(const Record& s);
void add_printed(Record& s, long long n);
void set_printed(Record& s, long long n);

void set_queue_number(Record& s, const Record& number);

}  // namespace tavelune::session

/*
 * Decides whether a stored paid session may be taken up again, and whether the server's reply
 * bears out its payment. check_resumable() tests the paid flag, code, pairing, counts and files in
 * that order and stops at the first refusal; what passes is trimmed by resumable() and loses the
 * pairing mark that stored_form() adds. confirm_with_server() comes after it, works on that
 * session with the payment number found there, and may correct its counts.
 */
#include "core_logic/session/paid_session_check.hpp"

#include <cctype>
#include <limits>
#include <filesystem>
#include <system_error>

#include "core_logic/api/template_cache.hpp"
#include "core_logic/session/paid_session_file.hpp"
#include "core_logic/session/session_keys.hpp"
#include "core_logic/session/strip_files.hpp"
#include "core_logic/sha1.hpp"

namespace tavelune::session {
namespace {

namespace k = session_key;

// A string too short for the range gives false before any character is read. The cast matters
// because isdigit is undefined for negative char values.
bool digits(const std::string& s, std::size_t from, std::size_t n) {
  if (from + n > s.size()) return false;
  for (std::size_t i = from; i < from + n; ++i)
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

// A whole number within [lo, hi] under `key`; `absent` when the key is missing.
std::optional<long long> bounded(const Record& s, const char* key, long long lo, long long hi,
                                 std::optional<long long> absent = std::nullopt) {
  // A missing key and a bad value part ways here: a missing printed count becomes 0, while -1
  // gives nothing and the session is refused.
  const Record* v = find_key(s, key);
  if (!v) return absent;
  const auto n = whole_number(*v);
  if (!n || *n < lo || *n > hi) return std::nullopt;
  return n;
}

// Looks at a link itself, not its target, so a dangling link counts as present and must pass the
// place checks.
bool exists_at_all(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// A file the record names that is there must be where the kiosk puts it.
std::string misplaced_file(const Record& s, const std::string& code) {
  // A path with nothing behind it passes all three checks, since resumable() drops or replaces it
  // afterwards.
  const std::string out = text_or(s, k::OUTPUT_FILE, "");
  if (!out.empty() && exists_at_all(out) && !is_kiosk_strip_file(out, code)) return "berkas strip di luar folder kiosk";
  const std::string print = text_or(s, k::PRINT_FILE, "");
  // Either form is accepted, because resumable() may have set the print file to the strip itself.
  if (!print.empty() && exists_at_all(print) && !is_kiosk_strip_file(print, code) &&
      !is_kiosk_strip_file(print, code, /*sheet=*/true))
    return "berkas cetak di luar folder kiosk";
  const std::string tpl = text_or(s, k::FRAME_TEMPLATE_PATH, "");
  if (!tpl.empty() && exists_at_all(tpl)) {
    const auto expected = template_cache_file(text_or(s, k::FRAME_TEMPLATE, ""));
    std::error_code ec;
    // The path must equal the expected cache file as written, and a link at that very path fails
    // too, as symlink_status does not follow it.
    if (!expected || std::filesystem::path(tpl) != *expected ||
        !std::filesystem::is_regular_file(std::filesystem::symlink_status(tpl, ec)))
      return "berkas bingkai di luar cache kiosk";
  }
  return {};
}

}  // namespace

std::string pairing_mark(const std::string& device_token) {
  if (device_token.empty()) return {};
  // Changing the prefix or the length would make sessions already on disk look paid under another
  // pairing.
  return sha1_hex("tavelune-pairing\n" + device_token).substr(0, 16);
}

Record stored_form(const Record& s, const std::string& device_token) {
  Record out = s;
  out[k::PAIRING_MARK] = pairing_mark(device_token);
  return out;
}

bool is_own_session_code(const std::string& code, std::optional<long long> device_id) {
  // "S-" 8 digits "-" 6 digits "-" the device id.
  if (!device_id || code.size() < 19 || code.compare(0, 2, "S-") != 0 || !digits(code, 2, 8) || code[10] != '-' ||
      !digits(code, 11, 6) || code[17] != '-')
    return false;
  // The id starts at index 18, and the minimum of 19 leaves it at least one character. It is
  // compared as text: for device 7, "S-12345678-123456-7" passes and an ending of "-07" does not.
  return code.substr(18) == std::to_string(*device_id);
}

ResumeCheck check_resumable(const Record& stored, std::optional<long long> device_id, const std::string& device_token) {
  ResumeCheck r;
  auto refuse = [&r](std::string why) {
    r.refusal = std::move(why);
    return r;
  };
  // The object test comes first because value() throws on other types. Comparing with a JSON true
  // refuses 1 and "true".
  if (!stored.is_object() || stored.value(k::PAID, Record()) != Record(true)) return refuse("bukan sesi berbayar");
  const std::string code = text_or(stored, k::CODE, "");
  if (!is_own_session_code(code, device_id)) return refuse("kode sesi bukan milik kiosk ini");
  const std::string mark = pairing_mark(device_token);
  // Without the empty test, a kiosk with no token would match a record with no mark.
  if (mark.empty() || text_or(stored, k::PAIRING_MARK, "") != mark) return refuse("dibayar di bawah pemasangan lain");
  const auto payment = bounded(stored, k::PAYMENT_ID, 1, std::numeric_limits<long long>::max());
  if (!payment) return refuse("tanpa nomor pembayaran server");
  const auto qty = bounded(stored, k::QTY, 1, MAX_PAID_COPIES);
  if (!qty) return refuse("jumlah lembar di luar batas");
  // The upper bound is the quantity just checked, so 3 of 3 still passes and 4 of 3 does not.
  if (!bounded(stored, k::PRINTED, 0, *qty, 0)) return refuse("jumlah tercetak di luar batas");
  if (std::string why = misplaced_file(stored, code); !why.empty()) return refuse(why);
  r.payment_id = *payment;
  Record s = resumable(stored);
  s.erase(k::PAIRING_MARK);
  r.session = std::move(s);
  return r;
}

// Each refusal returns before the first write to s, so a refused session is left unchanged.
std::optional<std::string> confirm_with_server(Record& s, long long payment_id, const Record& reply) {
  const Record* p = find_key(reply, "payment");
  if (!p || !p->is_object()) return "jawaban server tanpa data pembayaran";
  if (whole_number(p->value("payment_id", Record())) != payment_id) return "server menjawab untuk pembayaran lain";
  // A server that names the session must name this one.
  if (const std::string code = text_or(*p, "session_code", ""); !code.empty() && code != text_or(s, k::CODE, ""))
    return "pembayaran milik sesi lain";
  if (text_or(*p, "status", "") != "paid") return "pembayaran berstatus \"" + text_or(*p, "status", "?") + "\" di server";
  // A reply without "copies" leaves the stored quantity as it is.
  if (const Record* c = find_key(*p, "copies")) {
    const auto copies = whole_number(*c);
    if (!copies || *copies < 1 || *copies > MAX_PAID_COPIES) return "jumlah lembar dari server di luar batas";
    s[k::QTY] = *copies;
  }
  // The server may report fewer copies than the record says were printed: with 2 copies and 3
  // printed, printed becomes 2 and never exceeds the quantity.
  if (int_or(s, k::PRINTED, 0) > int_or(s, k::QTY, 1)) s[k::PRINTED] = int_or(s, k::QTY, 1);
  return std::nullopt;
}

}  // namespace tavelune::session

#pragma once
#include <optional>
#include <string>

#include "core_logic/record.hpp"
#include "core_logic/session/sheet_count.hpp"

// A paid session found on disk at start proves nothing by itself: anyone who
// can write the kiosk's folder can write one. Before it is taken up it must
// keep the bounds of a session this kiosk makes, belong to the current
// pairing, and name files only in the kiosk's own folders; before it prints,
// the server must confirm its payment.
namespace tavelune::session {

// No session sells more sheets than this; a stored count above it is not ours.
inline constexpr long long MAX_PAID_COPIES = MAX_PAID_SHEETS;

// A fingerprint of the pairing a session is paid under (never the token).
std::string pairing_mark(const std::string& device_token);

// The record as it is kept on disk: the session with the mark of its pairing.
Record stored_form(const Record& s, const std::string& device_token);

// "S-YYYYMMDD-HHMMSS-{device id}" with this kiosk's device id.
bool is_own_session_code(const std::string& code, std::optional<long long> device_id);

struct ResumeCheck {
  std::optional<Record> session;   // ready to wait for the server's word
  long long payment_id = 0;
  std::string refusal;             // why it is not taken up, when no session
};

// Bounds the stored record (code, payment number, copies, copies printed,
// files) and takes what of it can be resumed (see `resumable`).
ResumeCheck check_resumable(const Record& stored, std::optional<long long> device_id, const std::string& device_token);

// The server's status reply for the payment of a resumed session: nothing
// when it confirms the payment as paid (the copies it reports then replace
// the stored count), else why not.
std::optional<std::string> confirm_with_server(Record& s, long long payment_id, const Record& reply);

}  // namespace tavelune::session

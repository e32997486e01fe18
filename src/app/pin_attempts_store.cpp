// Wrong operator PINs are counted across restarts and across the ways a PIN
// is asked for (the keypad before edit mode, the panel's PIN row).
#include "app/inspector_control.hpp"
#include "services/settings/kiosk_settings.hpp"
#include "core_logic/config.hpp"
#include "core_logic/diag.hpp"
#include "core_logic/operator_pin.hpp"

namespace tavelune {

// A count of zero is passed on as no value at all, not as a record holding zero.
void InspectorControl::store_pin_attempts() {
  links_.settings.store_key(operator_pin::ATTEMPTS_KEY, pin_attempts_.failures() == 0
                                                           ? std::nullopt
                                                           : std::optional<Record>(pin_attempts_.to_record()));
}

// Every false result sets error; a true result leaves it untouched.
bool InspectorControl::operator_pin_matches(const std::string& pin, std::string& error) {
  links_.settings.adopt_outside_changes();
  // With no PIN set there is nothing to compare, so even an empty entry matches.
  if (!operator_pin::is_set(links_.settings.config())) return true;
  if (pin.empty()) {
    error = "Masukkan PIN sekarang untuk mengganti atau menghapus PIN.";
    return false;
  }
  const auto now = operator_pin::Attempts::Clock::now();
  // An entry made during the wait is neither hashed nor counted, so it does not lengthen the wait.
  if (const int wait = pin_attempts_.seconds_left(now); wait > 0) {
    error = "PIN salah. Coba lagi dalam " + std::to_string(wait) + " dtk";
    return false;
  }
  if (operator_pin::verify_pin(pin, operator_pin::stored_hash(links_.settings.config()))) {
    // Settings are written only when there is a count to clear.
    if (pin_attempts_.failures() > 0) {
      pin_attempts_.succeeded();
      store_pin_attempts();
    }
    return true;
  }
  pin_attempts_.failed(now);
  // Stored at once, so a restart right after a wrong entry keeps the count.
  store_pin_attempts();
  diag("inspector", "PIN operator salah (" + std::to_string(pin_attempts_.failures()) + "x berturut-turut)");
  error = "PIN sekarang salah.";
  return false;
}

}  // namespace tavelune

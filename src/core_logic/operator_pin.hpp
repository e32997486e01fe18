#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core_logic/record.hpp"

// The operator PIN that guards the inspector. config.json holds only a salted
// slow hash of it (Argon2id, self-describing text); the PIN itself is never
// stored or logged.
namespace tavelune::operator_pin {

inline constexpr const char* CONFIG_KEY = "operator_pin_hash";
inline constexpr std::size_t MIN_DIGITS = 4;
inline constexpr std::size_t MAX_DIGITS = 8;

// Why `pin` cannot be a PIN (4 to 8 digits), or nullopt when it can.
std::optional<std::string> pin_problem(std::string_view pin);

// A fresh salted hash of a valid PIN; throws std::invalid_argument for an
// invalid one and std::runtime_error when the hash cannot be made.
std::string hash_pin(std::string_view pin);

// True only when `pin` matches `stored`; a malformed or foreign `stored`
// matches nothing. Takes about as long as hash_pin: call it off the GUI thread.
bool verify_pin(std::string_view pin, std::string_view stored);

// Whether the configuration asks for a PIN. Any value under the key counts,
// even one that cannot be read: a damaged entry keeps the inspector locked
// (`tavelune-tool pin clear` removes it) rather than opening it.
bool is_set(const Record& config);
// The stored hash, empty when absent or not text.
std::string stored_hash(const Record& config);

// Stores the hash of `pin` under CONFIG_KEY; an empty `pin` removes the key.
// False with the reason in `error` for an invalid PIN (the record unchanged).
bool set_pin(Record& config, std::string_view pin, std::string& error);

// Wait imposed after `failures` wrong entries in a row: none for the first
// two, then 2, 4, 8 ... seconds up to 60; from the tenth failure in a row on,
// 15 minutes each, so that a four-digit PIN takes months to find, not days.
std::chrono::seconds backoff_after(int failures);

// Where the wrong entries in a row and their wait are kept, beside the hash,
// so that a restart gives no fresh tries. `tavelune-tool pin set` and
// `pin clear` remove it with the hash.
inline constexpr const char* ATTEMPTS_KEY = "operator_pin_attempts";

// Wrong entries in a row and the wait they impose, on a clock the caller
// passes in (the wall clock in the kiosk, which survives a restart).
class Attempts {
 public:
  using Clock = std::chrono::system_clock;

  // As kept under ATTEMPTS_KEY: {"failures": n, "until": seconds since 1970}.
  Record to_record() const;
  // Read back at `now`; a damaged entry counts as the most failures, and a
  // wait is never longer than its count allows from `now` (a clock set
  // back gives no endless lock).
  static Attempts from_record(const Record* stored, Clock::time_point now);

  // Whole seconds still to wait (rounded up) before another entry is taken.
  int seconds_left(Clock::time_point now) const;
  void failed(Clock::time_point now);
  void succeeded();
  int failures() const { return failures_; }

 private:
  int failures_ = 0;
  Clock::time_point blocked_until_{};
};

}  // namespace tavelune::operator_pin

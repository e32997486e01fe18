#include "core_logic/operator_pin.hpp"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace tavelune::operator_pin {
namespace {

// Interactive cost: about a tenth of a second and 64 MiB per check, slow
// enough that the file's hash is no shortcut to the PIN, quick enough for
// the keypad.
constexpr unsigned long long OPS = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr std::size_t MEM = crypto_pwhash_MEMLIMIT_INTERACTIVE;

// A stored text asking for more than this is refused unchecked: an edited
// file must not make the kiosk spend gigabytes or minutes on one entry.
constexpr unsigned long long MAX_MEM_KIB = 256 * 1024;
constexpr unsigned long long MAX_PASSES = 16;
constexpr std::size_t MAX_STORED = 200;

constexpr std::string_view PREFIX = "$argon2id$v=19$";

void ensure_sodium() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium tidak dapat dipakai");
}

// Reads "name=<digits>" at `text`, moving past it.
std::optional<unsigned long long> take_param(std::string_view& text, std::string_view name) {
  if (text.substr(0, name.size()) != name || text.size() <= name.size() || text[name.size()] != '=') return std::nullopt;
  text.remove_prefix(name.size() + 1);
  unsigned long long v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end == text.data()) return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return v;
}

// "$argon2id$v=19$m=<KiB>,t=<passes>,p=<lanes>$salt$hash" within the bounds.
bool looks_usable(std::string_view stored) {
  if (stored.size() > MAX_STORED || stored.substr(0, PREFIX.size()) != PREFIX) return false;
  std::string_view rest = stored.substr(PREFIX.size());
  auto m = take_param(rest, "m");
  if (!m || rest.empty() || rest.front() != ',') return false;
  rest.remove_prefix(1);
  auto t = take_param(rest, "t");
  if (!t || rest.empty() || rest.front() != ',') return false;
  rest.remove_prefix(1);
  auto p = take_param(rest, "p");
  if (!p || rest.empty() || rest.front() != '$') return false;
  return *m <= MAX_MEM_KIB && *t >= 1 && *t <= MAX_PASSES && *p == 1;
}

}  // namespace

std::optional<std::string> pin_problem(std::string_view pin) {
  const bool digits_only = std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits_only || pin.size() < MIN_DIGITS || pin.size() > MAX_DIGITS) return "PIN harus 4 sampai 8 angka (0–9).";
  return std::nullopt;
}

std::string hash_pin(std::string_view pin) {
  if (auto problem = pin_problem(pin)) throw std::invalid_argument(*problem);
  ensure_sodium();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, pin.data(), pin.size(), OPS, MEM, crypto_pwhash_ALG_ARGON2ID13) != 0)
    throw std::runtime_error("hash PIN gagal dibuat (memori kurang?)");
  return std::string(out);
}

bool verify_pin(std::string_view pin, std::string_view stored) {
  if (pin_problem(pin) || !looks_usable(stored)) return false;
  ensure_sodium();
  const std::string text(stored);   // needs its terminating zero
  // The comparison inside is constant-time.
  return crypto_pwhash_str_verify(text.c_str(), pin.data(), pin.size()) == 0;
}

bool is_set(const Record& config) {
  const Record* v = find_key(config, CONFIG_KEY);
  return v && !v->is_null();
}

std::string stored_hash(const Record& config) { return text_or(config, CONFIG_KEY, ""); }

bool set_pin(Record& config, std::string_view pin, std::string& error) {
  if (pin.empty()) {
    if (config.is_object()) config.erase(CONFIG_KEY);
    return true;
  }
  if (auto problem = pin_problem(pin)) {
    error = *problem;
    return false;
  }
  try {
    config[CONFIG_KEY] = hash_pin(pin);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  return true;
}

std::chrono::seconds backoff_after(int failures) {
  if (failures < 3) return std::chrono::seconds(0);
  if (failures >= 10) return std::chrono::minutes(15);
  const int doublings = std::min(failures - 2, 6);   // 2^6 = 64 is past the cap
  return std::chrono::seconds(std::min(60, 1 << doublings));
}

int Attempts::seconds_left(Clock::time_point now) const {
  if (now >= blocked_until_) return 0;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(blocked_until_ - now).count();
  return static_cast<int>((left + 999) / 1000);
}

void Attempts::failed(Clock::time_point now) {
  failures_ = std::min(failures_ + 1, 1000);
  blocked_until_ = now + backoff_after(failures_);
}

Record Attempts::to_record() const {
  // Rounded up: a wait read back is never shorter than the one imposed.
  const auto until = std::chrono::ceil<std::chrono::seconds>(blocked_until_.time_since_epoch()).count();
  return Record{{"failures", failures_}, {"until", until}};
}

Attempts Attempts::from_record(const Record* stored, Clock::time_point now) {
  Attempts a;
  if (!stored || stored->is_null()) return a;
  const auto failures = stored->is_object() ? as_int(stored->value("failures", Record())) : std::nullopt;
  const auto until = stored->is_object() ? as_int(stored->value("until", Record())) : std::nullopt;
  if (!failures || !until || *failures < 0) {
    // Edited or damaged: no free tries come of it.
    a.failures_ = 10;
    a.blocked_until_ = now + backoff_after(a.failures_);
    return a;
  }
  a.failures_ = static_cast<int>(std::min<long long>(*failures, 1000));
  const Clock::time_point longest = now + backoff_after(a.failures_);
  const Clock::time_point stored_until{std::chrono::seconds(std::clamp<long long>(*until, 0, 1LL << 33))};
  a.blocked_until_ = std::min(stored_until, longest);
  return a;
}

void Attempts::succeeded() {
  failures_ = 0;
  blocked_until_ = Clock::time_point{};
}

}  // namespace tavelune::operator_pin

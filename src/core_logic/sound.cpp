/*
 * Synthesises the countdown and shutter sounds, keeps them as WAV files in the cache folder and
 * hands their paths to a player set from outside. A call such as countdown() goes through play()
 * to sound_path(), which builds the file from recipe() and wav_bytes() on first use. The player
 * pointer is shared state behind a mutex, and until set_player() has supplied one, sounds are
 * silently skipped. Failures to write or play end in the log, not at the caller.
 */
#include "core_logic/sound.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>

#include "core_logic/diag.hpp"
#include "core_logic/paths.hpp"
#include "os/durable_file.hpp"

namespace tavelune::sound {
namespace {

std::mutex g_player_mutex;
std::shared_ptr<SoundPlayer> g_player;

// Ramps up over the first 1% and down over the last 35% so the sound does not start or stop with a
// crack. At t = 0.825 the gain is 0.175 / 0.35 = 0.5.
double envelope(int i, int n) {
  const double t = static_cast<double>(i) / n;
  if (t < 0.01) return t / 0.01;
  if (t > 0.65) return std::max(0.0, (1.0 - t) / 0.35);
  return 1.0;
}

int sample_count(int ms) { return static_cast<int>(std::floor(RATE * ms / 1000.0)); }

std::vector<double> then(std::vector<double> a, const std::vector<double>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// WAV numbers are little-endian, so the low byte goes first whatever the machine's own order.
void put16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& s, uint32_t v) {
  put16(s, static_cast<uint16_t>(v & 0xFFFF));
  put16(s, static_cast<uint16_t>(v >> 16));
}

bool known_set(std::string_view kind) { return kind == "beep" || kind == "chime" || kind == "tick"; }

void play(std::string_view kind, std::string_view name) {
  auto path = sound_path(kind, name);
  if (!path) return;
  std::shared_ptr<SoundPlayer> player;
  {
    // The lock covers only the copy of the pointer. Playing happens outside it, so a slow player
    // does not block set_player(), and the copy keeps the player alive if it is replaced
    // meanwhile.
    std::lock_guard lock(g_player_mutex);
    player = g_player;
  }
  if (!player) return;
  try {
    player->play_async(*path);
  } catch (const std::exception& e) {
    diag("sound", std::string("gagal memutar: ") + e.what());
  }
}

}  // namespace

void set_player(std::shared_ptr<SoundPlayer> player) {
  std::lock_guard lock(g_player_mutex);
  g_player = std::move(player);
}

std::vector<double> tone(double freq, int ms, double volume, std::vector<double> harmonics, double decay) {
  const int n = sample_count(ms);
  double total = 0;
  for (double a : harmonics) total += a;
  // Dividing by the sum of the harmonics keeps the mix within -1 to 1: 1.0 + 0.45 + 0.2 gives
  // 1.65. The minimum of 1 stops weak harmonics from being amplified.
  const double norm = std::max(1.0, total);
  std::vector<double> out(std::max(0, n));
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / RATE;
    double s = 0;
    // Entry k sounds at (k + 1) times the base frequency, so three entries at 880 give 880, 1760
    // and 2640 Hz.
    for (std::size_t k = 0; k < harmonics.size(); ++k) s += harmonics[k] * std::sin(2 * M_PI * freq * (k + 1) * t);
    s /= norm;
    if (decay != 0.0) s *= std::exp(-decay * t);
    out[i] = s * volume * envelope(i, n);
  }
  return out;
}

std::vector<double> click(int ms, double volume) {
  const int n = sample_count(ms);
  std::vector<double> out(std::max(0, n));
  // The fixed seed makes the noise repeatable: the same length and volume give the same samples.
  uint64_t x = 12345;
  for (int i = 0; i < n; ++i) {
    x = (1103515245ULL * x + 12345ULL) % (1ULL << 31);
    const double r = static_cast<double>(x) / 1073741823.0 - 1.0;
    out[i] = r * volume * std::exp(-14.0 * i / n);
  }
  return out;
}

// An empty result means there is no such sound, and sound_path() then writes no file.
std::vector<double> recipe(std::string_view kind, std::string_view name) {
  if (kind == "beep") {
    if (name == "count") return tone(784, 110, 0.5);
    if (name == "last") return tone(1046, 110, 0.5);
    if (name == "shutter") return then(tone(1320, 90, 0.55), click(40, 0.35));
  } else if (kind == "chime") {
    if (name == "count") return tone(880, 260, 0.45, {1.0, 0.45, 0.2}, 5);
    if (name == "last") return tone(1318, 260, 0.45, {1.0, 0.45, 0.2}, 5);
    if (name == "shutter") return tone(1568, 260, 0.5, {1.0, 0.5, 0.25}, 6);
  } else if (kind == "tick") {
    if (name == "count") return click(35, 0.45);
    if (name == "last") return click(35, 0.6);
    if (name == "shutter") return then(click(60, 0.6), tone(180, 60, 0.35, {1.0}, 18));
  }
  return {};
}

std::string wav_bytes(const std::vector<double>& samples) {
  const uint32_t data_size = static_cast<uint32_t>(samples.size() * 2);
  std::string s;
  s.reserve(44 + data_size);
  s += "RIFF";
  // The RIFF size leaves out its own first 8 bytes, hence 36 and not 44. For 100 samples the data
  // is 200 bytes, this field 236 and the file 244.
  put32(s, 36 + data_size);
  s += "WAVEfmt ";
  put32(s, 16);
  put16(s, 1);             // PCM
  put16(s, 1);             // mono
  put32(s, RATE);
  put32(s, RATE * 2);      // bytes per second
  put16(s, 2);             // block align
  put16(s, 16);            // bits per sample
  s += "data";
  put32(s, data_size);
  for (double v : samples) {
    // Clamping comes before the conversion because a value beyond the int16_t range would not
    // survive it. Scaling by 32000 stays below the limit of 32767.
    const double c = std::clamp(v, -1.0, 1.0) * 32000.0;
    put16(s, static_cast<uint16_t>(static_cast<int16_t>(std::trunc(c))));
  }
  return s;
}

std::filesystem::path cache_dir() { return app_path({"cache", "sounds"}); }

std::optional<std::filesystem::path> sound_path(std::string_view kind, std::string_view name) {
  if (!known_set(kind)) return std::nullopt;
  const auto path = cache_dir() / (std::string(kind) + "_" + std::string(name) + ".wav");
  std::error_code ec;
  // An existing file is returned without comparing it to the recipe, so a changed recipe is heard
  // only once the old cached file is gone.
  if (std::filesystem::exists(path, ec)) return path;
  const auto samples = recipe(kind, name);
  if (samples.empty()) return std::nullopt;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::string err = ec ? ec.message() : os::write_file_atomically(path, wav_bytes(samples), false);
  if (!err.empty()) {
    diag("sound", "gagal membuat " + path.string() + ": " + err);
    return std::nullopt;
  }
  return path;
}

// Zero and negative counts also get the "last" sound.
void countdown(std::string_view kind, int n) { play(kind, n <= 1 ? "last" : "count"); }
void shutter(std::string_view kind) { play(kind, "shutter"); }
// Any number above 1 would do here; 2 selects the ordinary count sound.
void preview(std::string_view kind) { countdown(kind, 2); }

}  // namespace tavelune::sound

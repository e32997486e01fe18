/*
 * Runs the camera and sound subcommands on the program's own device code. Listing cameras probes
 * each device found and prints JSON; capturing opens one camera with the stored settings, waits
 * for it to go live and writes a single photo; the sound command synthesises samples and writes
 * them as WAV. Failures leave as exceptions, so the functions themselves return 0 or nothing.
 */
#include <chrono>
#include <fstream>
#include <iostream>
#include <thread>

#include "arg_parser.hpp"
#include "commands.hpp"
#include "core_logic/camera/discovery.hpp"
#include "core_logic/camera_handler.hpp"
#include "core_logic/config.hpp"
#include "core_logic/sound.hpp"
#include "image_output.hpp"

namespace tavelune::tool {
namespace {

int run_cameras(const Args& args) {
  ParsedArgs a(args, {"max-index"});
  a.expect_positional(0, "no arguments");
  const int max_index = a.int_value("max-index").value_or(6);
  Record out = Record::array();
  for (const auto& d : camera::list_devices(max_index)) {
    Record r{{"index", d.index}, {"nama", d.nama}, {"jenis", d.jenis}, {"tebak_nama", d.tebak_nama}};
    // Set before the loop so that a camera without any probed resolution prints an empty array
    // rather than lacking the field.
    r["resolusi"] = Record::array();
    for (const auto& [w, h] : camera::probe_resolutions(d.index))
      r["resolusi"].push_back({{"ukuran", {w, h}}, {"label", camera::label_resolusi(w, h)}});
    out.push_back(r);
  }
  std::cout << out.dump(2) << "\n";
  return 0;
}

// One photo through the kiosk's own capture path, with the stored settings.
int run_capture(const Args& args) {
  ParsedArgs a(args, {"index"});
  a.expect_positional(1, "OUT");
  // Checked before the camera is opened, so an unusable output name costs no wait.
  check_output_name(a.positional()[0]);
  const Record config = load_config();
  const int index = a.int_value("index").value_or(static_cast<int>(int_or(config, "camera_index", 0)));
  const int w = static_cast<int>(int_or(config, "camera_width", 0)), h = static_cast<int>(int_or(config, "camera_height", 0));
  // Width and height fall back separately: a stored width of 1920 with height 0 asks for 1920x720.
  CameraHandler cam(index, w > 0 ? w : 1280, h > 0 ? h : 720, bool_or(config, "camera_mirror", true), 24,
                    text_or(config, "camera_aspect", "asli"));
  cam.start();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Ends on the first of three events: the camera is live, it has stopped running, or ten seconds
  // have passed. The capture below is tried in each case, and its empty result is what reports
  // failure.
  while (!cam.is_live() && cam.running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  auto photo = cam.capture();
  // Stopped before the result is examined, so the camera is released on the error path as well.
  cam.stop();
  if (!photo) throw std::runtime_error(cam.error().value_or("Kamera #" + std::to_string(index) + " tidak mengirim gambar."));
  write_image(*photo, a.positional()[0]);
  return 0;
}

int run_sound(const Args& args) {
  ParsedArgs a(args, {});
  a.expect_positional(3, "KIND NAME OUT.wav");
  const auto& p = a.positional();
  const auto samples = sound::recipe(p[0], p[1]);
  // An unknown kind or name yields no samples. Testing this before the file is opened keeps a
  // typing error from truncating an existing one.
  if (samples.empty()) throw UsageError("no sound '" + p[1] + "' in set '" + p[0] + "' (sets: beep, chime, tick; names: count, last, shutter)");
  std::ofstream out(p[2], std::ios::binary);
  const std::string bytes = sound::wav_bytes(samples);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + p[2]);
  return 0;
}

}  // namespace

std::vector<Command> device_commands() {
  return {
      {"cameras", "cameras [--max-index N]", "list cameras with names, kinds and probed resolutions (JSON)", run_cameras},
      {"capture", "capture [--index N] OUT", "take one photo with the kiosk's camera settings", run_capture},
      {"sound", "sound KIND NAME OUT.wav", "write a synthesised sound (count, last, shutter of beep, chime, tick)", run_sound},
  };
}

}  // namespace tavelune::tool

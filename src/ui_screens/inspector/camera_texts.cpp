/*
 * Turns device records, sizes and ratios into the Indonesian texts of the camera section, and
 * reads an index back out of a label. The functions keep no state; those that return a Note pair
 * the text with a tone, which the section shows in its status line.
 */
#include "ui_screens/inspector/camera_texts.hpp"

#include <algorithm>
#include <charconv>

#include "core_logic/format_number.hpp"

namespace tavelune::inspector {

std::string device_icon(const std::string& jenis) {
  if (jenis == "dslr") return "🎥";
  if (jenis == "bawaan") return "💻";
  if (jenis == "usb") return "🔌";
  return "📷";
}

std::string camera_label(const camera::DeviceRecord& device) {
  return std::to_string(device.index) + " · " + device_icon(device.jenis) + " " + device.nama;
}

std::string saved_camera_label(int index, const std::string& name) {
  return name.empty() ? "Kamera " + std::to_string(index) : std::to_string(index) + " · " + name;
}

// Handles both forms of saved_camera_label. "2 · Webcam" is cut to "2 ", trimmed and read as 2;
// "Kamera 3" has no dot, so the whole text is searched and its last word gives 3.
int index_from_label(const std::string& label) {
  std::string head = label.substr(0, label.find("·"));
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!head.empty() && blank(head.back())) head.pop_back();
  auto start = head.end();
  while (start != head.begin() && !blank(*(start - 1))) --start;
  const std::string word(start, head.end());
  int index = 0;
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), index);
  // The whole word must be a number: "3x" stops before its end and gives 0, as does an empty word.
  if (word.empty() || error != std::errc() || end != word.data() + word.size()) return 0;
  return index;
}

std::string ratio_text(int w, int h) {
  std::string name = camera::rasio_nama(w, h);
  // A zero height returns here, before the division. Otherwise an unnamed ratio is computed:
  // 1000×800 would read "1.25:1".
  if (!name.empty() || h == 0) return name;
  return fixed(static_cast<double>(w) / h, 2) + ":1";
}

Note search_result(const std::vector<camera::DeviceRecord>& devices) {
  Note note = devices.empty() ? Note{"Tidak ada kamera terdeteksi.", Tone::failure}
                              : Note{std::to_string(devices.size()) + " kamera terdeteksi.", Tone::success};
  // One device with a guessed name is enough to add the warning.
  if (std::any_of(devices.begin(), devices.end(), [](const auto& d) { return d.tebak_nama; }))
    note.text +=
        " Ada lebih dari satu kamera — urutan nama dari Windows belum tentu sama dengan urutan yang dipakai "
        "OpenCV, jadi pastikan lewat tombol Uji kamera.";
  return note;
}

Note probe_result(const std::vector<std::pair<int, int>>& sizes) {
  // back() needs at least one size, which periksa_resolusi ensures by returning early on an empty
  // list.
  const auto& [w, h] = sizes.back();
  std::string text = std::to_string(sizes.size()) + " resolusi didukung, tertinggi " + std::to_string(w) + "×" +
                     std::to_string(h) + ".";
  if (sizes.size() == 1) text += " Kamera ini hanya punya satu resolusi.";
  return {text, Tone::success};
}

Note test_result(int w, int h) {
  return {"Kamera OK — " + std::to_string(w) + "×" + std::to_string(h) + " piksel, rasio " + ratio_text(w, h) + ".",
          Tone::success};
}

}  // namespace tavelune::inspector

#pragma once
#include <filesystem>
#include <opencv2/core.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "core_logic/image_processor/layouts.hpp"
#include "core_logic/record.hpp"

// Where the photo windows of an administrator's frame template are, and how
// large the canvas must be so the design is not cropped.
namespace tavelune::imaging {

inline constexpr int TEMPLATE_LONG_SIDE = 1800;

// Canvas for a template: long side 1800, proportions kept, no side below 300.
std::optional<std::pair<int, int>> template_canvas_size(const std::filesystem::path& path);

// Windows marked on the server: JSON text or an already parsed value. Always
// five numbers (x, y, w, h, deg). Nothing when empty, when any window is
// malformed, or when it lists more than MAX_PHOTO_WINDOWS windows (logged once).
std::optional<std::vector<SlotN>> slots_from_json(const Record& raw);

// Transparent holes of a template with alpha. The detectors give nothing (and
// log once) for a template with more than MAX_PHOTO_WINDOWS windows.
std::optional<std::vector<Slot>> detect_template_slots(const std::filesystem::path& path, double min_area = 0.012);

// Regions far from the frame colour in an opaque template that shows sample photos.
std::optional<std::vector<Slot>> detect_opaque_slots(const std::filesystem::path& path, double min_area = 0.015);

// Number of windows from the first source that has some: slots JSON, holes,
// opaque regions. Nothing without a template path.
std::optional<int> template_shots(const std::filesystem::path& template_path, const Record& template_slots = Record());

// The windows of a template in the order composition uses them, or nothing.
std::optional<std::vector<SlotN>> template_windows(const std::filesystem::path& template_path,
                                                   const Record& template_slots);

// 4-connected components of a CV_8U mask (non-zero = set) as windows in
// fractions, ordered by row band then x.
std::vector<Slot> _components_to_slots(const cv::Mat& mask, int sw, int sh, double min_area, bool need_rect = false);

// Forgets every cached analysis (tests).
void clear_slot_cache();

}  // namespace tavelune::imaging

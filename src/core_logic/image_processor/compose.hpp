#pragma once
#include <filesystem>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core_logic/image_processor/layouts.hpp"
#include "core_logic/record.hpp"

// Composition of the final strip: canvas, photo windows, frame template, captions.
namespace tavelune::imaging {

struct ComposeOptions {
  std::string layout_key;                    // empty or unknown: kolase
  std::filesystem::path template_path;       // empty: no template
  std::optional<std::string> frame_color;    // "#rrggbb"; absent: white
  std::string caption = "TAVELUNE";
  std::optional<std::string> sub_caption;
  Record filter_name = "None";               // a name or a server filter record
  double filter_intensity = 100;
  Record shots;                              // wanted windows on a layout; null: absent
  Record template_slots;                     // slots JSON of the frame; null: absent
};

// The composed RGB strip. Throws std::invalid_argument for a frame colour that
// is not a colour or a custom filter with non-numeric values, and cv::Exception
// for a photo that is not an 8-bit image.
cv::Mat compose(const std::vector<cv::Mat>& photos, const ComposeOptions& options);

// The largest centred part of `img` with the box's proportions, resampled
// (Lanczos) to exactly `box`. Keeps the channel count.
cv::Mat _fit_cover(const cv::Mat& img, cv::Size box);

struct TemplateImage {
  cv::Mat image;   // RGBA or RGB at the requested size; empty when unusable
  bool has_alpha = false;
};
TemplateImage _load_template(const std::filesystem::path& path, cv::Size size);

// Makes the admin-marked windows of an RGBA template transparent where the
// template covers them almost fully (share of alpha above 200 at least
// batas_buram).
cv::Mat _lubangi_slot_buram(const cv::Mat& rgba, const std::vector<SlotN>& slots, double batas_buram = 0.8);

// Dark when the BT.601 luma of "#rrggbb" is below 128; unreadable text is light.
bool _is_dark(const std::string& hex_color);

// "#rgb" or "#rrggbb" (case-insensitive). Throws std::invalid_argument otherwise.
Rgb parse_colour(const std::string& text);

// The image rotated counter-clockwise by `deg`, on a canvas grown to hold it;
// uncovered corners get `fill`.
cv::Mat rotate_expand(const cv::Mat& img, double deg, int interpolation, const cv::Scalar& fill);

}  // namespace tavelune::imaging

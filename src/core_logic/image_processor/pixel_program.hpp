#pragma once
#include <opencv2/core.hpp>
#include <span>

#include "core_logic/image_processor/filter_ops.hpp"

// Chains of per-pixel filter steps run in one pass over an RGB image on wide
// vector units (64 pixels at a time, byte lookups done by shuffles). Each
// step gives the very pixels of its plain operation in filter_ops; processors
// without these units use those operations instead.
namespace tavelune::imaging::ops {

struct Step {
  enum class Kind {
    Lookup,      // per-channel lookup tables
    Colour,      // Blend(luma, pixel, alpha)
    SplitTone,   // Blend(pixel, luts[c][luma], alpha)
    LumaColour,  // every channel from its table by the pixel's luma
    Mix,         // Blend(pixel, other's pixel, alpha)
  };
  Kind kind;
  Luts luts{};
  float alpha = 0;
  const cv::Mat* other = nullptr;
};

// True when this processor has the units and they are allowed.
bool wide_pixels();
// Tests switch the wide path off to check the plain one on the same machine.
void allow_wide_pixels(bool allowed);

// dst (allocated when empty or of another size) = the steps applied to every
// pixel of src; dst may be src. `luma_sum` receives the sum of the result's
// rounded luma. At most one Mix step. Only when wide_pixels().
void run_steps(const cv::Mat& src, cv::Mat& dst, std::span<const Step> steps, double* luma_sum = nullptr);
// The sum of the rounded luma of the steps' result, without making it.
double luma_sum_of_steps(const cv::Mat& src, std::span<const Step> steps);
// Every byte of an 8-bit image through one table; dst may be src.
void lookup_bytes(const cv::Mat& src, cv::Mat& dst, const Lut& lut);
// The rounded luma of every pixel, as a grey image.
cv::Mat luma_plane(const cv::Mat& rgb);
// Grey values through a table, spread to R = G = B.
cv::Mat grey_lookup_to_rgb(const cv::Mat& grey, const Lut& lut);
// Sharpness(f) of an RGB image (border kept), with the sum of the result's luma.
cv::Mat sharpness_wide(const cv::Mat& rgb, float f, double* luma_sum = nullptr);

}  // namespace tavelune::imaging::ops

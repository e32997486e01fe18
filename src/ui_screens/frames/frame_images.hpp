#pragma once
#include <map>
#include <mutex>
#include <opencv2/core.hpp>
#include <optional>
#include <string>

#include "core_logic/image_processor/image_io.hpp"

// Pictures of the frame screen that need no canvas: the grey placeholder
// photo of the print preview, card thumbnails and card faces. RGB unless said.
namespace tavelune::frames {

// A grey photo with a simple camera drawn in its middle, shared (never to be
// changed) and cached per size. Safe from any thread.
cv::Mat placeholder_photo(cv::Size size = {800, 600});

// Template URL → decoded card thumbnail, for the life of the process and
// shared by every frame screen. Filled from workers, read on the GUI thread.
class ThumbnailCache {
 public:
  static ThumbnailCache& shared();
  std::optional<cv::Mat> find(const std::string& url) const;
  bool contains(const std::string& url) const;
  void store(const std::string& url, const cv::Mat& thumb);
  void clear_for_tests();

 private:
  mutable std::mutex m_;
  std::map<std::string, cv::Mat> thumbs_;
};

// An opaque RGB thumbnail of at most `max_side` each way: transparent parts
// lie over the placeholder grey, so a template's windows show grey.
cv::Mat thumbnail_of(const imaging::LoadedImage& image, int max_side);

// `img` reduced with its proportions to fit w × h (Lanczos); never enlarged.
cv::Mat shrink_to_fit(const cv::Mat& img, int w, int h);

// Card face: a white rounded card, with the accent ring when chosen (RGBA).
cv::Mat card_background(int w, int h, bool chosen, const std::string& accent);
// A colour card's swatch: the frame colour with three grey photo bars (RGB).
cv::Mat colour_swatch(int w, int h, const std::string& color);
// Grey stand-in while a thumbnail loads (three dots) or when it failed (a red cross).
cv::Mat card_placeholder(int w, int h, bool failed);

}  // namespace tavelune::frames

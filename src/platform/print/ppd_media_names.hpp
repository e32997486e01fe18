#pragma once
#include <map>
#include <string>
#include <vector>

namespace tavelune::os {

// The driver's own names of its media types ("Photo Glossy"), by the IPP
// keyword the scheduler offers for each ("photographic-glossy"), read from the
// queue's PPD. Empty when the queue has none.
std::map<std::string, std::string> ppd_media_type_names(const std::string& printer);

// A paper size of the queue's PPD, under the name its driver gives it
// ("4x6in Borderless"), for the sizes the scheduler only knows by their
// standard keyword ("na_index-4x6_4x6in_borderless").
struct PpdPageSize {
  double width_mm = 0, length_mm = 0;
  bool borderless = false;   // the printable area is the whole sheet
  std::string text;
};
std::vector<PpdPageSize> ppd_page_sizes(const std::string& printer);

// The IPP keyword the scheduler derives from a PPD choice name.
std::string media_type_keyword(const std::string& ppd_choice);

}  // namespace tavelune::os

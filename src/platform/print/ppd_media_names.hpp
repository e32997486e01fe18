#pragma once
#include <map>
#include <string>

namespace tavelune::os {

// The driver's own names of its media types ("Photo Glossy"), by the IPP
// keyword the scheduler offers for each ("photographic-glossy"), read from the
// queue's PPD. Empty when the queue has none.
std::map<std::string, std::string> ppd_media_type_names(const std::string& printer);

// The IPP keyword the scheduler derives from a PPD choice name.
std::string media_type_keyword(const std::string& ppd_choice);

}  // namespace tavelune::os

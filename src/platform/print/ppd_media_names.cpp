// The PPD interface is the only place a driver's own media names live for a
// queue described by a PPD; libcups marks it deprecated but keeps it.
#define _CUPS_NO_DEPRECATED 0
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include "print/ppd_media_names.hpp"

#include <cups/cups.h>
#include <cups/ppd.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <utility>

namespace tavelune::os {

std::string media_type_keyword(const std::string& choice) {
  // The scheduler's fixed names for the common types; others are the choice
  // name in lower case with words joined by '-'.
  static const std::array<std::pair<const char*, const char*>, 12> standard{{{"Auto", "auto"},
                                                                             {"Any", "any"},
                                                                             {"Glossy", "photographic-glossy"},
                                                                             {"HighGloss", "photographic-high-gloss"},
                                                                             {"Matte", "photographic-matte"},
                                                                             {"Plain", "stationery"},
                                                                             {"Coated", "stationery-coated"},
                                                                             {"Inkjet", "stationery-inkjet"},
                                                                             {"Letterhead", "stationery-letterhead"},
                                                                             {"Preprint", "stationery-preprinted"},
                                                                             {"Recycled", "stationery-recycled"},
                                                                             {"Transparency", "transparency"}}};
  for (const auto& [ppd, ipp] : standard)
    if (choice == ppd) return ipp;
  std::string out;
  for (std::size_t i = 0; i < choice.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(choice[i]);
    if (std::isalnum(c)) {
      if (std::isupper(c) && i > 0 && !out.empty() && out.back() != '-' &&
          (std::islower(static_cast<unsigned char>(choice[i - 1])) || std::isdigit(static_cast<unsigned char>(choice[i - 1]))))
        out.push_back('-');
      out.push_back(static_cast<char>(std::tolower(c)));
    } else if (!out.empty() && out.back() != '-') {
      out.push_back('-');
    }
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out;
}

std::map<std::string, std::string> ppd_media_type_names(const std::string& printer) {
  std::map<std::string, std::string> names;
  char file[1024] = "";
  time_t modified = 0;
  if (cupsGetPPD3(CUPS_HTTP_DEFAULT, printer.c_str(), &modified, file, sizeof file) != HTTP_STATUS_OK) return names;
  if (ppd_file_t* ppd = ppdOpenFile(file)) {
    if (ppd_option_t* option = ppdFindOption(ppd, "MediaType"))
      for (int i = 0; i < option->num_choices; ++i) {
        const ppd_choice_t& c = option->choices[i];
        if (c.text[0]) names[media_type_keyword(c.choice)] = c.text;
      }
    ppdClose(ppd);
  }
  ::unlink(file);
  return names;
}

}  // namespace tavelune::os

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

// Tries the exact, case-sensitive table first, then builds the keyword letter by letter:
// "PhotoGlossy" becomes "photo-glossy" and "4x6Photo" becomes "4x6-photo". A name without letters
// or digits gives an empty string.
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
      // A capital starts a new word only after a small letter or a digit, so "PHOTO" stays "photo"
      // and is not split into single letters.
      if (std::isupper(c) && i > 0 && !out.empty() && out.back() != '-' &&
          (std::islower(static_cast<unsigned char>(choice[i - 1])) || std::isdigit(static_cast<unsigned char>(choice[i - 1]))))
        out.push_back('-');
      out.push_back(static_cast<char>(std::tolower(c)));
    } else if (!out.empty() && out.back() != '-') {
      // A run of other characters gives one '-', and none at the start: "Photo__Paper" becomes
      // "photo-paper".
      out.push_back('-');
    }
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out;
}

namespace {

// Runs `read` on the queue's PPD, when it has one.
template <typename Read>
void with_ppd(const std::string& printer, Read read) {
  // An empty name makes cupsGetPPD3 create a temporary file and write its name here; removing that
  // file is left to the caller, hence the unlink at the end.
  char file[1024] = "";
  time_t modified = 0;
  if (cupsGetPPD3(CUPS_HTTP_DEFAULT, printer.c_str(), &modified, file, sizeof file) != HTTP_STATUS_OK) return;
  if (ppd_file_t* ppd = ppdOpenFile(file)) {
    // The PPD is freed right after this call, so `read` must copy what it wants to keep.
    read(*ppd);
    ppdClose(ppd);
  }
  ::unlink(file);
}

}  // namespace

// Lists the PPD's sizes that also have a labelled PageSize choice; the rest are skipped, as there
// is no driver name to show. Points become millimetres: 288 x 432 points is 101.6 x 152.4 mm.
std::vector<PpdPageSize> ppd_page_sizes(const std::string& printer) {
  std::vector<PpdPageSize> sizes;
  with_ppd(printer, [&sizes](ppd_file_t& ppd) {
    ppd_option_t* option = ppdFindOption(&ppd, "PageSize");
    constexpr double MM_PER_POINT = 25.4 / 72.0;
    for (int i = 0; i < ppd.num_sizes; ++i) {
      const ppd_size_t& z = ppd.sizes[i];
      const ppd_choice_t* choice = option ? ppdFindChoice(option, z.name) : nullptr;
      if (!choice || !choice->text[0]) continue;
      // The four edges are positions measured from the lower left corner, so right and top are
      // compared with the full width and length. Half a point of slack absorbs rounding; a 9-point
      // margin on one side already makes this false.
      const bool whole = z.left <= 0.5f && z.bottom <= 0.5f && z.right >= z.width - 0.5f && z.top >= z.length - 0.5f;
      sizes.push_back({z.width * MM_PER_POINT, z.length * MM_PER_POINT, whole, choice->text});
    }
  });
  return sizes;
}

// When two choices reduce to the same keyword, such as "PhotoGlossy" and "Photo-Glossy", the later
// one in the PPD replaces the earlier. Choices without a label are left out.
std::map<std::string, std::string> ppd_media_type_names(const std::string& printer) {
  std::map<std::string, std::string> names;
  with_ppd(printer, [&names](ppd_file_t& ppd) {
    if (ppd_option_t* option = ppdFindOption(&ppd, "MediaType"))
      for (int i = 0; i < option->num_choices; ++i) {
        const ppd_choice_t& c = option->choices[i];
        if (c.text[0]) names[media_type_keyword(c.choice)] = c.text;
      }
  });
  return names;
}

}  // namespace tavelune::os

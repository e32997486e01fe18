#pragma once
#include <string>

// Rules for reprint jobs the admin server sends.
namespace tavelune::printer {

// Copies one reprint job may print at most.
inline constexpr int MAX_REPRINT_COPIES = 100;

// A name the server chose must be a plain file name inside output/: no
// folder separator, no NUL, not "." or "..". Dots elsewhere are fine
// ("....jpg" is a legal name).
bool plain_file_name(const std::string& name);

// The copies to print for a job asking `requested` (below 1 counts as 1),
// within MAX_REPRINT_COPIES and the paper stock when the server reports one
// (`stok_kertas` above 0). `note` tells the operator about a cut, to be added
// to the print message; empty when nothing was cut.
struct ReprintCopies {
  int copies;
  std::string note;
};
ReprintCopies reprint_copies(long long requested, long long stok_kertas);

}  // namespace tavelune::printer

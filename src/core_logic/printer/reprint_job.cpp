/*
 * Checks file names chosen by the server and cuts a reprint count to the smaller of the fixed
 * maximum and the reported paper stock.
 */
#include "core_logic/printer/reprint_job.hpp"

#include <algorithm>

namespace tavelune::printer {

bool plain_file_name(const std::string& name) {
  // The explicit length 3 keeps the NUL in the set; a plain literal would end before it.
  return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

ReprintCopies reprint_copies(long long requested, long long stok_kertas) {
  const long long wanted = std::max(1LL, requested);
  // Asking 150 with 30 in stock gives 30; a stock of 0 or 500 leaves the cap at 100.
  const bool by_stock = stok_kertas > 0 && stok_kertas < MAX_REPRINT_COPIES;
  const long long cap = by_stock ? stok_kertas : MAX_REPRINT_COPIES;
  if (wanted <= cap) return {static_cast<int>(wanted), ""};
  return {static_cast<int>(cap), " Dibatasi " + std::to_string(cap) + " dari " + std::to_string(wanted) +
                                     " lembar yang diminta (" +
                                     (by_stock ? "stok kertas " + std::to_string(stok_kertas) + " lembar"
                                               : "batas cetak ulang " + std::to_string(MAX_REPRINT_COPIES) + " lembar") +
                                     ")."};
}

}  // namespace tavelune::printer

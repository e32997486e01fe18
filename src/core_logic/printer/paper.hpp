#pragma once
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core_logic/record.hpp"

// Paper sizes, qualities and the paper options offered to the operator.
namespace tavelune::printer {

struct StudioSize {
  const char* name;
  double w_mm;
  double h_mm;
  const char* note;
};
inline constexpr std::array<StudioSize, 8> UKURAN_FOTO{{
    {"Strip 2x6 in", 50.8, 152.4, "Strip photobooth klasik"},
    {"2R", 63.5, 88.9, "2,5 x 3,5 in"},
    {"3R", 88.9, 127.0, "3,5 x 5 in"},
    {"4R", 101.6, 152.4, "4 x 6 in - paling umum"},
    {"5R", 127.0, 177.8, "5 x 7 in"},
    {"6R", 152.4, 203.2, "6 x 8 in"},
    {"8R", 203.2, 254.0, "8 x 10 in"},
    {"10R", 254.0, 304.8, "10 x 12 in"},
}};

struct Quality {
  const char* key;
  int dm_value;
  const char* description;
};
inline constexpr std::array<Quality, 4> KUALITAS{{
    {"draft", -1, "Draf - paling cepat, tinta hemat"},
    {"rendah", -2, "Rendah"},
    {"standar", -3, "Standar - seimbang"},
    {"tinggi", -4, "Tinggi - kualitas foto"},
}};
std::optional<int> KUALITAS_KODE(const std::string& key);

struct DriverPaper {
  long long code;
  std::string name;
  double w_mm;
  double h_mm;
};
struct MediaType {
  long long code;
  std::string name;      // as the driver shows it to people ("Photo Glossy")
  std::string keyword;   // the value a job asks for ("photographic-glossy"); empty: the name
};
struct PaperLimits {
  double min_w = 0, min_h = 0, max_w = 0, max_h = 0;
};

struct PaperOption {
  std::string kunci;
  std::string label;
  std::string ket;
  long long kode;
  double lebar_mm;
  double tinggi_mm;
  bool bisa;
  std::string alasan;
  std::string asal;   // "driver" or "kustom"
  Record to_record() const;
};

// Whether a size fits the printer: empty reason when it does.
std::string fit_reason(double w, double h, const PaperLimits& limits);

std::vector<PaperOption> paper_options(const std::vector<DriverPaper>& papers, const PaperLimits& limits);
std::optional<PaperOption> find_option(const std::vector<PaperOption>& options, const std::string& kunci);

}  // namespace tavelune::printer

#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core_logic/record.hpp"

// The editor's filter list and its grid arrangement, without drawing.
namespace tavelune::editor {

// One entry of the editor's filter list; `name` is its identity.
struct FilterItem {
  std::string name;
  std::string color;            // "#rrggbb", the disc shown without a sample
  std::optional<Record> spec;   // the server's filter record; none for a built-in filter
  std::string kategori;         // empty: no category
};

struct BuiltinFilter {
  const char* name;
  const char* color;
};
// Offered when the server gives no usable filter, in this order.
inline constexpr BuiltinFilter FILTERS[] = {{"None", "#d8dce3"}, {"Enhanced", "#cfd8e3"}, {"Sepia", "#d9c4a5"},
                                            {"B&W", "#b8bec8"},  {"Cool", "#bcd3e6"},     {"Warm", "#ead7b8"},
                                            {"Vivid", "#e3b7c6"}};
// The disc of a server filter whose preset is none of the built-ins.
inline constexpr const char* CUSTOM_COLOR = "#d9cbe6";

struct CategoryHeading {
  const char* key;
  const char* heading;
};
// Known categories in their fixed display order.
inline constexpr CategoryHeading KATEGORI_LABEL[] = {
    {"", "Dasar"}, {"beauty", "Cantik"}, {"bw", "Hitam putih"}, {"vintage", "Vintage"}, {"cinematic", "Sinematik"}};

inline constexpr int MAX_NAME = 14;

// The items made from the server's records (those with a non-empty `nama`),
// or the built-ins when none qualifies: never empty. Records of the wrong
// shape are skipped; fields of the wrong type take their defaults.
std::vector<FilterItem> items_from_records(const Record& records);

// What composition gets for the current filter: the record of the first item
// of that name that has one, else the name itself.
Record filter_arg(const std::vector<FilterItem>& items, const std::string& current);

// The index of the first item with that name, or none.
std::optional<int> index_of(const std::vector<FilterItem>& items, const std::string& name);

struct FilterGroup {
  std::string key;
  std::string heading;
  std::vector<int> indices;
};
// Known categories first in their order (those present), then the others in
// order of first occurrence, headed by their key.
std::vector<FilterGroup> group_filters(const std::vector<FilterItem>& items);

// One row of the grid: a heading, or up to `cols` filter indices.
struct GridRow {
  bool heading = false;
  std::string text;
  std::vector<int> indices;
};
// Headings only when there is more than one group.
std::vector<GridRow> grid_rows(const std::vector<FilterGroup>& groups, int cols);

inline constexpr double HEADING_ROW_H = 24;
inline constexpr double GUTTER = 30;
inline constexpr int CELL_W = 118;

struct GridMetrics {
  int cols = 3;
  double grid_w = 140;
  double cell_h = 104;
  bool scrolls = false;
  int max_offset = 0;
};
// Column count for a grid area `w` wide (a 30 px gutter kept on the right).
int grid_columns(double w);
// Cell height, scrolling and the largest offset for rows in a grid `h` high.
GridMetrics grid_metrics(const std::vector<GridRow>& rows, double w, double h);
// The row holding filter `index`, or none.
std::optional<int> row_of(const std::vector<GridRow>& rows, int index);

// A name longer than MAX_NAME characters as its first 13 and "…" (characters,
// not bytes).
std::string short_name(const std::string& name);

}  // namespace tavelune::editor

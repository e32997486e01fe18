/*
 * Turns the server's filter records into the editor's list and arranges that list as rows of a
 * grid, without drawing anything. Data runs from items_from_records through group_filters and
 * grid_rows to grid_metrics, which fits the rows to the space at hand. Groups and rows hold
 * positions in the item vector, so they only make sense together with the very list they were
 * built from.
 */
#include "ui_screens/editor/filter_items.hpp"

#include <QList>
#include <QString>
#include <algorithm>

#include "core_logic/diag.hpp"
#include "core_logic/image_processor/filters.hpp"
#include "core_logic/text_case.hpp"

namespace tavelune::editor {
namespace {

// A field as text: strings as they are, numbers written out; anything else empty.
std::string field_text(const Record& rec, const char* key) {
  const Record* v = find_key(rec, key);
  // A missing key, a null, a fraction such as 1.5 or a boolean gives the empty text, while a whole
  // number 7 becomes "7" and so can serve as a name.
  if (!v || v->is_null()) return "";
  if (v->is_string()) return v->get<std::string>();
  if (v->is_number_integer()) return std::to_string(v->get<long long>());
  return "";
}

std::string builtin_color(const std::string& name) {
  for (const auto& f : FILTERS)
    if (name == f.name) return f.color;
  return CUSTOM_COLOR;
}

// Searches the imaging core's list, whereas builtin_color searches the editor's own FILTERS by
// name. The comparison is exact, which is why the caller lowercases the preset first.
bool known_preset(const std::string& preset) {
  if (preset == "custom") return true;
  for (const auto& f : imaging::FILTERS)
    if (preset == f.preset) return true;
  return false;
}

}  // namespace

std::vector<FilterItem> items_from_records(const Record& records) {
  std::vector<FilterItem> out;
  if (records.is_array()) {
    for (const Record& r : records) {
      if (!r.is_object()) continue;
      const std::string name = field_text(r, "nama");
      if (name.empty()) continue;
      std::string preset = ascii_lower(field_text(r, "preset"));
      if (preset.empty()) preset = "custom";
      // The imaging core turns an unknown preset into no filter; the operator
      // learns why the look does nothing.
      if (!known_preset(preset)) diag_once("editor", "preset filter tidak dikenal (" + preset + "): " + name + " tanpa filter");
      const std::string color =
          preset != "custom" && known_preset(preset) ? builtin_color(imaging::PRESET_TO_NAME(preset)) : CUSTOM_COLOR;
      out.push_back({name, color, r, field_text(r, "kategori")});
    }
  }
  // Also reached when `records` is no array at all. Built-ins carry no record, so filter_arg
  // answers with their bare name.
  if (out.empty())
    for (const auto& f : FILTERS) out.push_back({f.name, f.color, std::nullopt, ""});
  return out;
}

// Unlike index_of, this passes over a same-named item that has no record and keeps looking.
Record filter_arg(const std::vector<FilterItem>& items, const std::string& current) {
  for (const auto& it : items)
    if (it.name == current && it.spec) return *it.spec;
  return Record(current);
}

std::optional<int> index_of(const std::vector<FilterItem>& items, const std::string& name) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].name == name) return static_cast<int>(i);
  return std::nullopt;
}

std::vector<FilterGroup> group_filters(const std::vector<FilterItem>& items) {
  std::vector<FilterGroup> groups;
  for (const auto& known : KATEGORI_LABEL) {
    FilterGroup g{known.key, known.heading, {}};
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].kategori == known.key) g.indices.push_back(static_cast<int>(i));
    if (!g.indices.empty()) groups.push_back(std::move(g));
  }
  // Items matched by a known category are skipped in this second pass, so each item lands in
  // exactly one group.
  std::vector<FilterGroup> others;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string& k = items[i].kategori;
    if (std::any_of(std::begin(KATEGORI_LABEL), std::end(KATEGORI_LABEL), [&](const auto& c) { return k == c.key; }))
      continue;
    auto it = std::find_if(others.begin(), others.end(), [&](const FilterGroup& g) { return g.key == k; });
    if (it == others.end()) others.push_back({k, k, {static_cast<int>(i)}});
    else it->indices.push_back(static_cast<int>(i));
  }
  groups.insert(groups.end(), others.begin(), others.end());
  return groups;
}

std::vector<GridRow> grid_rows(const std::vector<FilterGroup>& groups, int cols) {
  // A column count of 0 would make the step below 0 and the loop endless. With 3 columns, a group
  // of 7 gives rows of 3, 3 and 1, and the next group starts a new row.
  cols = std::max(1, cols);
  std::vector<GridRow> rows;
  const bool headings = groups.size() > 1;
  for (const auto& g : groups) {
    if (headings) rows.push_back({true, g.heading, {}});
    for (std::size_t i = 0; i < g.indices.size(); i += static_cast<std::size_t>(cols)) {
      GridRow r;
      const auto end = std::min(g.indices.size(), i + static_cast<std::size_t>(cols));
      r.indices.assign(g.indices.begin() + static_cast<long>(i), g.indices.begin() + static_cast<long>(end));
      rows.push_back(std::move(r));
    }
  }
  return rows;
}

int grid_columns(double w) {
  const double grid_w = std::max(140.0, w - GUTTER);
  // A width of 620 gives 590 / 118 = 5 columns; a width of 300 gives 2, which is raised to 3.
  return std::clamp(static_cast<int>(grid_w / CELL_W), 3, 8);
}

namespace {

double rows_height(const std::vector<GridRow>& rows, std::size_t from, double cell_h) {
  double total = 0;
  for (std::size_t i = from; i < rows.size(); ++i) total += rows[i].heading ? HEADING_ROW_H : cell_h;
  return total;
}

}  // namespace

GridMetrics grid_metrics(const std::vector<GridRow>& rows, double w, double h) {
  GridMetrics m;
  m.grid_w = std::max(140.0, w - GUTTER);
  m.cols = grid_columns(w);
  // The tallest cell that fits wins: three rows without headings in 300 px need 312 at 104 but
  // exactly 300 at 100.
  for (double ch : {104, 100, 96, 92, 88, 84, 80, 76})
    if (rows_height(rows, 0, ch) <= h) {
      m.cell_h = ch;
      return m;
    }
  m.cell_h = 84;
  m.scrolls = true;
  // The largest offset is the first row from which everything to the end fits. Six plain rows in
  // 300 px give 3, since three rows of 84 take 252. If not even the last row fits, it can still be
  // scrolled to the top.
  m.max_offset = rows.empty() ? 0 : static_cast<int>(rows.size()) - 1;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows_height(rows, i, m.cell_h) <= h) {
      m.max_offset = static_cast<int>(i);
      break;
    }
  return m;
}

std::optional<int> row_of(const std::vector<GridRow>& rows, int index) {
  for (std::size_t r = 0; r < rows.size(); ++r)
    if (std::find(rows[r].indices.begin(), rows[r].indices.end(), index) != rows[r].indices.end())
      return static_cast<int>(r);
  return std::nullopt;
}

std::string short_name(const std::string& name) {
  const QString s = QString::fromStdString(name);
  const auto chars = s.toUcs4();
  // Counted in code points, so a character outside the 16-bit range counts once. 14 characters
  // stay whole; 15 become 13 and the ellipsis, again 14.
  if (chars.size() <= MAX_NAME) return name;
  return QString::fromUcs4(chars.constData(), 13).toStdString() + "\u2026";
}

}  // namespace tavelune::editor

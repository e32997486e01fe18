/*
 * Turns the session record into the texts and sheet numbers shown on the print screen. Each
 * function reads the record afresh and keeps no state, so the values follow the session at each
 * call.
 */
#include "ui_screens/print/print_view.hpp"

#include <QString>
#include <algorithm>

#include "core_logic/session/session_keys.hpp"
#include "core_logic/session/session_record.hpp"

namespace tavelune::print {
SheetCounts sheet_counts(const Record& session) {
  SheetCounts c;
  c.paid = static_cast<int>(tavelune::session::quantity(session));
  // Clamped while still a long long, so a huge stored count cannot wrap when narrowed. With 2 paid
  // and 5 recorded, printed becomes 2 and left() is 0, not -3.
  c.printed = static_cast<int>(std::clamp<long long>(tavelune::session::printed(session), 0, c.paid));
  return c;
}

std::string sub_text(const SheetCounts& c) { return "dari " + std::to_string(c.paid) + " lembar dibayar"; }

std::string summary(const Record& session, int photos) {
  if (!session.is_object()) return "Contoh tampilan \u00B7 belum ada sesi foto";
  std::string layout = text_or(session, session_key::LAYOUT, "");
  if (layout.empty()) layout = "Sesi foto";
  // The plain picture is "None" inside; the customer reads it in words.
  const std::string filter = text_or(session, session_key::FILTER, "");
  const std::string filter_part = filter.empty() || filter == "None" ? "tanpa filter" : "filter " + filter;
  std::string out = layout + "  \u00B7  " + std::to_string(photos) + " foto  \u00B7  " + filter_part;
  if (const Record* q = find_key(session, session_key::QUEUE_NUMBER); q && !q->is_null()) {
    std::string n;
    // The queue number may be stored as text or as an integer; a value of another kind leaves n
    // empty and adds nothing to the line.
    if (auto t = as_text(*q)) n = *t;
    else if (auto i = as_int(*q)) n = std::to_string(*i);
    if (!n.empty()) out += "  \u00B7  antrean " + n;
  }
  return out;
}

PaymentLine payment_line(const Record& session) {
  if (session.is_object() && bool_or(session, session_key::PAID, false)) {
    std::string method = text_or(session, session_key::PAYMENT_METHOD, "");
    // Keeps the brackets from being empty when no method is recorded.
    if (method.empty()) method = "-";
    return {"\u25CF  Sudah dibayar (" + QString::fromStdString(method).toUpper().toStdString() + ")", true};
  }
  return {"\u25CF  Belum dibayar", false};
}

}  // namespace tavelune::print

#pragma once
#include <string>

#include "core_logic/printer/print_job.hpp"

// Why a printer did not print, in words for the customer and for the
// operator. The customer gets a short plain sentence, never a driver's or
// the spooler's words; the operator (the admin's print monitor) gets those too.
namespace tavelune::printer {

inline constexpr const char* NO_ANSWER = "Printer tidak menjawab";
// A printer error the customer words below do not name.
inline constexpr const char* UNNAMED_ERROR = "Printer bermasalah";

// "Kertas habis", "Kertas macet", "Tinta atau pita habis", "Penutup printer
// terbuka", "Printer tidak tersambung", "Printer dijeda", or `fallback`,
// from state reasons as the spooler names them (blank-joined).
std::string trouble_of(const std::string& reasons, bool paused, const std::string& fallback);

// The printer error among `reasons` (blank-joined): its trouble_of words, or
// UNNAMED_ERROR for any other "-error" reason (toner-empty-error, other-error);
// empty when none is an error. Bare reasons ("paused") and warnings are none.
std::string error_trouble(const std::string& reasons);

// "Kertas habis (media-empty-error; Media empty)": the trouble and the
// spooler's own words, for the operator.
std::string operator_words(const std::string& trouble, const std::string& reasons, const std::string& message);

// Why a printer that exists cannot take a job now; empty when it can.
std::string not_ready_trouble(const PrinterStatus& status);

}  // namespace tavelune::printer

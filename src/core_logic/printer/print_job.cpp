/*
 * Counts completed, canceled and aborted as ends; stopped and unknown jobs stay open.
 */
#include "core_logic/printer/print_job.hpp"

namespace tavelune::printer {

bool is_final(JobState s) { return s == JobState::completed || s == JobState::canceled || s == JobState::aborted; }

}  // namespace tavelune::printer

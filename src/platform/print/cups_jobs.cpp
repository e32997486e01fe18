/*
 * Asks the CUPS scheduler about queues and jobs, resumes queues and cancels jobs through IPP
 * requests built by hand. Each public function fills a request, sends it through ask() and copies
 * what it needs into plain values before the reply is freed. A scheduler that gives no answer ends
 * in an exception everywhere, while an IPP error status is handled by each function in its own
 * way, as a result or as an exception. For a job that has not ended, the job query also asks for
 * the state of its queue.
 */
#include "print/cups_jobs.hpp"

#include <cups/cups.h>

#include <memory>
#include <stdexcept>

namespace tavelune::os {
namespace {

using printer::JobState;

// Owns one IPP reply and deletes it on scope exit. Copying is disabled because two owners would
// delete the same message twice. Attributes found in the reply point into it and must not outlive
// it.
struct Reply {
  explicit Reply(ipp_t* r) : ipp(r) {}
  ~Reply() { ippDelete(ipp); }
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  ipp_t* ipp;
};

// Sends `request` to the scheduler; throws when it does not answer at all.
std::unique_ptr<Reply> ask(ipp_t* request) {
  // cupsDoRequest frees the request whether or not it succeeds, so it must not be used or deleted
  // afterwards.
  ipp_t* reply = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  if (!reply) throw std::runtime_error(std::string("scheduler tidak menjawab: ") + cupsLastErrorString());
  return std::make_unique<Reply>(reply);
}

// Joins the attribute's keywords with spaces and leaves out "none", the IPP word for no reason:
// "media-empty" and "door-open" become "media-empty door-open". A null attribute gives an empty
// string.
std::string words(ipp_attribute_t* a) {
  std::string out;
  for (int i = 0; a && i < ippGetCount(a); ++i) {
    const char* s = ippGetString(a, i, nullptr);
    if (!s || std::string(s) == "none") continue;
    out += (out.empty() ? "" : " ") + std::string(s);
  }
  return out;
}

// Takes the first value only. A null attribute or a value without text gives an empty string, so
// callers can pass a lookup result unchecked.
std::string text(ipp_attribute_t* a) {
  const char* s = a ? ippGetString(a, 0, nullptr) : nullptr;
  return s ? s : "";
}

std::string printer_uri(const std::string& printer) { return "ipp://localhost/printers/" + printer; }
std::string job_uri(int id) { return "ipp://localhost/jobs/" + std::to_string(id); }

JobState state_of(int ipp_state) {
  switch (ipp_state) {
    case IPP_JSTATE_PENDING: return JobState::pending;
    case IPP_JSTATE_HELD: return JobState::held;
    case IPP_JSTATE_PROCESSING: return JobState::processing;
    case IPP_JSTATE_STOPPED: return JobState::stopped;
    case IPP_JSTATE_CANCELED: return JobState::canceled;
    case IPP_JSTATE_ABORTED: return JobState::aborted;
    case IPP_JSTATE_COMPLETED: return JobState::completed;
    // A number outside the IPP job states is reported as unknown, not guessed.
    default: return JobState::unknown;
  }
}

}  // namespace

printer::PrinterStatus cups_printer_status(const std::string& printer) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printer_uri(printer).c_str());
  static const char* const wanted[] = {"printer-state", "printer-state-reasons", "printer-state-message",
                                       "printer-is-accepting-jobs"};
  // The count must match the number of entries in wanted, because the library reads that many
  // pointers.
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 4, nullptr, wanted);
  auto reply = ask(request);
  printer::PrinterStatus s;
  // IPP success codes run up to IPP_STATUS_OK_EVENTS_COMPLETE; anything above it returns before
  // found is set.
  if (ippGetStatusCode(reply->ipp) > IPP_STATUS_OK_EVENTS_COMPLETE) return s;   // no such queue
  s.found = true;
  // An attribute missing from the reply leaves its field at the default.
  if (auto* a = ippFindAttribute(reply->ipp, "printer-state", IPP_TAG_ENUM)) s.stopped = ippGetInteger(a, 0) == IPP_PSTATE_STOPPED;
  if (auto* a = ippFindAttribute(reply->ipp, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN)) s.accepting = ippGetBoolean(a, 0);
  s.reasons = words(ippFindAttribute(reply->ipp, "printer-state-reasons", IPP_TAG_KEYWORD));
  s.message = text(ippFindAttribute(reply->ipp, "printer-state-message", IPP_TAG_TEXT));
  return s;
}

printer::PrinterLook cups_printer_look(const std::string& printer) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printer_uri(printer).c_str());
  static const char* const wanted[] = {"printer-state", "printer-state-reasons", "printer-state-message",
                                       "printer-is-accepting-jobs", "marker-names", "marker-levels", "marker-types",
                                       "queued-job-count"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 8, nullptr, wanted);
  auto reply = ask(request);
  printer::PrinterLook look;
  look.name = printer;
  if (ippGetStatusCode(reply->ipp) > IPP_STATUS_OK_EVENTS_COMPLETE) {
    // Unlike cups_printer_status, this keeps the scheduler's own words about the failure.
    look.error = "antrean " + printer + " tidak ada (" + cupsLastErrorString() + ")";
    return look;
  }
  look.found = true;
  if (auto* a = ippFindAttribute(reply->ipp, "printer-state", IPP_TAG_ENUM)) {
    const int st = ippGetInteger(a, 0);
    // Only stopped and processing are tested for; any other number reads as idle.
    look.state = st == IPP_PSTATE_STOPPED ? "stopped" : st == IPP_PSTATE_PROCESSING ? "processing" : "idle";
  }
  if (auto* a = ippFindAttribute(reply->ipp, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN)) look.accepting = ippGetBoolean(a, 0);
  if (auto* a = ippFindAttribute(reply->ipp, "printer-state-reasons", IPP_TAG_KEYWORD))
    for (int i = 0; i < ippGetCount(a); ++i)
      if (const char* r = ippGetString(a, i, nullptr); r && std::string(r) != "none") look.reasons.emplace_back(r);
  look.message = text(ippFindAttribute(reply->ipp, "printer-state-message", IPP_TAG_TEXT));
  if (auto* a = ippFindAttribute(reply->ipp, "queued-job-count", IPP_TAG_INTEGER)) look.jobs_waiting = ippGetInteger(a, 0);
  // IPP_TAG_ZERO accepts the names under any value type.
  ipp_attribute_t* names = ippFindAttribute(reply->ipp, "marker-names", IPP_TAG_ZERO);
  ipp_attribute_t* levels = ippFindAttribute(reply->ipp, "marker-levels", IPP_TAG_INTEGER);
  ipp_attribute_t* types = ippFindAttribute(reply->ipp, "marker-types", IPP_TAG_KEYWORD);
  // The three marker attributes are parallel lists: entry i of each describes the same marker. The
  // names set the length, and where types or levels are shorter the field keeps its default.
  // Without names there are no markers.
  for (int i = 0; names && i < ippGetCount(names); ++i) {
    printer::MarkerLevel m;
    const char* n = ippGetString(names, i, nullptr);
    m.name = n ? n : "";
    if (types && i < ippGetCount(types)) m.type = ippGetString(types, i, nullptr) ? ippGetString(types, i, nullptr) : "";
    if (levels && i < ippGetCount(levels)) m.level = ippGetInteger(levels, i);
    look.markers.push_back(std::move(m));
  }
  return look;
}

// True is the only value returned: a refusal throws with the scheduler's error text.
bool cups_resume_printer(const std::string& printer) {
  ipp_t* request = ippNewRequest(IPP_OP_RESUME_PRINTER);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printer_uri(printer).c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  auto reply = ask(request);
  if (ippGetStatusCode(reply->ipp) > IPP_STATUS_OK_EVENTS_COMPLETE) throw std::runtime_error(cupsLastErrorString());
  return true;
}

printer::JobStatus cups_job_status(int job_id) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, job_uri(job_id).c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  static const char* const wanted[] = {"job-state", "job-state-reasons", "job-printer-state-message", "job-printer-uri"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 4, nullptr, wanted);
  auto reply = ask(request);
  printer::JobStatus s;
  const ipp_status_t status = ippGetStatusCode(reply->ipp);
  // Not found is an answer and not a failure: the state keeps its default and the reason word
  // tells the caller what happened.
  if (status == IPP_STATUS_ERROR_NOT_FOUND) {
    s.reasons = "job-not-found";
    return s;
  }
  // Busy, refused or broken: nothing is known of the job, so it is left open.
  if (status > IPP_STATUS_OK_EVENTS_COMPLETE) throw std::runtime_error(cupsLastErrorString());
  if (auto* a = ippFindAttribute(reply->ipp, "job-state", IPP_TAG_ENUM)) s.state = state_of(ippGetInteger(a, 0));
  s.reasons = words(ippFindAttribute(reply->ipp, "job-state-reasons", IPP_TAG_KEYWORD));
  s.message = text(ippFindAttribute(reply->ipp, "job-printer-state-message", IPP_TAG_TEXT));
  if (s.state == JobState::pending || s.state == JobState::held || s.state == JobState::processing) {
    // A job waiting in a stopped queue says little itself: the queue tells why.
    const std::string uri = text(ippFindAttribute(reply->ipp, "job-printer-uri", IPP_TAG_URI));
    if (const auto slash = uri.rfind('/'); slash != std::string::npos) {
      // This second request can throw as well, and the job state read so far is then lost to the
      // caller.
      const printer::PrinterStatus p = cups_printer_status(uri.substr(slash + 1));
      s.queue_stopped = p.found && p.stopped;
      if (s.queue_stopped) {
        // The job's own reasons stay first and the queue's are appended, while a message from the
        // queue replaces the job's.
        if (!p.reasons.empty()) s.reasons += (s.reasons.empty() ? "" : " ") + p.reasons;
        if (!p.message.empty()) s.message = p.message;
      }
    }
  }
  return s;
}

bool cups_cancel_job(int job_id) {
  ipp_t* request = ippNewRequest(IPP_OP_CANCEL_JOB);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, job_uri(job_id).c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  auto reply = ask(request);
  // A refusal gives false here, not an exception, for instance when the job has already finished.
  return ippGetStatusCode(reply->ipp) <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

// Returns the highest id among the queue's jobs with exactly this name, finished ones included, or
// 0 when there is none. Two jobs 12 and 15 of the same name give 15.
int cups_find_job(const std::string& printer, const std::string& job_name) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printer_uri(printer).c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  // Job names are shown to their owner only: ask as the kiosk's user.
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
  static const char* const wanted[] = {"job-id", "job-name"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
  auto reply = ask(request);
  // An error must not read as "no such job": the sheet would be printed again.
  if (ippGetStatusCode(reply->ipp) > IPP_STATUS_OK_EVENTS_COMPLETE) throw std::runtime_error(cupsLastErrorString());
  // The scheduler lists a job's attributes in its own order (the name may
  // come before the id): a job is judged once all of it has been read.
  int found = 0, id = 0;
  bool named = false;
  // Judges the job just read, then clears both fields so that a job without a name cannot inherit
  // the match before it. With ids 7 (match), 9 (other name) and 8 (match), found goes 7, 7, 8.
  auto job_read = [&] {
    if (named && id > found) found = id;
    id = 0;
    named = false;
  };
  for (ipp_attribute_t* a = ippFirstAttribute(reply->ipp); a; a = ippNextAttribute(reply->ipp)) {
    if (!ippGetName(a)) {   // the mark between two jobs
      job_read();
      continue;
    }
    // The reply's operation attributes, such as its charset, belong to no job.
    if (ippGetGroupTag(a) != IPP_TAG_JOB) continue;
    const std::string name = ippGetName(a);
    if (name == "job-id") id = ippGetInteger(a, 0);
    else if (name == "job-name") named = text(a) == job_name;
  }
  // No separator follows the last job, so it is judged here.
  job_read();
  return found;
}

}  // namespace tavelune::os

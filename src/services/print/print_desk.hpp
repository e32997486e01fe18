#pragma once
#include <QObject>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core_logic/printer/paid_print.hpp"
#include "core_logic/printer/print_journal.hpp"
#include "core_logic/printer/printer_handler.hpp"
#include "core_logic/record.hpp"
#include "services/ports/config_store.hpp"
#include "services/ports/print_jobs.hpp"
#include "services/print/printer_gate.hpp"
#include "services/print/template_downloads.hpp"

namespace tavelune {

class PaperStock;
class ServerLink;
class SessionAccess;

// Everything between a finished session and the sheets in the customer's
// hand: finalisation of the photos, the template cache, the session's prints,
// the reprints the admin asks for, and the print journal with its reports.
// Runs on the GUI thread; slow work goes to workers.
class PrintDesk : public QObject, public PrintJobs {
  Q_OBJECT
 public:
  struct Links {
    ServerLink& server;
    SessionAccess& session;
    PaperStock& paper;
    const ConfigStore& config;   // the kiosk's configuration: printer and paper choices
    // The merchant's name, else the device's name (either may be empty).
    std::function<std::string()> shop_name;
  };
  struct Options {
    // How long one sheet may take at the printer before it is given up.
    int print_follow_ms = 180000;
  };
  using Result = std::function<void(bool, const std::string&)>;

  PrintDesk(Links links, Options options, QObject* parent = nullptr);

  // The print options the configuration asks for.
  printer::PrintRequest opsi_cetak() const;
  // The name printed on the strip: merchant, device name or "TAVELUNE", in
  // upper case, at most 24 characters.
  std::string strip_caption() const;

  // The printer watched every few seconds: whether sessions may be sold.
  PrinterGate& printer_gate() { return *gate_; }
  const PrinterGate& printer_gate() const { return *gate_; }

  TemplateDownloads& templates() { return templates_; }
  const TemplateDownloads& templates() const { return templates_; }

  // Composes the session's strip on a worker, saves it and uploads it.
  void finalize_photos(std::function<void(const std::string&)> on_progress, Result on_done);
  // Prints up to `copies` of the sheets the session paid for and has not had;
  // refused while the printer cannot print.
  void request_print(int copies, Result on_result);
  // Why the session's sheets cannot be printed now: the printer cannot print,
  // or a sheet of the session waits at the printer (it prints by itself and
  // is counted then); nullopt when a press may print.
  std::optional<std::string> sheets_held() const;
  // A reprint the server lists; `listed_by`: the number of the heartbeat whose
  // reply listed it (0: unknown, as old as any report).
  void handle_pending_print(const Record& job, unsigned long listed_by = 0) override;
  bool reprint_running(long long log_id) const { return prints_in_progress_.count(log_id) > 0; }
  bool no_reprint_running() const { return prints_in_progress_.empty(); }
  // Whether the server has taken the result of the reprint of `log_id`.
  bool reprint_reported(long long log_id) const { return prints_reported_.count(log_id) > 0; }

  // Every sheet handed to the printer, kept on disk (cache/print_journal.json).
  printer::PrintJournal& print_journal();
  // The strips of a session the journal saw come out.
  int strips_printed(const std::string& code) const;
  // What a crash left at the printer: followed to its end, counted, reported.
  void settle_prints_at_start();
  // Sends the print reports the journal holds as due, each once at a time.
  void send_due_print_reports() override;
  // The prints left open (a crash, a spooler that did not answer) followed on
  // a worker, one settle at a time and never beside a print at work (which
  // settles its own); their counts go to the session, their reports out.
  void settle_and_report() override;
  bool settling() const { return settling_; }

 private:
  void start_reprint(long long log_id, const Record& job);
  // A session's printed count: what the journal saw come out, never less
  // than the record already says.
  void take_printed_count(const std::string& code, int printed_total);
  // Shared with the workers that print, which may outlive the desk.
  // Opened on first use, by a reader as well.
  std::shared_ptr<printer::PrintJournal> journal_handle() const;

  Links links_;
  Options options_;
  TemplateDownloads templates_;
  PrinterGate* gate_;
  mutable std::shared_ptr<printer::PrintJournal> print_journal_;
  std::set<long long> prints_in_progress_;
  // Reprints whose result the server has taken → heartbeats sent by then. A
  // heartbeat sent later that still lists one asks for it again.
  std::map<long long, unsigned long> prints_reported_;
  // Journal batches whose report is on its way.
  std::set<long long> reports_in_flight_;
  // Reports asked for by a heartbeat while an earlier try was on its way: a
  // try that fails is followed by one more.
  std::set<long long> report_again_;
  // One session print at a time: the session serial of the print in flight.
  std::optional<unsigned long> printing_for_;
  bool settling_ = false;
  // What the next settle reports as the reason its prints were open: the
  // first one after start settles what the last run left.
  const char* open_because_ = printer::AFTER_RESTART;
  // Prints a settle left open last time, so that a spooler that stays silent
  // is logged once, not at every heartbeat.
  std::size_t left_open_ = 0;
};

}  // namespace tavelune

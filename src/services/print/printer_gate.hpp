#pragma once
#include <QObject>
#include <functional>
#include <memory>
#include <vector>

#include "core_logic/printer/printer_watch.hpp"
#include "core_logic/record.hpp"
#include "services/ports/config_store.hpp"
#include "services/ports/printer_state.hpp"

class QTimer;

namespace tavelune {

// Looks at the configured printer every few seconds on a worker (never on the
// GUI thread) and keeps the last readiness for the rest of the kiosk; the
// watch behind it resumes a queue stopped by a printer error.
class PrinterGate : public QObject, public PrinterState {
  Q_OBJECT
 public:
  explicit PrinterGate(const ConfigStore& config, QObject* parent = nullptr,
                       std::shared_ptr<printer::PrinterWatch> watch = std::make_shared<printer::PrinterWatch>());

  // Looks now and then every `every_ms` (0: never by itself); a queue stopped
  // by a printer error is resumed every `resume_ms`.
  void start(int every_ms, int resume_ms = 30000);
  // One look on a worker, unless one runs (then another follows it); nothing
  // before start.
  void look_now();
  // Runs `then` once a look that begins after this call came back (at once
  // when the gate does not watch).
  void after_next_look(std::function<void()> then);
  // Takes a readiness as if a look had brought it (tests, stand-ins).
  void apply(const printer::PrinterReadiness& readiness);

  const printer::PrinterReadiness& readiness() const override { return readiness_; }
  bool printer_required() const override;
  void resume_now() override;
  void on_change(std::function<void()> listener) override { listeners_.push_back(std::move(listener)); }

 private:
  void looked();

  const ConfigStore& config_;
  std::shared_ptr<printer::PrinterWatch> watch_;
  printer::PrinterReadiness readiness_;
  QTimer* timer_ = nullptr;
  bool watching_ = false;
  bool looking_ = false;
  bool look_again_ = false;
  std::vector<std::function<void()>> listeners_;
  std::vector<std::function<void()>> after_look_;   // for the next look that begins
  std::vector<std::function<void()>> after_this_;   // for the look under way
};

}  // namespace tavelune

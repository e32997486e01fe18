/*
 * Polls the printer by timer, keeps the latest readiness and tells listeners when it differs from
 * the one before. Looks do not overlap: a request made during one sets a flag, and another look
 * follows. Callbacks that wait for a look sit in one list until it begins and in a second while it
 * runs, so an answer already under way does not serve a later request. Until start has been called
 * with a positive interval, looks are skipped and waiting callbacks run at once.
 */
#include "services/print/printer_gate.hpp"

#include <QTimer>

#include "kiosk_base/run_async.hpp"

namespace tavelune {

PrinterGate::PrinterGate(const ConfigStore& config, QObject* parent, std::shared_ptr<printer::PrinterWatch> watch)
    : QObject(parent), config_(config), watch_(std::move(watch)) {
  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, &PrinterGate::look_now);
}

void PrinterGate::start(int every_ms, int resume_ms) {
  // With no interval watching_ stays false, so look_now does nothing either, even when called
  // directly.
  if (every_ms <= 0) return;
  watch_->set_resume_every(std::chrono::milliseconds(resume_ms));
  watching_ = true;
  timer_->start(every_ms);
  look_now();
}

bool PrinterGate::printer_required() const { return bool_or(config_.config(), "printer_required", true); }

void PrinterGate::look_now() {
  if (!watching_) return;
  if (looking_) {
    look_again_ = true;
    return;
  }
  looking_ = true;
  // Whoever asked before this point is served by this look; later callers land in the emptied list
  // and wait for the next.
  after_this_ = std::move(after_look_);
  after_look_.clear();
  const std::string name = text_or(config_.config(), "printer_name", "");
  run_async(this, [watch = watch_, name] { return watch->look(name); },
            std::function<void(printer::PrinterReadiness)>([this](printer::PrinterReadiness r) {
              looking_ = false;
              // The readiness is taken over before the waiting callbacks run, so they read the new
              // state.
              apply(r);
              looked();
              if (look_again_) {
                look_again_ = false;
                look_now();
              }
            }),
            std::function<void(const ApiError&, bool)>([this](const ApiError&, bool) {
              looking_ = false;
              look_again_ = false;
              // No look to wait for: nobody is kept waiting either.
              for (auto& then : after_look_) after_this_.push_back(std::move(then));
              after_look_.clear();
              looked();
            }));
}

void PrinterGate::looked() {
  // Moved to a local first: a callback may ask for another look, which assigns after_this_ while
  // this loop is still running.
  auto waiting = std::move(after_this_);
  after_this_.clear();
  for (auto& then : waiting) then();
}

void PrinterGate::after_next_look(std::function<void()> then) {
  if (!watching_) return then();
  after_look_.push_back(std::move(then));
  // The look under way began before this call, so its answer does not count and another must
  // follow.
  if (looking_) look_again_ = true;
  else look_now();
}

void PrinterGate::apply(const printer::PrinterReadiness& r) {
  const bool changed = r.known != readiness_.known || r.ready != readiness_.ready || r.customer != readiness_.customer ||
                       r.operator_text != readiness_.operator_text;
  readiness_ = r;
  if (!changed) return;
  for (const auto& listener : listeners_) listener();
}

void PrinterGate::resume_now() {
  watch_->resume_now();
  look_now();
}

}  // namespace tavelune

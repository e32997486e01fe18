#include <gtest/gtest.h>

#include "core_logic/printer/printer_readiness.hpp"
#include "core_logic/record.hpp"

namespace tavelune::printer {
namespace {

PrinterLook look(const std::string& state, std::vector<std::string> reasons, bool accepting = true) {
  PrinterLook l;
  l.name = "Tav_rig";
  l.found = true;
  l.state = state;
  l.accepting = accepting;
  l.reasons = std::move(reasons);
  return l;
}

// Every reason a photo printer gives, with its severity: what the customer
// reads, whether a session may be sold, and whether the watch may resume.
TEST(PrinterReadiness, EachReasonMapsToItsTextAndReadiness) {
  const struct {
    PrinterLook look;
    const char* customer;
    bool ready;
    bool resumable;
  } rows[] = {
      {look("idle", {}), "Printer siap", true, false},
      {look("processing", {}), "Printer siap", true, false},
      {look("stopped", {"media-empty-error", "paused"}), "Kertas habis", false, true},
      {look("stopped", {"media-needed-error"}), "Kertas habis", false, true},
      {look("stopped", {"media-jam-error"}), "Kertas macet", false, true},
      {look("stopped", {"marker-supply-empty-error"}), "Tinta atau pita habis", false, true},
      {look("stopped", {"door-open-error"}), "Penutup printer terbuka", false, true},
      {look("stopped", {"cover-open"}), "Penutup printer terbuka", false, true},   // bare: an error
      {look("stopped", {"offline-error"}), "Printer tidak tersambung", false, true},
      {look("idle", {"connecting-to-device"}), "Printer tidak tersambung", false, false},
      {look("stopped", {"paused"}), "Printer dijeda", false, false},   // by hand: left to the operator
      {look("idle", {}, false), "Printer dijeda", false, false},       // refuses jobs
      // Warnings are reported and never block; reports are ignored.
      {look("idle", {"media-low-warning"}), "Printer siap", true, false},
      {look("idle", {"marker-supply-low-warning"}), "Printer siap", true, false},
      {look("idle", {"media-empty-report"}), "Printer siap", true, false},
      // Except this report: CUPS's network backends say it of a printer they cannot reach.
      {look("idle", {"offline-report"}), "Printer tidak tersambung", false, false},
      // An error the scheduler kept after the queue was resumed still blocks:
      // nothing has shown that the paper is back.
      {look("idle", {"media-empty-error"}), "Kertas habis", false, false},
      // Errors without words of their own block all the same.
      {look("stopped", {"marker-waste-full-error", "paused"}), "Printer bermasalah", false, true},
      {look("idle", {"toner-empty-error"}), "Printer bermasalah", false, false},
      {look("stopped", {"other-error"}), "Printer bermasalah", false, true},
      {look("idle", {"com.vendor.head-overheat-error"}), "Printer bermasalah", false, false},
      // Unknown warnings and reports, and bare words the scheduler adds, do not.
      {look("idle", {"com.vendor.belt-worn-warning", "cups-insecure-filter-report"}), "Printer siap", true, false},
      {look("processing", {"cups-waiting-for-job-completed"}), "Printer siap", true, false},
  };
  for (const auto& row : rows) {
    std::string reasons;
    for (const auto& r : row.look.reasons) reasons += r + " ";
    SCOPED_TRACE(row.look.state + " " + reasons + (row.look.accepting ? "" : "refusing"));
    const PrinterReadiness r = readiness_of(row.look);
    EXPECT_TRUE(r.known);
    EXPECT_EQ(r.customer, row.customer);
    EXPECT_EQ(r.ready, row.ready);
    EXPECT_EQ(r.stopped_by_error, row.resumable);
  }
}

// A queue paused by hand stays the operator's, even with trouble at the
// printer: the watch never resumes it by itself.
TEST(PrinterReadiness, AQueuePausedByHandIsNeverResumedForItsTrouble) {
  PrinterLook l = look("stopped", {"paused", "media-empty-error"});
  l.paused_by_hand = true;
  const PrinterReadiness r = readiness_of(l);
  EXPECT_EQ(r.customer, "Kertas habis");
  EXPECT_FALSE(r.ready);
  EXPECT_FALSE(r.stopped_by_error);
  EXPECT_NE(readiness_of(look("stopped", {"other-error"})).operator_text.find("other-error"), std::string::npos);
}

TEST(PrinterReadiness, OperatorTextCarriesTheSpoolersWordsWarningsSuppliesAndWaitingJobs) {
  PrinterLook l = look("stopped", {"media-empty-error", "media-low-warning"});
  l.message = "Media empty";
  l.jobs_waiting = 2;
  l.markers = {{"Ribbon", "ribbon-wax", 35}, {"Cleaner", "other", -1}};
  const PrinterReadiness r = readiness_of(l);
  EXPECT_EQ(r.operator_text,
            "Kertas habis (stopped; media-empty-error media-low-warning; Media empty; 2 cetakan menunggu; Ribbon 35%)");
  EXPECT_EQ(r.warnings, std::vector<std::string>{"media-low-warning"});
}

TEST(PrinterReadiness, AMissingQueueOrSilentSpoolerIsNotConnected) {
  PrinterLook gone;
  gone.name = "Tav_gone";
  EXPECT_EQ(readiness_of(gone).customer, "Printer tidak tersambung");
  EXPECT_EQ(readiness_of(gone).operator_text, "Printer tidak tersambung (antrean Tav_gone tidak ada)");
  EXPECT_FALSE(readiness_of(gone).ready);
  gone.error = "Printer tidak menjawab";
  EXPECT_EQ(readiness_of(gone).customer, "Printer tidak menjawab");
  EXPECT_FALSE(PrinterReadiness{}.known);   // no look yet
}

TEST(PrinterReadiness, SeverityFollowsTheSuffix) {
  EXPECT_EQ(severity_of("media-low-warning"), Severity::warning);
  EXPECT_EQ(severity_of("offline-report"), Severity::report);
  EXPECT_EQ(severity_of("media-empty-error"), Severity::error);
  EXPECT_EQ(severity_of("media-empty"), Severity::error);
}

// A driver that reports without end: what reaches the heartbeat and the log
// stays small, and the first error still decides.
TEST(PrinterReadiness, WhatTheSchedulerSaysIsCutToSaneSizes) {
  PrinterLook l = look("stopped", {"media-empty-error"});
  for (int i = 0; i < 1000; ++i) l.reasons.push_back("vendor-" + std::to_string(i) + "-report");
  l.message = std::string(100000, 'x');
  l.jobs_waiting = -5;
  for (int i = 0; i < 1000; ++i) l.markers.push_back({std::string(5000, 'm'), "ribbon", i % 2 ? 1000000 : -1000000});
  const PrinterReadiness r = readiness_of(l);
  EXPECT_FALSE(r.ready);
  EXPECT_EQ(r.customer, "Kertas habis");
  EXPECT_LE(r.look.reasons.size(), 32u);
  EXPECT_LE(r.look.markers.size(), 16u);
  EXPECT_LE(r.look.message.size(), 200u);
  EXPECT_EQ(r.look.jobs_waiting, 0);
  for (const auto& m : r.look.markers) {
    EXPECT_LE(m.name.size(), 200u);
    EXPECT_GE(m.level, -3);
    EXPECT_LE(m.level, 100);
  }
  EXPECT_LT(r.operator_text.size(), 20000u);

  // A cut never splits a character: the text still goes into JSON records.
  PrinterLook accented = look("stopped", {"media-empty-error"});
  accented.message = "x";
  for (int i = 0; i < 150; ++i) accented.message += "\u00e9";
  const PrinterReadiness cut = readiness_of(accented);
  EXPECT_LE(cut.look.message.size(), 200u);
  EXPECT_NO_THROW((void)Record(cut.look.message).dump());
}

}  // namespace
}  // namespace tavelune::printer

#pragma once
#include "core_logic/config.hpp"

namespace tavelune {

// Periods of the controller's and screens' timers. The product uses the
// defaults; tests may shorten them.
struct KioskTiming {
  int heartbeat_ms = HEARTBEAT_MS;
  int first_heartbeat_ms = 800;
  int warmup_start_ms = 2500;
  int warmup_ms = 700;
  int tick_ms = 1000;
  int begin_edit_delay_ms = 80;
  // The controller's corner hold, and how long a hidden inspector panel
  // keeps the kiosk in edit mode.
  int corner_hold_tick_ms = 100;
  int hidden_panel_close_ms = 120000;
  // The payment screen: QRIS status polls, the paid confirmation before the
  // frame screen, a voucher's remainder message before its QRIS payment.
  int payment_poll_ms = 3000;
  int paid_screen_ms = 1900;
  int voucher_to_qris_ms = 800;
  // The capture screen: one step of the photo countdown, the pause after the
  // last photo before the editor, the gap between automatic photos.
  int countdown_step_ms = 1000;
  int capture_finish_ms = 1800;
  int auto_capture_gap_ms = 1400;
  // A look at the printer, on a worker (0: the printer is not watched).
  int printer_watch_ms = 3000;
  // A queue stopped by a printer error is resumed this often.
  int printer_resume_ms = 30000;
};

}  // namespace tavelune

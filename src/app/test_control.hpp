#pragma once
#include "kiosk_base/kiosk_timing.hpp"

namespace tavelune {

class PhotoBoothApp;

// A line-based JSON channel through which an end-to-end driver steers the real
// kiosk as a customer would: it reads the screen shown and its texts, and taps
// items of the canvas with real pointer events. Only the kiosk built for the
// test suite carries it (tavelune-kiosk-under-test); the kiosk that
// run-kiosk.sh starts, the packaged one and any install are linked with a
// version that does nothing.
namespace test_control {

// Timer periods from TAVELUNE_TEST_TIMING, a JSON object of KioskTiming
// members ({"countdown_step_ms": 50, ...}); nothing when the variable is unset.
void adjust_timing(KioskTiming& timing);

// How long a sheet may take at the printer, as the test asks (else `fallback`).
int print_follow_ms(int fallback);

// Listens on the local socket path named by TAVELUNE_TEST_CONTROL, when set:
// a socket only this user may use (0600) in a folder only this user may
// enter (0700); a path where something other than an old socket stands is
// refused and left alone.
void attach(PhotoBoothApp& app);

}  // namespace test_control
}  // namespace tavelune

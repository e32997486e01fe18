#include "app/test_control.hpp"

// The packaged kiosk answers to no driver and keeps its own timers.
namespace tavelune::test_control {

void adjust_timing(KioskTiming&) {}
int print_follow_ms(int fallback) { return fallback; }
void attach(PhotoBoothApp&) {}

}  // namespace tavelune::test_control

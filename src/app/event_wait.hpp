#pragma once
#include <functional>

namespace tavelune {

// Runs the event loop until `done` holds or `timeout_ms` passes; true when it
// held. For the screenshot mode, which stages a screen before rendering it.
bool wait_for_events(const std::function<bool()>& done, int timeout_ms);
// Runs the event loop for `ms` milliseconds.
void pump_events_for(int ms);

}  // namespace tavelune

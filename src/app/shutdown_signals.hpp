#pragma once
#include <functional>

namespace tavelune {

// Turns SIGINT, SIGTERM and SIGHUP into a call of `on_signal` on the GUI thread,
// so an operator's Ctrl+C or a service stop leaves through the normal shutdown
// path (camera stopped) instead of killing the process mid-write.
void pasang_sinyal_berhenti(std::function<void()> on_signal);

}  // namespace tavelune

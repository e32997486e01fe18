#pragma once

namespace tavelune::os {

// Catches the system's polite stop requests (interrupt, terminate, hang-up) and
// turns each into one byte on the returned descriptor, which an event loop can
// watch. Returns -1 when the system offers no such signals. Call once.
int install_stop_signal_fd();

// Empties the descriptor after it became readable.
void drain_stop_signal_fd(int fd);

}  // namespace tavelune::os

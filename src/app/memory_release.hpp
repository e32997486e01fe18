#pragma once
#include <QObject>
#include <functional>

namespace tavelune {

// Hands the free heap back to the system on a worker. The trim walks every
// free block of the heap and can take tens of milliseconds; the GUI thread
// only starts it. One runs at a time: a trim asked for while another is under
// way is dropped, since that one returns the same pages. True when this call
// started one. `release` is the trim itself (the allocator's by default).
bool release_free_memory_in_background(QObject* owner, std::function<void()> release = {});

}  // namespace tavelune

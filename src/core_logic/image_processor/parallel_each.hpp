#pragma once
#include <cstddef>
#include <functional>

// Image work split over the processor's cores: one process-wide pool of
// helper threads (one fewer than the cores), shared by every caller, so that
// concurrent compositions never start more threads than that.
namespace tavelune::imaging {

// Calls fn(0) .. fn(n - 1), each once, on the calling thread and on whichever
// helpers are free, and returns when all have finished. The caller works on
// its own items too, so it finishes even when every helper is busy elsewhere.
// The first exception thrown by fn is rethrown here once all items are done.
void parallel_each(std::size_t n, const std::function<void(std::size_t)>& fn);

}  // namespace tavelune::imaging

#include "os/allocator.hpp"

#include <malloc.h>

namespace tavelune::os {

void tune_allocator_for_images() {
  // Serve blocks up to 256 MiB from the heap, keep up to 512 MiB of free heap
  // before trimming, and grow the heap in 64 MiB steps.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
  mallopt(M_TOP_PAD, 64 * 1024 * 1024);
  // Short-lived workers (uploads, prints, previews) would each start an arena
  // of their own; the blocks they free stay scattered over them and the
  // resident size creeps up session after session. Two arenas serve the few
  // threads the kiosk runs.
  mallopt(M_ARENA_MAX, 2);
}

void release_free_memory() { malloc_trim(0); }

}  // namespace tavelune::os

#include "os/allocator.hpp"

#include <malloc.h>

namespace tavelune::os {

void tune_allocator_for_images() {
  // Serve blocks up to 256 MiB from the heap, and grow it in 16 MiB steps. A
  // filter's few image-sized blocks are freed and taken again many times per
  // photo: only a free top of more than 128 MiB goes back to the system by
  // itself, so that churn never reaches it, while the free heap the kiosk
  // keeps between sessions stays bounded.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
  mallopt(M_TOP_PAD, 16 * 1024 * 1024);
  // Short-lived workers (uploads, prints, previews) would each start an arena
  // of their own; the blocks they free stay scattered over them and the
  // resident size creeps up session after session. One arena serves the few
  // threads the kiosk runs; they seldom allocate at the same moment.
  mallopt(M_ARENA_MAX, 1);
}

void release_free_memory() { malloc_trim(0); }

}  // namespace tavelune::os

#include "os/allocator.hpp"

#include <malloc.h>

namespace tavelune::os {

void tune_allocator_for_images() {
  // Blocks over 128 KiB (every picture) are mapped on their own and handed
  // back the moment they are freed, so pictures never pin the heap. Setting
  // the limits by hand also stops glibc from raising that bound by itself.
  // Smaller blocks grow the heap in 16 MiB steps; only a free top of more than
  // 128 MiB goes back to the system by itself, so the churn of a composition
  // never reaches it, while the free heap kept between sessions stays bounded.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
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

#include "os/allocator.hpp"

#include <malloc.h>

namespace tavelune::os {

void tune_allocator_for_images() {
  // Pictures up to 32 MiB (a 4K camera frame) come from the heap: a filter or
  // a composition frees and takes image-sized blocks many times per photo, and
  // mapping each one afresh costs a page fault per 4 KiB, which on the virtual
  // machines we run on is dearer than the pixel work itself (a plain copy of a
  // 1280x720 photo: 0.3 ms from the heap, 8 ms into fresh pages). 32 MiB is
  // the largest bound every glibc accepts; setting it by hand also stops glibc
  // from moving it by itself. What a session leaves free goes back to the
  // system after the session (release_free_memory).
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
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

#pragma once

namespace tavelune::os {

// Keeps freed image-sized blocks inside the process instead of handing them back
// to the system after every filter step. Each 1280 x 720 photo pass allocates a
// few megabytes; returning and re-faulting those pages costs more than the pixel
// work itself. Call once at start, before any thread is created.
void tune_allocator_for_images();

// Hands the free heap kept so far back to the system. For quiet moments only
// (a session has ended): pages freed now are faulted in again by the next
// session, and the heap kept across hundreds of sessions no longer creeps up
// as freed blocks scatter over the threads' arenas.
void release_free_memory();

}  // namespace tavelune::os

#pragma once

namespace tavelune::os {

// Keeps freed image-sized blocks inside the process instead of handing them back
// to the system after every filter step. Each 1280 x 720 photo pass allocates a
// few megabytes; returning and re-faulting those pages costs more than the pixel
// work itself. Call once at start, before any thread is created.
void tune_allocator_for_images();

}  // namespace tavelune::os

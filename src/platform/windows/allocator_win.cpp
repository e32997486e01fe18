#include <malloc.h>

#include "os/allocator.hpp"

namespace tavelune::os {

// The Windows heap already keeps freed blocks in its low-fragmentation lists.
void tune_allocator_for_images() {}

void release_free_memory() { _heapmin(); }

}  // namespace tavelune::os

#include "core/platform/memory_allocator.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vistrel::platform {

void keep_large_blocks_for_reuse() {
#if defined(__GLIBC__)
  // Blocks up to 256 MB come from the heap, and the heap keeps up to 512 MB
  // of freed memory instead of trimming it at once. Both are ceilings on
  // what is kept, not reservations.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
#endif
}

}  // namespace vistrel::platform

#include "core/platform/memory_allocator.h"

namespace vistrel::platform {

// The Windows heap keeps freed large blocks in its own way.
void keep_large_blocks_for_reuse() {}

}  // namespace vistrel::platform

// Asking the C library's allocator to keep large blocks for reuse.
#pragma once

namespace vistrel::platform {

// Animation work allocates and frees blocks of tens of megabytes per frame
// (decoded, scaled and quantised frames). By default the allocator hands
// blocks of that size back to the system at once and asks for them again for
// the next frame, and the system must clear every page each time: a sixth
// of the CPU time of a fit went there. Called once at start.
void keep_large_blocks_for_reuse();

}  // namespace vistrel::platform

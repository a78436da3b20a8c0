// Large pages on Windows need a privilege that a print job does not have:
// large blocks are ordinary ones.
#include "platform/large_block.h"

#include <cstdlib>

namespace ktr::port {

void* AllocateLargeBlock(std::size_t bytes) { return std::malloc(bytes > 0 ? bytes : 1); }

void FreeLargeBlock(void* block) { std::free(block); }

} // namespace ktr::port

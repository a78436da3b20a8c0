// Large blocks on transparent huge pages: a block of 512 KiB or more is
// rounded up to whole ones, aligned to them and marked for them (the
// unused end of a huge page costs less than the faults it saves: a fault
// takes some 15 us on a virtual machine). Without them (switched off, or
// none free) the mark is ignored and the block has ordinary pages.
#include "platform/large_block.h"

#include <sys/mman.h>

#include <cstdlib>

namespace ktr::port {

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kLargeEnough = std::size_t{512} << 10;
} // namespace

void* AllocateLargeBlock(std::size_t bytes) {
    if (bytes < kLargeEnough) return std::malloc(bytes > 0 ? bytes : 1);
    const std::size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    void* block = std::aligned_alloc(kHugePage, rounded);
    if (block != nullptr) ::madvise(block, rounded, MADV_HUGEPAGE); // only a hint: failure changes nothing
    return block;
}

void FreeLargeBlock(void* block) { std::free(block); }

} // namespace ktr::port

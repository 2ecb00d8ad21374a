#include "meter/display/HugePageAllocator.h"

#include <cstdlib>
#include <sys/mman.h>

namespace {

constexpr size_t kHugePage = size_t{1} << 21;

} // namespace

void* AllocateHugePageBytes(size_t bytes) {
    if (bytes < kHugePage)
        return std::malloc(bytes > 0 ? bytes : 1);
    if (bytes > SIZE_MAX - (kHugePage - 1))
        return nullptr;
    const size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    void* block = std::aligned_alloc(kHugePage, rounded);
#ifdef MADV_HUGEPAGE
    // Advice only: where the system has no huge pages to give, the block serves in small ones.
    if (block)
        madvise(block, rounded, MADV_HUGEPAGE);
#endif
    return block;
}

void FreeHugePageBytes(void* block) {
    std::free(block);
}

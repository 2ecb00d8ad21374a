#include "meter/display/HugePageAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr uintptr_t kHugePage = uintptr_t{1} << 21;

// A vector grown one value at a time from a few bytes to several huge pages keeps every value through each
// move, and once its block reaches a huge page's size the block starts on a huge page's boundary.
TEST(HugePageAllocator, GrowingVectorsKeepTheirValuesAndLargeBlocksStartOnHugePages) {
    std::vector<int64_t, HugePageAllocator<int64_t>> values;
    constexpr int64_t kCount = 3 * (int64_t{1} << 21) / 8 + 5;
    size_t largeBlocks = 0;
    for (int64_t i = 0; i < kCount; ++i) {
        const size_t capacity = values.capacity();
        values.push_back(i * 7 - 3);
        if (values.capacity() == capacity)
            continue;
        // Moved into a new block: every value so far came along.
        for (int64_t j = 0; j <= i; ++j)
            ASSERT_EQ(values[static_cast<size_t>(j)], j * 7 - 3) << "at " << j << " of " << i;
        if (values.capacity() * sizeof(int64_t) >= kHugePage) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(values.data()) % kHugePage, 0u) << values.capacity();
            ++largeBlocks;
        }
    }
    EXPECT_GE(largeBlocks, 2u);
    // The last bytes of a large block that is not a whole number of huge pages are its own.
    values.resize(static_cast<size_t>(kHugePage / 8 + 1));
    values.shrink_to_fit();
    values.back() = -1;
    EXPECT_EQ(values.front(), -3);
}

// Sizes that cannot be had answer null or throw, as the standard allocator does; none is zero.
TEST(HugePageAllocator, ImpossibleSizesFailAndEmptyOnesDoNot) {
    EXPECT_EQ(AllocateHugePageBytes(SIZE_MAX), nullptr);
    void* empty = AllocateHugePageBytes(0);
    EXPECT_NE(empty, nullptr);
    FreeHugePageBytes(empty);
    HugePageAllocator<int64_t> allocator;
    EXPECT_THROW(allocator.allocate(SIZE_MAX / 4), std::bad_array_new_length);
}

} // namespace

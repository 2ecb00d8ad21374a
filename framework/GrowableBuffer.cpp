/*
 * Manages one malloc'd block whose capacity runs ahead of its size. Resize reallocates only when
 * the new size exceeds the capacity or, if shrinking is allowed, falls below a threshold;
 * otherwise it just records the size. A failed allocation or an oversized capacity leaves block,
 * capacity and size untouched, which callers notice as an unchanged Size.
 */
#include "framework/GrowableBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

GrowableBuffer::GrowableBuffer(int32_t granularity) : granularity_(granularity > 0 ? granularity : 1) {}

GrowableBuffer::~GrowableBuffer() {
    std::free(data_);
}

void GrowableBuffer::Free() {
    std::free(data_);
    data_ = nullptr;
    capacity_ = 0;
    size_ = 0;
}

void* GrowableBuffer::Resize(int32_t newSize, bool allowShrink) {
    if (newSize < 0)
        newSize = 0;
    if (newSize == size_)
        return Data();

    int64_t shrinkThreshold = 0;
    if (allowShrink && newSize < size_) {
        // With capacity 20000 and granularity 4096, the threshold is min(20000 - 16384, 10000) =
        // 3616.
        shrinkThreshold = std::min<int64_t>(int64_t{capacity_} - 4 * int64_t{granularity_}, capacity_ / 2);
        shrinkThreshold = std::max<int64_t>(shrinkThreshold, 1);
    }

    if (newSize > capacity_ || newSize < shrinkThreshold) {
        // 64-bit arithmetic: a capacity that does not fit in 32 bits is refused.
        int64_t step = std::max<int64_t>(newSize / 2, granularity_);
        int64_t newCapacity;
        if (newSize < 1) {
            newCapacity = 0;
        } else if (granularity_ < 4096) {
            // At granularity 128, size 1000 gets capacity 1000 + max(500, 128) = 1500.
            newCapacity = int64_t{newSize} + step;
        } else {
            step = std::clamp<int64_t>(step / 4096 * 4096, 4096, 4194304);
            // Size 10000 at granularity 4096: the step is 5000, rounded down to 4096, and (10000 +
            // 4096 + 96) / 4096 * 4096 - 96 = 12192, which sits 96 bytes below a multiple of 4096.
            newCapacity = (int64_t{newSize} + step + 96) / 4096 * 4096 - 96;
        }
        if (newCapacity > INT32_MAX)
            return Data();

        if (newCapacity != capacity_) {
            if (newCapacity <= 0) {
                Free();
                return nullptr;
            }
            void* block = std::realloc(data_, static_cast<size_t>(newCapacity));
            if (!block) {
                // A failed realloc leaves the old block valid, so a fresh block is tried and the
                // kept prefix is copied into it.
                block = std::malloc(static_cast<size_t>(newCapacity));
                if (!block)
                    return Data();
                if (data_)
                    std::memcpy(block, data_, static_cast<size_t>(std::min(size_, newSize)));
                std::free(data_);
            }
            data_ = block;
            capacity_ = static_cast<int32_t>(newCapacity);
        }
    }
    size_ = newSize;
    return Data();
}

void GrowableBuffer::Swap(GrowableBuffer& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(capacity_, other.capacity_);
    std::swap(size_, other.size_);
    std::swap(granularity_, other.granularity_);
}

#pragma once

#include <cstdint>

// One heap block with its size and capacity. Grows by half the requested size (at least one granularity);
// shrinks only when asked. Allocation failure keeps the old block, capacity and size; callers compare sizes.
class GrowableBuffer {
public:
    static constexpr int32_t kDataGranularity = 4096;
    static constexpr int32_t kTextGranularity = 128;

    explicit GrowableBuffer(int32_t granularity = kDataGranularity);
    ~GrowableBuffer();
    GrowableBuffer(const GrowableBuffer&) = delete;
    GrowableBuffer& operator=(const GrowableBuffer&) = delete;

    // Sets the size (negative counts as 0) and answers the data, null when the size ends up 0.
    void* Resize(int32_t newSize, bool allowShrink);

    // Null whenever the size is 0, also while a block is still allocated.
    void* Data() const { return size_ > 0 ? data_ : nullptr; }
    int32_t Size() const { return size_; }
    int32_t Capacity() const { return capacity_; }
    int32_t Granularity() const { return granularity_; }

    // Frees the block: data null, capacity 0, size 0.
    void Free();
    // Exchanges the two buffers' blocks, sizes and granularities.
    void Swap(GrowableBuffer& other) noexcept;

private:
    void* data_ = nullptr;
    int32_t capacity_ = 0;
    int32_t size_ = 0;
    int32_t granularity_;
};

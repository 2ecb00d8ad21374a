#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

// Memory for large arrays read at scattered places, such as the history reduction's levels: a block of 2 MiB
// or more starts on a 2 MiB boundary and is offered to the system for huge pages, so that reads spread over
// it rarely miss the processor's address translations (one maps 2 MiB instead of a 4 KiB page). Smaller
// blocks come from malloc. Null when the memory cannot be had.
void* AllocateHugePageBytes(size_t bytes);
void FreeHugePageBytes(void* block);

// The same for the standard containers.
template <typename T> struct HugePageAllocator {
    using value_type = T;

    HugePageAllocator() = default;
    template <typename U> HugePageAllocator(const HugePageAllocator<U>&) {}

    T* allocate(size_t count) {
        if (count > SIZE_MAX / sizeof(T))
            throw std::bad_array_new_length();
        void* block = AllocateHugePageBytes(count * sizeof(T));
        if (!block)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t) { FreeHugePageBytes(block); }

    template <typename U> bool operator==(const HugePageAllocator<U>&) const { return true; }
};

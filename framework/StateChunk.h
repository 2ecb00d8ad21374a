#pragma once

#include "framework/GrowableBuffer.h"

#include <concepts>
#include <cstdint>
#include <cstring>

template <typename T>
concept ChunkScalar = std::same_as<T, int32_t> || std::same_as<T, float> || std::same_as<T, double>;

// Saved state as bytes: scalars appended in native (little-endian) order, read back by byte position.
class StateChunk {
public:
    StateChunk() = default;
    StateChunk(const StateChunk&) = delete;
    StateChunk& operator=(const StateChunk&) = delete;

    // Appends the value and answers the new size; a chunk that cannot grow is left as it was.
    template <ChunkScalar T> int32_t Put(T value) {
        const int32_t oldSize = buffer_.Size();
        if (oldSize > INT32_MAX - static_cast<int32_t>(sizeof(T)))
            return oldSize;
        const int32_t newSize = oldSize + static_cast<int32_t>(sizeof(T));
        buffer_.Resize(newSize, false);
        if (buffer_.Size() != newSize)
            return buffer_.Size();
        std::memcpy(static_cast<uint8_t*>(buffer_.Data()) + oldSize, &value, sizeof(T));
        return newSize;
    }

    // Copies the value at position and answers the next position, or -1 (value untouched) when the
    // position is negative or the value does not fit.
    template <ChunkScalar T> int32_t Get(T* value, int32_t position) const {
        if (position < 0 || position > buffer_.Size() - static_cast<int32_t>(sizeof(T)))
            return -1;
        std::memcpy(value, static_cast<const uint8_t*>(buffer_.Data()) + position, sizeof(T));
        return position + static_cast<int32_t>(sizeof(T));
    }

    // Appends `size` bytes as they are and answers the new size; nothing is appended when a negative size is
    // given or the chunk cannot grow by all of them.
    int32_t PutBytes(const void* data, int32_t size) {
        const int32_t oldSize = buffer_.Size();
        if (size <= 0 || oldSize > INT32_MAX - size)
            return oldSize;
        buffer_.Resize(oldSize + size, false);
        if (buffer_.Size() != oldSize + size)
            return buffer_.Size();
        std::memcpy(static_cast<uint8_t*>(buffer_.Data()) + oldSize, data, static_cast<size_t>(size));
        return oldSize + size;
    }

    // Empties the chunk (the block stays allocated).
    void Clear() { buffer_.Resize(0, false); }

    int32_t Size() const { return buffer_.Size(); }
    const uint8_t* Data() const { return static_cast<const uint8_t*>(buffer_.Data()); }
    uint8_t* Data() { return static_cast<uint8_t*>(buffer_.Data()); }

private:
    GrowableBuffer buffer_{GrowableBuffer::kDataGranularity};
};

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
        return PutBytes(&value, static_cast<int32_t>(sizeof(T)));
    }

    // Copies the value at position and answers the next position, or -1 (value untouched) when the
    // position is negative or the value does not fit.
    template <ChunkScalar T> int32_t Get(T* value, int32_t position) const {
        if (position < 0 || position > buffer_.Size() - static_cast<int32_t>(sizeof(T)))
            return -1;
        std::memcpy(value, static_cast<const uint8_t*>(buffer_.Data()) + position, sizeof(T));
        return position + static_cast<int32_t>(sizeof(T));
    }

    // Sets the size to n bytes (negative counts as 0), the added bytes zero; answers the previous size. A
    // size the block cannot take leaves the chunk as it was, so callers compare Size() with n.
    int32_t ResizeZeroFilled(int32_t n) {
        const int32_t oldSize = buffer_.Size();
        buffer_.Resize(n, false);
        if (buffer_.Size() > oldSize)
            std::memset(static_cast<uint8_t*>(buffer_.Data()) + oldSize, 0,
                        static_cast<size_t>(buffer_.Size() - oldSize));
        return oldSize;
    }

    // Appends `size` bytes as they are and answers the new size; nothing is appended when a negative size is
    // given or the chunk cannot grow by all of them.
    int32_t PutBytes(const void* data, int32_t size) {
        if (uint8_t* to = Extend(size))
            std::memcpy(to, data, static_cast<size_t>(size));
        return buffer_.Size();
    }

    // Empties the chunk (the block stays allocated).
    void Clear() { buffer_.Resize(0, false); }
    // Exchanges the two chunks' bytes.
    void Swap(StateChunk& other) noexcept { buffer_.Swap(other.buffer_); }

    int32_t Size() const { return buffer_.Size(); }
    const uint8_t* Data() const { return static_cast<const uint8_t*>(buffer_.Data()); }
    uint8_t* Data() { return static_cast<uint8_t*>(buffer_.Data()); }

    // Grows the chunk by `count` bytes in one step, for a writer that knows its whole size beforehand, and
    // answers where they start; null (chunk unchanged) when it cannot grow by all of them.
    uint8_t* Extend(int32_t count) {
        const int32_t oldSize = buffer_.Size();
        if (count <= 0 || oldSize > INT32_MAX - count)
            return nullptr;
        buffer_.Resize(oldSize + count, false);
        if (buffer_.Size() != oldSize + count)
            return nullptr;
        return static_cast<uint8_t*>(buffer_.Data()) + oldSize;
    }

private:
    GrowableBuffer buffer_{GrowableBuffer::kDataGranularity};
};

#pragma once

#include "framework/GrowableBuffer.h"

#include <cstdint>

enum class ListOwnership { Owning, Referring };

// A list of object pointers in a GrowableBuffer. An owning list deletes its elements (from the last to the
// first in DeleteAll and on destruction); a referring list only forgets them.
template <typename T> class PointerList {
public:
    explicit PointerList(ListOwnership ownership = ListOwnership::Owning) : ownership_(ownership) {}
    ~PointerList() { DeleteAll(); }
    PointerList(const PointerList&) = delete;
    PointerList& operator=(const PointerList&) = delete;

    int32_t Count() const { return buffer_.Size() / static_cast<int32_t>(sizeof(T*)); }
    T* Get(int32_t index) const {
        if (index < 0 || index >= Count())
            return nullptr;
        return Slots()[index];
    }
    T* const* Begin() const { return Slots(); }

    // Appends item; nothing is stored when the list cannot grow.
    void Add(T* item) {
        const int32_t count = Count();
        if (!Grow(count))
            return;
        Slots()[count] = item;
    }

    // Inserts item at index clamped to [0, count]; answers item (not inserted when the list cannot grow).
    T* InsertAt(int32_t index, T* item) {
        const int32_t count = Count();
        if (!Grow(count))
            return item;
        if (index < 0)
            index = 0;
        if (index > count)
            index = count;
        T** slots = Slots();
        for (int32_t i = count; i > index; --i)
            slots[i] = slots[i - 1];
        slots[index] = item;
        return item;
    }

    void DeleteAt(int32_t index) {
        const int32_t count = Count();
        if (index < 0 || index >= count)
            return;
        T** slots = Slots();
        T* item = slots[index];
        for (int32_t i = index; i + 1 < count; ++i)
            slots[i] = slots[i + 1];
        buffer_.Resize((count - 1) * static_cast<int32_t>(sizeof(T*)), false);
        if (ownership_ == ListOwnership::Owning)
            delete item;
    }

    void DeleteAll() {
        for (int32_t i = Count() - 1; i >= 0; --i) {
            T* item = Slots()[i];
            buffer_.Resize(i * static_cast<int32_t>(sizeof(T*)), false);
            if (ownership_ == ListOwnership::Owning)
                delete item;
        }
        buffer_.Resize(0, false);
    }

    // Gives the block back (the list must be empty for an owning list to keep its elements' ownership).
    void FreeBlock() {
        DeleteAll();
        buffer_.Free();
    }

    int32_t Capacity() const { return buffer_.Capacity(); }

private:
    bool Grow(int32_t count) {
        const int32_t wanted = (count + 1) * static_cast<int32_t>(sizeof(T*));
        buffer_.Resize(wanted, false);
        return buffer_.Size() == wanted;
    }
    T** Slots() const { return static_cast<T**>(buffer_.Data()); }

    GrowableBuffer buffer_{GrowableBuffer::kDataGranularity};
    ListOwnership ownership_;
};

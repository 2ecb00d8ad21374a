#pragma once

#include "meter/engine/ListRoom.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// The pieces of storage (segments, leaves) that a store allocates one at a time and keeps until it is
// destroyed: each is held by the store's entries or waits as a spare for reuse. A piece never moves, so a
// reader that copied a pointer to it may read it after the writer moved on (a spare taken again gets its
// values rewritten, its storage stays). The spares keep room for every piece, so that giving one back
// allocates nothing; nothing here throws. One writer at a time.
template <typename T> class SegmentPool {
public:
    // Room in the lists for `pieces` pieces before they grow by copying pointers.
    void ReserveLists(size_t pieces) {
        owned_.reserve(pieces);
        spares_.reserve(pieces);
    }
    bool HasSpare() const { return !spares_.empty(); }
    // Allocates one piece into the spares and returns it; null when the memory cannot be had.
    T* AddSpare() {
        if (!RoomForOneMore(owned_) || !RoomFor(spares_, owned_.size() + 1))
            return nullptr;
        T* piece = new (std::nothrow) T;
        if (!piece)
            return nullptr;
        owned_.emplace_back(piece);
        spares_.push_back(piece);
        return piece;
    }
    // Makes sure that the next Take allocates nothing. False when the memory cannot be had.
    bool Reserve() { return HasSpare() || AddSpare(); }
    // A spare, or a new piece when there is none; null when the memory cannot be had. A spare is passed to
    // `reuse` first (a new piece is as its constructor made it).
    template <typename Reuse> T* Take(Reuse reuse) {
        const bool fresh = !HasSpare();
        if (fresh && !AddSpare())
            return nullptr;
        T* piece = spares_.back();
        spares_.pop_back();
        if (!fresh)
            reuse(*piece);
        return piece;
    }
    T* Take() {
        return Take([](T&) {});
    }
    // Makes a piece that no entry holds any more a spare; allocates nothing.
    void GiveBack(T* piece) { spares_.push_back(piece); }
    // Exchanges the pieces with another pool (a load's, built aside).
    void Swap(SegmentPool& other) {
        owned_.swap(other.owned_);
        spares_.swap(other.spares_);
    }
    // Bytes of the pieces (the lists of pointers are left out).
    int64_t AllocatedBytes() const { return static_cast<int64_t>(owned_.size() * sizeof(T)); }

private:
    std::vector<std::unique_ptr<T>> owned_; // every piece allocated
    std::vector<T*> spares_;                // pieces that no entry holds
};

#pragma once

#include "meter/engine/BlockStores.h"
#include "meter/engine/SaveLogs.h"
#include "meter/engine/SlotHistory.h"
#include "meter/engine/SortedPowers.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

class LoudnessAnalyzer;

// The measurement's stores (the five histories, the two block stores and the range multiset) at one moment,
// for a save that copies them without the plug-in lock: taken under the lock, it pins the histories' view,
// the block stores' segments and the multiset's leaves with the lengths of that moment, and reads them
// afterwards while the audio thread goes on. What the audio thread rewrote meanwhile (a save's logs, opened
// for this snapshot's lengths) is put back into the written bytes, so that they hold the values of the
// moment. Powers come out never negative.
class MeasurementSnapshot {
public:
    // The history columns, each one value of 4 bytes per slot.
    static constexpr int32_t kColumns = 5;

    // Where the written values lie: each store's first value (the values of a store follow one another, 4
    // bytes each) and the distance from one history column's first value to the next's.
    struct Placement {
        int64_t columns = 0;
        int64_t columnStride = 0;
        int64_t blocks[2] = {}; // momentary, short-term
        int64_t range = 0;
    };

    // Under the plug-in lock.
    explicit MeasurementSnapshot(const LoudnessAnalyzer& analyzer);
    MeasurementSnapshot(const MeasurementSnapshot&) = delete;
    MeasurementSnapshot& operator=(const MeasurementSnapshot&) = delete;

    // Without the lock from here on.
    int64_t Slots() const { return histories_.Size(); }
    int64_t BlockCount(int32_t store) const { return blockCounts_[store]; }
    int64_t RangeCount() const { return rangeCount_; }

    // Hands each history column to `put`, in the order of the placement's columns: momentary, short-term,
    // true peak, pause flags, slot states.
    template <typename Put> void ForEachColumn(Put put) const {
        put(histories_.Momentary());
        put(histories_.ShortTerm());
        put(histories_.TruePeak());
        put(histories_.PauseFlags());
        put(histories_.SlotStates());
    }
    // Hands the powers of block store `store` (0 momentary, 1 short-term) to `put`, in block order.
    template <typename Put> void ForEachBlockPower(int32_t store, Put put) const {
        const std::vector<BlockStore::Segment*>& segments = blockSegments_[store];
        for (int64_t b = 0; b < blockCounts_[store]; ++b) {
            const BlockStore::Segment& segment = *segments[static_cast<size_t>(b >> BlockStore::kShift)];
            put(SavedPower(segment.values[b & BlockStore::kMask].load(std::memory_order_relaxed)));
        }
    }
    // Hands the range multiset's powers to `put`, in ascending order.
    template <typename Put> void ForEachRangePower(Put put) const {
        for (const SortedPowers::LeafEntry& entry : rangeLeaves_) {
            for (int32_t i = 0; i < entry.count; ++i)
                put(SavedPower(SortedPowers::ValueOf(*entry.leaf, i)));
        }
    }

    // Puts the old values of what the audio thread rewrote while the snapshot was written back into the bytes
    // at `bytes`, placed as `placement` says.
    void PutBack(const SaveLogs::Rewrites& rewrites, const Placement& placement, uint8_t* bytes) const;

private:
    // The sliding sums leave rounding noise just below 0 after silence, which is saved as the 0 it stands for
    // (a loaded state holds no negative power either).
    static float SavedPower(float power) { return std::max(power, 0.0f); }

    SlotHistory::View histories_;
    std::vector<BlockStore::Segment*> blockSegments_[2];
    int64_t blockCounts_[2] = {};
    std::vector<SortedPowers::LeafEntry> rangeLeaves_;
    int64_t rangeCount_ = 0;
};

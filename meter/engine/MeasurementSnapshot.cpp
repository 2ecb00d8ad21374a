/*
 * Takes the analyzer's histories, its range-store leaf list and the segment lists of both block
 * stores at one moment. PutBack then walks the slot, block and leaf rewrite logs and writes each
 * logged old value into a byte image at the offsets a Placement gives, so that the image holds the
 * values of that moment.
 */
#include "meter/engine/MeasurementSnapshot.h"

#include "meter/engine/LoudnessAnalyzer.h"

#include <cstring>
#include <unordered_map>

MeasurementSnapshot::MeasurementSnapshot(const LoudnessAnalyzer& analyzer)
    : histories_(analyzer.histories), rangeLeaves_(analyzer.rangePowers.Leaves()),
      rangeCount_(analyzer.rangePowers.Size()) {
    // Index 0 is the momentary store and 1 the short-term store, the same k as in placement.blocks
    // and rewrites.blocks.
    const BlockStore* stores[2] = {&analyzer.momentaryBlockPowers, &analyzer.shortTermBlockPowers};
    for (int32_t k = 0; k < 2; ++k) {
        const std::vector<BlockStore::Segment*>& segments = stores[k]->Segments();
        blockSegments_[k].assign(segments.begin(), segments.end());
        blockCounts_[k] = stores[k]->Size();
    }
}

void MeasurementSnapshot::PutBack(const SaveLogs::Rewrites& rewrites, const Placement& placement,
                                  uint8_t* bytes) const {
    // Element `index` of the values that begin at `first`.
    auto put = [bytes](int64_t first, int64_t index, auto value) {
        // Offsets are in bytes: a 4-byte value with index 3 and first 100 lands at byte 112.
        std::memcpy(bytes + first + index * int64_t{sizeof value}, &value, sizeof value);
    };
    // From the last rewrite to the first, so that each element ends with the value it held at the moment.
    for (auto entry = rewrites.slots.rbegin(); entry != rewrites.slots.rend(); ++entry) {
        const SlotValues& old = entry->old;
        // The five slot columns lie one columnStride apart, in the order of the histories.
        const int64_t first = placement.columns;
        const int64_t stride = placement.columnStride;
        put(first, entry->index, old.momentary);
        put(first + stride, entry->index, old.shortTerm);
        put(first + 2 * stride, entry->index, old.truePeak);
        put(first + 3 * stride, entry->index, old.pauseFlag);
        put(first + 4 * stride, entry->index, old.slotState);
    }
    for (int32_t k = 0; k < 2; ++k) {
        for (auto entry = rewrites.blocks[k].rbegin(); entry != rewrites.blocks[k].rend(); ++entry)
            put(placement.blocks[k], entry->index, SavedPower(entry->old));
    }
    // Each leaf's log holds its values before its first change, at most once per save.
    if (rewrites.leaves.empty())
        return;
    // The start of each leaf in the snapshot's range order: leaves of 3 and then 5 values start at
    // 0 and 3.
    std::unordered_map<const SortedPowers::Leaf*, int64_t> firstIndex;
    int64_t index = 0;
    for (const SortedPowers::LeafEntry& entry : rangeLeaves_) {
        firstIndex[entry.leaf] = index;
        index += entry.count;
    }
    for (const auto& logged : rewrites.leaves) {
        const auto found = firstIndex.find(logged.old.leaf);
        // A leaf outside the snapshot's list holds none of the image's range values.
        if (found == firstIndex.end())
            continue;
        for (int32_t i = 0; i < logged.old.count; ++i)
            put(placement.range, found->second + i, SavedPower(logged.old.values[i]));
    }
}

#pragma once

#include "meter/engine/SlotHistory.h"

#include <cstdint>
#include <vector>

// The sums and maxima of the 10 ms histories over blocks of slots, arranged as a pyramid, so that the
// history displays reduce a run of slots to one pixel in time that grows with the logarithm of the history's
// length instead of with the run: sums of the short-term and momentary values (for averages) and maxima of
// the true-peak values, pause flags and slot states, all five in one node, so that one walk through the
// pyramid reduces a run for every curve.
//
// Kept on the editor's thread and brought up to date at every draw from what changed since the last one:
// slots appended since then and the range of rewritten slots; a prepend or a shrink rebuilds it once.
// Every draw takes its changes first and its view second, then updates with both:
//
//     const HistoryReduction::Changes changes = reduction.TakeChanges(*histories);
//     const SlotHistory::View view = histories->Read();
//     reduction.Update(view, changes);
//
// so that a write the update missed is among the next draw's changes. One reduction serves all readers of
// one history (the history's rewritten range is taken by exactly one reader).
class HistoryReduction {
public:
    struct Changes {
        const SlotHistory* history = nullptr;
        uint64_t generation = 0;
        SlotHistory::RewrittenRange rewritten;
    };

    // Where Resample writes each curve of `points` values; a null pointer leaves that curve out.
    struct Curves {
        float* shortTermAverage = nullptr;
        float* momentaryAverage = nullptr;
        float* truePeakMaximum = nullptr;
        int32_t* pauseMaximum = nullptr;
        int32_t* slotStateMaximum = nullptr;
    };

    static constexpr int64_t kBlockSlots = 32;

    Changes TakeChanges(SlotHistory& history);
    void Update(const SlotHistory::View& view, const Changes& changes);

    // Number of slots the reduction covers (the length of the view of the last update).
    int64_t Size() const { return covered_; }

    // Reduces `count` slots of the view of the last update from `start` on to `points` values per curve, as
    // ResampleArray does with kind DropSample (and ResampleArrayMax for the flags): point d reduces the run
    // of slots from trunc(d × r) up to the next point's, r = (count − 1) / (points − 1); the last point is
    // the last slot. Averages are formed in double precision; maxima are exact.
    void Resample(const SlotHistory::View& view, int64_t start, int64_t count, int32_t points,
                  const Curves& out) const;

private:
    struct Node {
        double shortTermSum;
        double momentarySum;
        float truePeakMaximum;
        int32_t pauseMaximum;
        int32_t slotStateMaximum;
    };
    static Node Combine(const Node& a, const Node& b);
    static const Node kEmpty;

    // Adds the slots [first, end) read one by one to `result`.
    static void ReduceSlots(const SlotHistory::View& view, int64_t first, int64_t end, Node& result);
    void RecomputeSlots(const SlotHistory::View& view, int64_t first, int64_t last);
    // The reduction of the slots [first, end).
    Node Reduce(const SlotHistory::View& view, int64_t first, int64_t end) const;

    const SlotHistory* history_ = nullptr;
    uint64_t generation_ = 0;
    int64_t covered_ = 0;
    // Per level, one node per pair of the level below; level 0 holds one node per block of slots.
    std::vector<std::vector<Node>> levels_;
};

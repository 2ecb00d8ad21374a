#pragma once

#include "meter/engine/SlotHistory.h"

#include <cstdint>
#include <vector>

// The sums and maxima of the 10 ms histories over blocks of slots, arranged as a pyramid, so that the
// history displays reduce any run of slots to one pixel in time that grows with the logarithm of the
// history's length instead of with the run: sums of the short-term and momentary values (for averages),
// maxima of the true-peak values, pause flags and slot states.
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
    enum class Column : int32_t { ShortTerm, Momentary, TruePeak, PauseFlags, SlotStates };

    struct Changes {
        const SlotHistory* history = nullptr;
        uint64_t generation = 0;
        SlotHistory::RewrittenRange rewritten;
    };

    static constexpr int64_t kBlockSlots = 32;

    Changes TakeChanges(SlotHistory& history);
    void Update(const SlotHistory::View& view, const Changes& changes);

    // Number of slots the reduction covers (the length of the view of the last update).
    int64_t Size() const { return covered_; }

    // Reductions over the slots [first, end) of the view of the last update (first < end <= Size()).
    double Sum(const SlotHistory::View& view, Column column, int64_t first, int64_t end) const;
    float MaximumOf(const SlotHistory::View& view, Column column, int64_t first, int64_t end) const;
    int32_t FlagMaximum(const SlotHistory::View& view, Column column, int64_t first, int64_t end) const;

    // Reduce `count` slots from `start` to `points` values as ResampleArray does with kind DropSample:
    // point d reduces the run of slots from trunc(d × r) up to the next point's, r = (count − 1) /
    // (points − 1); the last point is the last slot. Averages are formed in double precision.
    void ResampleAverage(const SlotHistory::View& view, Column column, int64_t start, int64_t count,
                         float* out, int32_t points) const;
    void ResampleMaximum(const SlotHistory::View& view, Column column, int64_t start, int64_t count,
                         float* out, int32_t points) const;
    void ResampleFlagMaximum(const SlotHistory::View& view, Column column, int64_t start, int64_t count,
                             int32_t* out, int32_t points) const;

private:
    // Per level, one value per pair of the level below; level 0 holds one value per block of slots.
    template <typename T> struct Pyramid {
        std::vector<std::vector<T>> levels;
        void Resize(int64_t blocks);
        template <typename Combine> void Rebuild(int64_t firstBlock, int64_t lastBlock, Combine combine);
        template <typename Combine>
        T Query(int64_t firstBlock, int64_t endBlock, T identity, Combine combine) const;
    };

    void RecomputeSlots(const SlotHistory::View& view, int64_t first, int64_t last);

    const SlotHistory* history_ = nullptr;
    uint64_t generation_ = 0;
    int64_t covered_ = 0;
    Pyramid<double> shortTermSums_;
    Pyramid<double> momentarySums_;
    Pyramid<float> truePeakMaxima_;
    Pyramid<int32_t> pauseMaxima_;
    Pyramid<int32_t> stateMaxima_;
};

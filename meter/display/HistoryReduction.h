#pragma once

#include "meter/display/HugePageAllocator.h"
#include "meter/engine/SlotHistory.h"

#include <cstdint>
#include <utility>
#include <vector>

// The sums and maxima of the 10 ms histories over blocks of slots, arranged in levels, so that the history
// displays reduce a run of slots to one pixel in about the same time at any history length and any run
// length: sums of the short-term and momentary values (for averages) and maxima of the true-peak values,
// pause flags and slot states.
//
// Level 0 holds one entry per block of 32 slots; each level above holds one entry per group of 16 entries of
// the level below, up to a level of one entry. Beside its own sums and maxima, every entry keeps the sums of
// the entries before it in its group and the maxima of those before and of those after it, so that a run of
// whole entries takes a few entries near its two ends per level instead of a walk over the run. The partial
// blocks at a run's ends are read slot by slot, and only as far as needed: at most half a block for the sums
// (the block's sums less those of the rest), no true peaks when the part holds the block's largest, no flags
// of a column that holds one value throughout the block.
//
// Kept on the editor's thread and brought up to date at every draw from what changed since the last one:
// slots appended since then and the range of rewritten slots; a prepend, a shrink or a load's exchange
// rebuilds it once. An update recomputes the blocks of the changed slots and the groups above them, at most
// 16 entries per group. Every draw takes its changes first and its view second, then updates with both:
//
//     const HistoryReduction::Changes changes = reduction.TakeChanges(*histories);
//     const SlotHistory::View view = histories->Read();
//     reduction.Update(view, changes);
//
// so that a write the update missed is among the next draw's changes; the update reads the layout
// generation again, so that a change of layout between the changes and the view rebuilds it. One reduction
// serves all readers of one history (the history's rewritten range is taken by exactly one reader).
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

    // A reduction asked for: at which version of the reduction, of which slots, to how many points, and
    // which of the optional curves; equal requests give equal curves.
    struct Request {
        uint64_t version = 0;
        int64_t start = -1;
        int64_t count = -1;
        int32_t points = 0;
        bool shortTerm = false;
        bool momentary = false;
        bool truePeak = false;
        bool slotStates = false;
        bool operator==(const Request&) const = default;
    };

    static constexpr int64_t kBlockSlots = 32;
    static constexpr int64_t kGroupEntries = 16;

    Changes TakeChanges(SlotHistory& history);
    void Update(const SlotHistory::View& view, const Changes& changes);

    // Number of slots the reduction covers (the length of the view of the last update).
    int64_t Size() const { return covered_; }
    // Changes with every update that finds slots added, rewritten or gone: while it stays, Resample reduces
    // the same slots to the same values.
    uint64_t Version() const { return version_; }

    // Reduces `count` slots of the view of the last update from `start` on to `points` values per curve, as
    // ResampleArray does with kind DropSample (and ResampleArrayMax for the flags): point d reduces the run
    // of slots from trunc(d × r) up to the next point's, r = (count − 1) / (points − 1); the last point is
    // the last slot. Averages are formed in double precision; maxima are exact.
    void Resample(const SlotHistory::View& view, int64_t start, int64_t count, int32_t points,
                  const Curves& out) const;
    // The same into curves that hold this resampling as of version `since`: writes only the points that may
    // have changed since (every point unless `since` is the version before the last update that changed it).
    void ResampleChanged(const SlotHistory::View& view, int64_t start, int64_t count, int32_t points,
                         const Curves& out, uint64_t since) const;

private:
    struct Sums {
        double shortTerm;
        double momentary;
    };
    struct Maxima {
        float truePeak;
        int32_t pause;
        int32_t slotState;
    };
    struct Node {
        Sums sums;
        Maxima maxima;
    };
    // One entry of a level: its own reduction, what its group holds beside it (sums and maxima before it, the
    // maxima after it) and, at level 0, what lets a part of the block skip reading its slots. 72 bytes.
    //
    // A run's ends need the entries on both sides of the block where it ends, and of that block's group: the
    // reductions from the group's start up to an entry, and from the entry after it to the group's end. Each
    // entry holds both for its neighbours, bit for bit as the neighbours give them (the sums after it are its
    // sums before it plus its own, as the group was summed), so that an end reads one entry per level.
    struct Entry {
        Sums sums;
        Maxima maxima;
        uint8_t peakAt;  // the block's first slot holding its true-peak maximum (kNowhere: none)
        uint8_t uniform; // kUniformPause, kUniformSlotState: the column holds one value throughout
        // Its slots hold a loudness value that would swamp the others in a difference of sums: a part of it
        // is added up, not taken as its sums less those of the rest.
        bool hugeValues;
        uint8_t unused;
        Sums sumsBefore;
        Maxima maximaBefore;
        // The maxima of the entries after it in its group, as the next entry reduces its own and those after
        // it (the larger of a maximum and zero of the other sign depends on the order).
        Maxima maximaFromNext;
    };
    // Which columns a resampling reads.
    static constexpr uint32_t kSums = 1;
    static constexpr uint32_t kTruePeak = 2;
    static constexpr uint32_t kPause = 4;
    static constexpr uint32_t kSlotState = 8;
    static constexpr uint8_t kUniformPause = 1;
    static constexpr uint8_t kUniformSlotState = 2;
    static constexpr uint8_t kNowhere = 0xFF;

    static Maxima Larger(const Maxima& a, const Maxima& b) {
        return {a.truePeak < b.truePeak ? b.truePeak : a.truePeak, a.pause < b.pause ? b.pause : a.pause,
                a.slotState < b.slotState ? b.slotState : a.slotState};
    }
    static Node Combine(const Node& a, const Node& b) {
        return {{a.sums.shortTerm + b.sums.shortTerm, a.sums.momentary + b.sums.momentary},
                Larger(a.maxima, b.maxima)};
    }
    static const Node kEmpty;

    void RecomputeBlocks(const SlotHistory::View& view, int64_t firstBlock, int64_t lastBlock);
    // A block's own reduction from its `count` slots, column by column (read in place, or copies).
    template <typename Float, typename Int>
    static void SummariseBlock(const Float* shortTerm, const Float* momentary, const Float* truePeak,
                               const Int* pauseFlags, const Int* slotStates, int64_t count, Entry& entry);
    void RecomputeGroups(size_t level, int64_t firstEntry, int64_t lastEntry);
    // The sums of the loudness values of `count` slots from `first` on, each summed as a block's are.
    static Sums SumsOf(const SlotHistory::View& view, int64_t first, int64_t count);
    // A block split at slot `at` (not its first): the reductions of its slots before `at` and from it on.
    struct Split {
        int64_t at = -1;
        Node before;
        Node from;
    };
    // Adds the slots [first, end) of one block to `result`, reading only the columns in `need`.
    void AddSlots(const SlotHistory::View& view, int64_t first, int64_t end, uint32_t need,
                  Node& result) const;
    // The same for the maxima alone.
    void AddMaxima(const SlotHistory::View& view, int64_t first, int64_t end, uint32_t need,
                   Maxima& result) const;
    // The two parts of the block that holds slot `at`, each reduced as AddSlots reduces it.
    Split SplitBlock(const SlotHistory::View& view, int64_t at, uint32_t need) const;
    // The reduction of the entries [first, last] of a level.
    Node ReduceEntries(size_t level, int64_t first, int64_t last) const;
    // Entries of one group: from `first` to the group's end, from the group's start to `last`, and [first,
    // last] by reading every entry. The first two read the entry before `first` or after `last` where the
    // group holds one. At level 0 that is the block next to the run's whole blocks, which is read anyway
    // where the run starts or ends inside it.
    Node ToGroupEnd(size_t level, int64_t first) const;
    Node FromGroupStart(size_t level, int64_t last) const;
    Node EachEntry(size_t level, int64_t first, int64_t last) const;
    // The reduction of the slots [first, end). `carried` is the split of the block where the run ends, kept
    // for the next run, which begins there.
    Node Reduce(const SlotHistory::View& view, int64_t first, int64_t end, uint32_t need,
                Split& carried) const;
    // The run of slots [first, end) that point d of `points` reduces, of `count` slots.
    static std::pair<int64_t, int64_t> RunOf(int32_t d, int64_t count, int32_t points);
    // Resample from point `firstPoint` on.
    void ResampleFrom(const SlotHistory::View& view, int64_t start, int64_t count, int32_t points,
                      const Curves& out, int32_t firstPoint) const;
    // Starts the fetches of what reducing the runs that meet at slot `at` reads.
    void Prefetch(const SlotHistory::View& view, int64_t at, uint32_t need) const;
    const Entry& At(size_t level, int64_t index) const { return levels_[level][static_cast<size_t>(index)]; }

    const SlotHistory* history_ = nullptr;
    uint64_t generation_ = 0;
    // Whether the last rebuild's view was known to hold the layout of generation_.
    bool settled_ = true;
    int64_t covered_ = 0;
    uint64_t version_ = 0;
    // The last update that changed the version: the version before it and the first slot it changed.
    struct Change {
        uint64_t since = 0;
        int64_t firstSlot = 0;
    };
    Change lastChange_;
    // Level 0 holds the blocks, each level above the groups of the one below; the last holds one entry. A
    // resampling reads one entry per run end and level, far apart: in huge pages, the large levels cost few
    // misses of the address translations.
    std::vector<std::vector<Entry, HugePageAllocator<Entry>>> levels_;
};

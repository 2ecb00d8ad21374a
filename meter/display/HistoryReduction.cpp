#include "meter/display/HistoryReduction.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int64_t kBlock = HistoryReduction::kBlockSlots;
constexpr int64_t kGroup = HistoryReduction::kGroupEntries;

// Measured loudness and true peaks stay within ±1000 dB. Up to this magnitude a history's sums in double
// precision err far less than a float's rounding of an average, so a part's sum may be taken as the whole's
// less the rest's; a larger value (only a damaged state brings one) or one beyond the finite ones would swamp
// the rest in such a difference.
constexpr double kOrdinaryMagnitude = 1e6;

bool HoldsHugeValues(const float* values, int64_t count) {
    bool huge = false;
    for (int64_t i = 0; i < count; ++i)
        huge |= !(std::fabs(values[i]) <= kOrdinaryMagnitude);
    return huge;
}

// Hands the indices 0 to count − 1 to `step` in four lanes side by side, so that the steps of a fold overlap:
// index i on lane i mod 4 while four remain, the rest on lane 0.
template <typename Step> void ForEachLane(int64_t count, Step step) {
    int64_t i = 0;
    for (; i + 4 <= count; i += 4) {
        for (int lane = 0; lane < 4; ++lane)
            step(lane, i + lane);
    }
    for (; i < count; ++i)
        step(0, i);
}

// Folds `count` values (`values[0]` on, an array or a column's stretch) into `seed` lane by lane, then the
// lanes: for maxima and minima the order does not matter, and a sum of a block's floats in double precision
// changes at most in its last bits.
template <typename Result, typename Values, typename Fold>
Result FoldOf(const Values& values, int64_t count, Result seed, Fold fold) {
    Result lanes[4] = {seed, seed, seed, seed};
    ForEachLane(
        count, [&](int lane, int64_t i) { lanes[lane] = fold(lanes[lane], static_cast<Result>(values[i])); });
    return fold(fold(lanes[0], lanes[1]), fold(lanes[2], lanes[3]));
}

// The values of a column from `first` on, read in place.
template <typename T> struct ColumnFrom {
    HistoryColumn<T> column;
    int64_t first;
    T operator[](int64_t i) const { return column[first + i]; }
};

// A larger value replaces the running maximum, as the resampling's maximum does.
constexpr auto LargerValue = [](auto a, auto b) { return a < b ? b : a; };
constexpr auto SmallerValue = [](auto a, auto b) { return b < a ? b : a; };
constexpr auto Add = [](double a, double b) { return a + b; };

template <typename T> T MaximumOf(const T* values, int64_t count) {
    return FoldOf(values, count, std::numeric_limits<T>::lowest(), LargerValue);
}

double SumOf(const float* values, int64_t count) {
    return FoldOf(values, count, 0.0, Add);
}

// The maximum of `count` values of a column from `first` on.
template <typename T> T MaximumOf(const HistoryColumn<T>& column, int64_t first, int64_t count) {
    return FoldOf(ColumnFrom<T>{column, first}, count, std::numeric_limits<T>::lowest(), LargerValue);
}

} // namespace

const HistoryReduction::Node HistoryReduction::kEmpty{{0.0, 0.0},
                                                      {std::numeric_limits<float>::lowest(),
                                                       std::numeric_limits<int32_t>::lowest(),
                                                       std::numeric_limits<int32_t>::lowest()}};

HistoryReduction::Changes HistoryReduction::TakeChanges(SlotHistory& history) {
    return {&history, history.LayoutGeneration(), history.TakeRewritten()};
}

void HistoryReduction::Update(const SlotHistory::View& view, const Changes& changes) {
    const int64_t size = view.Size();
    if (changes.history != history_ || changes.generation != generation_ || size < covered_) {
        history_ = changes.history;
        generation_ = changes.generation;
        covered_ = 0;
        ++version_;
    }
    size_t level = 0;
    for (int64_t n = (size + kBlock - 1) / kBlock; n > 0;
         n = n > 1 ? (n + kGroup - 1) / kGroup : 0, ++level) {
        if (levels_.size() <= level)
            levels_.emplace_back();
        levels_[level].resize(static_cast<size_t>(n));
    }
    levels_.resize(level);

    const int64_t rewrittenFirst = std::max<int64_t>(changes.rewritten.first, 0);
    const int64_t rewrittenLast = std::min(changes.rewritten.last, covered_ - 1);
    if (rewrittenFirst <= rewrittenLast)
        RecomputeBlocks(view, rewrittenFirst / kBlock, rewrittenLast / kBlock);
    if (covered_ < size)
        RecomputeBlocks(view, covered_ / kBlock, (size - 1) / kBlock);
    if (rewrittenFirst <= rewrittenLast || covered_ != size)
        ++version_;
    covered_ = size;
}

void HistoryReduction::RecomputeBlocks(const SlotHistory::View& view, int64_t firstBlock, int64_t lastBlock) {
    // The slots are read a few blocks at a time, column by column.
    constexpr int64_t kChunkBlocks = 16;
    float shortTerm[kChunkBlocks * kBlock];
    float momentary[kChunkBlocks * kBlock];
    float truePeak[kChunkBlocks * kBlock];
    int32_t pauseFlags[kChunkBlocks * kBlock];
    int32_t slotStates[kChunkBlocks * kBlock];
    for (int64_t chunk = firstBlock; chunk <= lastBlock; chunk += kChunkBlocks) {
        const int64_t chunkStart = chunk * kBlock;
        const int64_t chunkEnd =
            std::min((std::min(chunk + kChunkBlocks, lastBlock + 1)) * kBlock, view.Size());
        const int64_t slots = chunkEnd - chunkStart;
        view.ShortTerm().Copy(chunkStart, slots, shortTerm);
        view.Momentary().Copy(chunkStart, slots, momentary);
        view.TruePeak().Copy(chunkStart, slots, truePeak);
        view.PauseFlags().Copy(chunkStart, slots, pauseFlags);
        view.SlotStates().Copy(chunkStart, slots, slotStates);
        for (int64_t first = 0; first < slots; first += kBlock) {
            const int64_t count = std::min(slots - first, kBlock);
            Entry& entry = levels_[0][static_cast<size_t>((chunkStart + first) / kBlock)];
            entry.sums = {SumOf(shortTerm + first, count), SumOf(momentary + first, count)};
            entry.hugeValues =
                HoldsHugeValues(shortTerm + first, count) || HoldsHugeValues(momentary + first, count);
            const float* peaks = truePeak + first;
            const float peak = MaximumOf(peaks, count);
            const auto peakAt = std::find(peaks, peaks + count, peak) - peaks;
            entry.peakAt = peakAt < count ? static_cast<uint8_t>(peakAt) : kNowhere;
            // The maximum of a column, and whether every value of it is that one.
            entry.uniform = 0;
            auto reduceFlags = [&](const int32_t* flags, uint8_t bit) {
                const int32_t maximum = MaximumOf(flags, count);
                const int32_t minimum =
                    FoldOf(flags, count, std::numeric_limits<int32_t>::max(), SmallerValue);
                entry.uniform |= minimum == maximum ? bit : 0;
                return maximum;
            };
            entry.maxima = {peak, reduceFlags(pauseFlags + first, kUniformPause),
                            reduceFlags(slotStates + first, kUniformSlotState)};
        }
    }
    RecomputeGroups(0, firstBlock, lastBlock);
}

void HistoryReduction::RecomputeGroups(size_t level, int64_t firstEntry, int64_t lastEntry) {
    for (; level < levels_.size(); ++level) {
        std::vector<Entry>& entries = levels_[level];
        const auto n = static_cast<int64_t>(entries.size());
        for (int64_t group = firstEntry / kGroup; group <= lastEntry / kGroup; ++group) {
            const int64_t begin = group * kGroup;
            const int64_t end = std::min(begin + kGroup, n);
            Node before = kEmpty;
            bool hugeValues = false;
            for (int64_t i = begin; i < end; ++i) {
                Entry& entry = entries[static_cast<size_t>(i)];
                entry.sumsBefore = before.sums;
                entry.maximaBefore = before.maxima;
                before = Combine(before, {entry.sums, entry.maxima});
                hugeValues = hugeValues || entry.hugeValues;
            }
            if (level + 1 < levels_.size()) {
                Entry& above = levels_[level + 1][static_cast<size_t>(group)];
                above.sums = before.sums;
                above.maxima = before.maxima;
                above.hugeValues = hugeValues;
            }
            Maxima after = kEmpty.maxima;
            for (int64_t i = end - 1; i >= begin; --i) {
                Entry& entry = entries[static_cast<size_t>(i)];
                entry.maximaAfter = after;
                after = Larger(after, entry.maxima);
            }
        }
        firstEntry /= kGroup;
        lastEntry /= kGroup;
    }
}

HistoryReduction::Sums HistoryReduction::SumsOf(const SlotHistory::View& view, int64_t first, int64_t count) {
    const ColumnFrom<float> shortTerm{view.ShortTerm(), first};
    const ColumnFrom<float> momentary{view.Momentary(), first};
    double shortTermLanes[4] = {0.0, 0.0, 0.0, 0.0};
    double momentaryLanes[4] = {0.0, 0.0, 0.0, 0.0};
    ForEachLane(count, [&](int lane, int64_t i) {
        shortTermLanes[lane] += shortTerm[i];
        momentaryLanes[lane] += momentary[i];
    });
    auto total = [](const double* lanes) { return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]); };
    return {total(shortTermLanes), total(momentaryLanes)};
}

void HistoryReduction::AddSlots(const SlotHistory::View& view, int64_t first, int64_t end, uint32_t need,
                                Node& result) const {
    const int64_t b = first / kBlock;
    const Entry& block = At(0, b);
    const int64_t blockStart = b * kBlock;
    const int64_t blockEnd = std::min(blockStart + kBlock, covered_);
    const int64_t count = end - first;
    if (need & kSums) {
        // More than half the block: the block's sums less those of the slots outside the part, unless a huge
        // value would swamp the part in that difference.
        const int64_t outside = (blockEnd - blockStart) - count;
        if (outside < count && !block.hugeValues) {
            const Sums before = SumsOf(view, blockStart, first - blockStart);
            const Sums after = SumsOf(view, end, blockEnd - end);
            result.sums.shortTerm += block.sums.shortTerm - (before.shortTerm + after.shortTerm);
            result.sums.momentary += block.sums.momentary - (before.momentary + after.momentary);
        } else {
            const Sums part = SumsOf(view, first, count);
            result.sums.shortTerm += part.shortTerm;
            result.sums.momentary += part.momentary;
        }
    }
    AddMaxima(view, first, end, need, result.maxima);
}

HistoryReduction::Split HistoryReduction::SplitBlock(const SlotHistory::View& view, int64_t at,
                                                     uint32_t need) const {
    const int64_t b = at / kBlock;
    const Entry& block = At(0, b);
    const int64_t blockStart = b * kBlock;
    const int64_t blockEnd = std::min(blockStart + kBlock, covered_);
    Split split{at, kEmpty, kEmpty};
    if (need & kSums) {
        // Each part's sums as AddSlots forms them: the smaller part's added up, the larger's the block's less
        // the smaller's; both added up when they are of one size or a huge value would swamp the difference.
        const int64_t beforeCount = at - blockStart;
        const int64_t fromCount = blockEnd - at;
        auto less = [](const Sums& a, const Sums& b) {
            return Sums{a.shortTerm - b.shortTerm, a.momentary - b.momentary};
        };
        if (block.hugeValues || beforeCount == fromCount) {
            split.before.sums = SumsOf(view, blockStart, beforeCount);
            split.from.sums = SumsOf(view, at, fromCount);
        } else if (beforeCount < fromCount) {
            split.before.sums = SumsOf(view, blockStart, beforeCount);
            split.from.sums = less(block.sums, split.before.sums);
        } else {
            split.from.sums = SumsOf(view, at, fromCount);
            split.before.sums = less(block.sums, split.from.sums);
        }
    }
    AddMaxima(view, blockStart, at, need, split.before.maxima);
    AddMaxima(view, at, blockEnd, need, split.from.maxima);
    return split;
}

void HistoryReduction::AddMaxima(const SlotHistory::View& view, int64_t first, int64_t end, uint32_t need,
                                 Maxima& result) const {
    const int64_t b = first / kBlock;
    const Entry& block = At(0, b);
    const int64_t blockStart = b * kBlock;
    const int64_t count = end - first;
    if (need & kTruePeak) {
        // A part that holds the block's largest true peak has it for its maximum.
        if (block.peakAt != kNowhere && first <= blockStart + block.peakAt &&
            blockStart + block.peakAt < end) {
            result.truePeak = LargerValue(result.truePeak, block.maxima.truePeak);
        } else {
            result.truePeak = LargerValue(result.truePeak, MaximumOf(view.TruePeak(), first, count));
        }
    }
    // A column that holds one value throughout the block needs no read.
    auto addFlags = [&](const HistoryColumn<int32_t>& column, int32_t blockMaximum, uint8_t uniformBit,
                        int32_t& maximum) {
        if (block.uniform & uniformBit) {
            maximum = LargerValue(maximum, blockMaximum);
            return;
        }
        maximum = LargerValue(maximum, MaximumOf(column, first, count));
    };
    if (need & kPause)
        addFlags(view.PauseFlags(), block.maxima.pause, kUniformPause, result.pause);
    if (need & kSlotState)
        addFlags(view.SlotStates(), block.maxima.slotState, kUniformSlotState, result.slotState);
}

HistoryReduction::Node HistoryReduction::FromGroupStart(size_t level, int64_t last) const {
    const Entry& entry = At(level, last);
    return {{entry.sumsBefore.shortTerm + entry.sums.shortTerm,
             entry.sumsBefore.momentary + entry.sums.momentary},
            Larger(entry.maximaBefore, entry.maxima)};
}

HistoryReduction::Node HistoryReduction::ToGroupEnd(size_t level, int64_t first) const {
    // Asked for an entry that is not its group's first, or for one of two groups: either way the level has
    // more than one entry, so a level above.
    const Entry& group = At(level + 1, first / kGroup);
    if (first % kGroup == 0)
        return {group.sums, group.maxima};
    // The group's sums less those before the entry; a group that holds a huge value adds its entries up
    // instead, so that the result is what their sum gives.
    if (group.hugeValues) {
        const int64_t end =
            std::min((first / kGroup + 1) * kGroup, static_cast<int64_t>(levels_[level].size()));
        return EachEntry(level, first, end - 1);
    }
    const Entry& entry = At(level, first);
    return {{group.sums.shortTerm - entry.sumsBefore.shortTerm,
             group.sums.momentary - entry.sumsBefore.momentary},
            Larger(entry.maxima, entry.maximaAfter)};
}

HistoryReduction::Node HistoryReduction::EachEntry(size_t level, int64_t first, int64_t last) const {
    Node result = kEmpty;
    for (int64_t i = first; i <= last; ++i) {
        const Entry& entry = At(level, i);
        result = Combine(result, {entry.sums, entry.maxima});
    }
    return result;
}

HistoryReduction::Node HistoryReduction::ReduceEntries(size_t level, int64_t first, int64_t last) const {
    Node left = kEmpty;
    Node right = kEmpty;
    for (;; ++level) {
        const int64_t firstGroup = first / kGroup;
        const int64_t lastGroup = last / kGroup;
        if (firstGroup == lastGroup) {
            const int64_t groupEnd =
                std::min((lastGroup + 1) * kGroup, static_cast<int64_t>(levels_[level].size()));
            const Node middle = first % kGroup == 0    ? FromGroupStart(level, last)
                                : last == groupEnd - 1 ? ToGroupEnd(level, first)
                                                       : EachEntry(level, first, last);
            return Combine(Combine(left, middle), right);
        }
        left = Combine(left, ToGroupEnd(level, first));
        right = Combine(FromGroupStart(level, last), right);
        first = firstGroup + 1;
        last = lastGroup - 1;
        if (first > last)
            return Combine(left, right);
    }
}

HistoryReduction::Node HistoryReduction::Reduce(const SlotHistory::View& view, int64_t first, int64_t end,
                                                uint32_t need, Split& carried) const {
    Node result = kEmpty;
    const int64_t firstBlock = first / kBlock;
    const int64_t endBlock = end / kBlock;
    if (firstBlock == endBlock) {
        AddSlots(view, first, end, need, result);
        return result;
    }
    // The block where the run begins is the one where the run before it ended, split at the same slot.
    int64_t firstWhole = firstBlock;
    if (first % kBlock != 0) {
        if (carried.at != first)
            carried = SplitBlock(view, first, need);
        result = carried.from;
        ++firstWhole;
    }
    if (end % kBlock != 0) {
        carried = SplitBlock(view, end, need);
        result = Combine(result, carried.before);
    }
    if (firstWhole < endBlock)
        result = Combine(result, ReduceEntries(0, firstWhole, endBlock - 1));
    return result;
}

void HistoryReduction::Prefetch(const SlotHistory::View& view, int64_t at, uint32_t need) const {
    if (need & kSums) {
        view.ShortTerm().Prefetch(at);
        view.Momentary().Prefetch(at);
    }
    if (need & kTruePeak)
        view.TruePeak().Prefetch(at);
    // The entries of the block and its two neighbours, and of their group.
    const int64_t block = at / kBlock;
    const int64_t lastBlock = static_cast<int64_t>(levels_[0].size()) - 1;
    const auto* first = reinterpret_cast<const char*>(&At(0, std::max<int64_t>(block - 1, 0)));
    const auto* last = reinterpret_cast<const char*>(&At(0, std::min(block + 1, lastBlock)) + 1) - 1;
    for (const char* line = first; line < last; line += 64)
        __builtin_prefetch(line);
    __builtin_prefetch(last);
    if (levels_.size() > 1)
        __builtin_prefetch(&At(1, block / kGroup));
}

void HistoryReduction::Resample(const SlotHistory::View& view, int64_t start, int64_t count, int32_t points,
                                const Curves& out) const {
    if (count <= 0 || points <= 0)
        return;
    const uint32_t need = (out.shortTermAverage || out.momentaryAverage ? kSums : 0) |
                          (out.truePeakMaximum ? kTruePeak : 0) | (out.pauseMaximum ? kPause : 0) |
                          (out.slotStateMaximum ? kSlotState : 0);
    const double spacing =
        points > 1 ? static_cast<double>(count - 1) / (points - 1) : static_cast<double>(count - 1);
    // In a long history the runs' ends lie far apart: the reads where the run a few points ahead begins (and
    // the one before it ends) are started early, so that their memory latencies overlap.
    constexpr int32_t kPrefetchAhead = 4;
    const bool prefetch = spacing >= 2 * kBlock;
    Split carried;
    for (int32_t d = 0; d < points; ++d) {
        if (prefetch && d + kPrefetchAhead < points)
            Prefetch(view, start + static_cast<int64_t>((d + kPrefetchAhead) * spacing), need);
        // Where point d's run of slots starts; the last point is the last slot.
        const double position =
            (points > 1 && d == points - 1) ? static_cast<double>(count - 1) : d * spacing;
        const auto first = static_cast<int64_t>(position);
        // A run of no slots (the last point, or fewer slots than points) takes the slot at the position.
        const int64_t end =
            std::max(std::min(static_cast<int64_t>(position + spacing), count - 1), first + 1);
        const Node run = Reduce(view, start + first, start + end, need, carried);
        const auto n = static_cast<double>(end - first);
        const auto i = static_cast<size_t>(d);
        if (out.shortTermAverage)
            out.shortTermAverage[i] = static_cast<float>(run.sums.shortTerm / n);
        if (out.momentaryAverage)
            out.momentaryAverage[i] = static_cast<float>(run.sums.momentary / n);
        if (out.truePeakMaximum)
            out.truePeakMaximum[i] = run.maxima.truePeak;
        if (out.pauseMaximum)
            out.pauseMaximum[i] = run.maxima.pause;
        if (out.slotStateMaximum)
            out.slotStateMaximum[i] = run.maxima.slotState;
    }
}

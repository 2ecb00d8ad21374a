#include "meter/display/HistoryReduction.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

constexpr int64_t kBlock = HistoryReduction::kBlockSlots;
constexpr int64_t kGroup = HistoryReduction::kGroupEntries;

// Measured loudness and true peaks stay within ±1000 dB. Up to this magnitude a history's sums in double
// precision err far less than a float's rounding of an average, so a part's sum may be taken as the whole's
// less the rest's; a larger value (only a damaged state brings one) or one beyond the finite ones would swamp
// the rest in such a difference.
constexpr double kOrdinaryMagnitude = 1e6;

typedef float Floats __attribute__((vector_size(16)));
typedef double Doubles __attribute__((vector_size(32)));
typedef int32_t Ints __attribute__((vector_size(16)));

// A value of a column read in place, or of a copy.
template <typename T> T ValueOf(const std::atomic<T>& value) {
    return value.load(std::memory_order_relaxed);
}
template <typename T> T ValueOf(const T& value) {
    return value;
}

// Four values side by side, one in each lane.
template <typename Value> auto LanesOf(const Value* values) {
    using Lanes = std::conditional_t<std::is_same_v<decltype(ValueOf(*values)), float>, Floats, Ints>;
    return Lanes{ValueOf(values[0]), ValueOf(values[1]), ValueOf(values[2]), ValueOf(values[3])};
}

// A larger value replaces the running maximum, as the resampling's maximum does.
constexpr auto LargerValue = [](auto a, auto b) { return a < b ? b : a; };

// Folds of a column's stretch in four lanes side by side, so that the steps overlap: value i on lane i mod 4
// while four remain, the rest on lane 0, then the lanes. Every sum and maximum of slots is folded in this
// order (a sum of a block's floats in double precision changes with it at most in its last bits).
template <typename Value> double SumOf(const Value* values, int64_t count) {
    // Lanes 0 and 1 apart from lanes 2 and 3, each pair one register wide.
    typedef double Pair __attribute__((vector_size(16)));
    Pair low = {0.0, 0.0};
    Pair high = {0.0, 0.0};
    int64_t i = 0;
    for (; i + 4 <= count; i += 4) {
        low += Pair{ValueOf(values[i]), ValueOf(values[i + 1])};
        high += Pair{ValueOf(values[i + 2]), ValueOf(values[i + 3])};
    }
    for (; i < count; ++i)
        low[0] += ValueOf(values[i]);
    return (low[0] + low[1]) + (high[0] + high[1]);
}
template <typename Value> auto MaximumOf(const Value* values, int64_t count) {
    using T = decltype(ValueOf(*values));
    constexpr T kLowest = std::numeric_limits<T>::lowest();
    auto lanes = decltype(LanesOf(values)){kLowest, kLowest, kLowest, kLowest};
    int64_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const auto next = LanesOf(values + i);
        lanes = lanes < next ? next : lanes;
    }
    for (; i < count; ++i)
        lanes[0] = LargerValue(lanes[0], ValueOf(values[i]));
    return LargerValue(LargerValue(lanes[0], lanes[1]), LargerValue(lanes[2], lanes[3]));
}

// Hands `use` the `count` values (one to a block's) of a column from `first` on side by side: in place, or
// copied when they lie across two segments (after a prepend of a number of slots not a multiple of a block).
template <typename T, typename Use>
auto WithStretch(const HistoryColumn<T>& column, int64_t first, int64_t count, Use use) {
    const auto [values, inPlace] = column.Stretch(first, count);
    if (inPlace == count)
        return use(values);
    T copy[kBlock];
    column.Copy(first, count, copy);
    return use(static_cast<const T*>(copy));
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
    const uint64_t versionBefore = version_;
    // The changes' generation was read before the view was taken. Read again, the same even generation says
    // that no change of layout came between, so the kept blocks and the view hold the same slots. Otherwise
    // the view may hold either layout: the reduction is built afresh from it, and again at the next update.
    const bool settled = changes.history && changes.generation % 2 == 0 &&
                         changes.history->LayoutGeneration() == changes.generation;
    if (!settled || !settled_ || changes.history != history_ || changes.generation != generation_ ||
        size < covered_) {
        history_ = changes.history;
        generation_ = changes.generation;
        settled_ = settled;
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
    if (version_ != versionBefore) {
        // Slots from here on changed (or, growing the last block, its blocks' reduction did).
        lastChange_ = {versionBefore, rewrittenFirst <= rewrittenLast ? rewrittenFirst : covered_};
    }
    covered_ = size;
}

void HistoryReduction::RecomputeBlocks(const SlotHistory::View& view, int64_t firstBlock, int64_t lastBlock) {
    const HistoryColumn<float> shortTerm = view.ShortTerm();
    const HistoryColumn<float> momentary = view.Momentary();
    const HistoryColumn<float> truePeak = view.TruePeak();
    const HistoryColumn<int32_t> pauseFlags = view.PauseFlags();
    const HistoryColumn<int32_t> slotStates = view.SlotStates();
    for (int64_t b = firstBlock; b <= lastBlock; ++b) {
        const int64_t first = b * kBlock;
        const int64_t count = std::min(kBlock, view.Size() - first);
        Entry& entry = levels_[0][static_cast<size_t>(b)];
        // The columns share their segments: a block lies within one in all of them or in none.
        const auto [inPlaceValues, inPlace] = shortTerm.Stretch(first, count);
        if (inPlace == count) {
            SummariseBlock(inPlaceValues, momentary.Stretch(first, count).first,
                           truePeak.Stretch(first, count).first, pauseFlags.Stretch(first, count).first,
                           slotStates.Stretch(first, count).first, count, entry);
            continue;
        }
        // A block across two segments (the history was prepended a number of slots that is not a multiple
        // of a block) is copied first.
        float shortTermCopy[kBlock];
        float momentaryCopy[kBlock];
        float truePeakCopy[kBlock];
        int32_t pauseCopy[kBlock];
        int32_t slotStateCopy[kBlock];
        shortTerm.Copy(first, count, shortTermCopy);
        momentary.Copy(first, count, momentaryCopy);
        truePeak.Copy(first, count, truePeakCopy);
        pauseFlags.Copy(first, count, pauseCopy);
        slotStates.Copy(first, count, slotStateCopy);
        SummariseBlock(shortTermCopy, momentaryCopy, truePeakCopy, pauseCopy, slotStateCopy, count, entry);
    }
    RecomputeGroups(0, firstBlock, lastBlock);
}

template <typename Float, typename Int>
void HistoryReduction::SummariseBlock(const Float* shortTerm, const Float* momentary, const Float* truePeak,
                                      const Int* pauseFlags, const Int* slotStates, int64_t count,
                                      Entry& entry) {
    // Four slots at a time, one in each lane: the sums and the true-peak maximum are folded in SumOf's order
    // (slot i on lane i mod 4 while four remain, the rest on lane 0, then the lanes); the flags' maxima and
    // minima and whether a value is huge do not depend on the order.
    constexpr float kLowestFloat = std::numeric_limits<float>::lowest();
    constexpr int32_t kLowestInt = std::numeric_limits<int32_t>::lowest();
    constexpr int32_t kLargestInt = std::numeric_limits<int32_t>::max();
    const auto limit = static_cast<float>(kOrdinaryMagnitude);
    const Floats above = {limit, limit, limit, limit};
    const Floats below = -above;
    Doubles shortTermLanes = {0.0, 0.0, 0.0, 0.0};
    Doubles momentaryLanes = shortTermLanes;
    Floats peakLanes = {kLowestFloat, kLowestFloat, kLowestFloat, kLowestFloat};
    Ints ordinary = {-1, -1, -1, -1};
    Ints pauseMaxima = {kLowestInt, kLowestInt, kLowestInt, kLowestInt};
    Ints pauseMinima = {kLargestInt, kLargestInt, kLargestInt, kLargestInt};
    Ints slotStateMaxima = pauseMaxima;
    Ints slotStateMinima = pauseMinima;
    // The true peaks as read, for the place of their maximum.
    float peaks[kBlock];
    int64_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const Floats shortTermValues = LanesOf(shortTerm + i);
        const Floats momentaryValues = LanesOf(momentary + i);
        const Floats peak = LanesOf(truePeak + i);
        const Ints pause = LanesOf(pauseFlags + i);
        const Ints slotState = LanesOf(slotStates + i);
        std::memcpy(peaks + i, &peak, sizeof peak);
        shortTermLanes += __builtin_convertvector(shortTermValues, Doubles);
        momentaryLanes += __builtin_convertvector(momentaryValues, Doubles);
        // Not a number fails both comparisons.
        ordinary &= (shortTermValues <= above) & (shortTermValues >= below) & (momentaryValues <= above) &
                    (momentaryValues >= below);
        peakLanes = peakLanes < peak ? peak : peakLanes;
        pauseMaxima = pauseMaxima < pause ? pause : pauseMaxima;
        pauseMinima = pause < pauseMinima ? pause : pauseMinima;
        slotStateMaxima = slotStateMaxima < slotState ? slotState : slotStateMaxima;
        slotStateMinima = slotState < slotStateMinima ? slotState : slotStateMinima;
    }
    bool huge = !(ordinary[0] & ordinary[1] & ordinary[2] & ordinary[3]);
    int32_t pauseMaximum =
        std::max(std::max(pauseMaxima[0], pauseMaxima[1]), std::max(pauseMaxima[2], pauseMaxima[3]));
    int32_t pauseMinimum =
        std::min(std::min(pauseMinima[0], pauseMinima[1]), std::min(pauseMinima[2], pauseMinima[3]));
    int32_t slotStateMaximum = std::max(std::max(slotStateMaxima[0], slotStateMaxima[1]),
                                        std::max(slotStateMaxima[2], slotStateMaxima[3]));
    int32_t slotStateMinimum = std::min(std::min(slotStateMinima[0], slotStateMinima[1]),
                                        std::min(slotStateMinima[2], slotStateMinima[3]));
    for (; i < count; ++i) {
        const float shortTermValue = ValueOf(shortTerm[i]);
        const float momentaryValue = ValueOf(momentary[i]);
        shortTermLanes[0] += shortTermValue;
        momentaryLanes[0] += momentaryValue;
        huge |= !(std::fabs(shortTermValue) <= kOrdinaryMagnitude) ||
                !(std::fabs(momentaryValue) <= kOrdinaryMagnitude);
        peaks[i] = ValueOf(truePeak[i]);
        peakLanes[0] = LargerValue(peakLanes[0], peaks[i]);
        const int32_t pause = ValueOf(pauseFlags[i]);
        const int32_t slotState = ValueOf(slotStates[i]);
        pauseMaximum = std::max(pauseMaximum, pause);
        pauseMinimum = std::min(pauseMinimum, pause);
        slotStateMaximum = std::max(slotStateMaximum, slotState);
        slotStateMinimum = std::min(slotStateMinimum, slotState);
    }
    auto total = [](const Doubles& sums) { return (sums[0] + sums[1]) + (sums[2] + sums[3]); };
    entry.sums = {total(shortTermLanes), total(momentaryLanes)};
    entry.hugeValues = huge;
    const float peak =
        LargerValue(LargerValue(peakLanes[0], peakLanes[1]), LargerValue(peakLanes[2], peakLanes[3]));
    const auto peakAt = std::find(peaks, peaks + count, peak) - peaks;
    entry.peakAt = peakAt < count ? static_cast<uint8_t>(peakAt) : kNowhere;
    entry.uniform = (pauseMinimum == pauseMaximum ? kUniformPause : 0) |
                    (slotStateMinimum == slotStateMaximum ? kUniformSlotState : 0);
    entry.maxima = {peak, pauseMaximum, slotStateMaximum};
}

void HistoryReduction::RecomputeGroups(size_t level, int64_t firstEntry, int64_t lastEntry) {
    for (; level < levels_.size(); ++level) {
        auto& entries = levels_[level];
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
            // `after` holds the maxima after entry i, `fromNext` those from entry i + 1 on as that one's own
            // and those after it.
            Maxima after = kEmpty.maxima;
            Maxima fromNext = kEmpty.maxima;
            for (int64_t i = end - 1; i >= begin; --i) {
                Entry& entry = entries[static_cast<size_t>(i)];
                entry.maximaFromNext = fromNext;
                fromNext = Larger(entry.maxima, after);
                after = Larger(after, entry.maxima);
            }
        }
        firstEntry /= kGroup;
        lastEntry /= kGroup;
    }
}

HistoryReduction::Sums HistoryReduction::SumsOf(const SlotHistory::View& view, int64_t first, int64_t count) {
    // No slots, none read: `first` may be the history's end, where no storage need follow.
    if (count == 0)
        return {0.0, 0.0};
    return WithStretch(view.ShortTerm(), first, count, [&](const auto* shortTerm) {
        return WithStretch(view.Momentary(), first, count, [&](const auto* momentary) {
            return Sums{SumOf(shortTerm, count), SumOf(momentary, count)};
        });
    });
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
            result.truePeak = LargerValue(
                result.truePeak, WithStretch(view.TruePeak(), first, count,
                                             [&](const auto* values) { return MaximumOf(values, count); }));
        }
    }
    // A column that holds one value throughout the block needs no read.
    auto addFlags = [&](const HistoryColumn<int32_t>& column, int32_t blockMaximum, uint8_t uniformBit,
                        int32_t& maximum) {
        if (block.uniform & uniformBit) {
            maximum = LargerValue(maximum, blockMaximum);
            return;
        }
        maximum = LargerValue(maximum, WithStretch(column, first, count, [&](const auto* values) {
                                  return MaximumOf(values, count);
                              }));
    };
    if (need & kPause)
        addFlags(view.PauseFlags(), block.maxima.pause, kUniformPause, result.pause);
    if (need & kSlotState)
        addFlags(view.SlotStates(), block.maxima.slotState, kUniformSlotState, result.slotState);
}

HistoryReduction::Node HistoryReduction::FromGroupStart(size_t level, int64_t last) const {
    // The next entry of the group holds this sum and these maxima as its own before it.
    const int64_t next = last + 1;
    if (next % kGroup != 0 && next < static_cast<int64_t>(levels_[level].size())) {
        const Entry& entry = At(level, next);
        return {entry.sumsBefore, entry.maximaBefore};
    }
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
    // The entry before it, in its group: the sums before the entry are that one's before it plus its own.
    const Entry& previous = At(level, first - 1);
    return {{group.sums.shortTerm - (previous.sumsBefore.shortTerm + previous.sums.shortTerm),
             group.sums.momentary - (previous.sumsBefore.momentary + previous.sums.momentary)},
            previous.maximaFromNext};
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
    // The entries of the block and of its group, which hold what the runs meeting there read of their
    // neighbours.
    auto prefetchEntry = [this](size_t level, int64_t index) {
        const auto* entry = reinterpret_cast<const char*>(&At(level, index));
        __builtin_prefetch(entry);
        __builtin_prefetch(entry + sizeof(Entry) - 1);
    };
    const int64_t block = at / kBlock;
    prefetchEntry(0, block);
    if (levels_.size() > 1)
        prefetchEntry(1, block / kGroup);
}

std::pair<int64_t, int64_t> HistoryReduction::RunOf(int32_t d, int64_t count, int32_t points) {
    const double spacing =
        points > 1 ? static_cast<double>(count - 1) / (points - 1) : static_cast<double>(count - 1);
    // Where point d's run of slots starts; the last point is the last slot.
    const double position = (points > 1 && d == points - 1) ? static_cast<double>(count - 1) : d * spacing;
    const auto first = static_cast<int64_t>(position);
    // A run of no slots (the last point, or fewer slots than points) takes the slot at the position.
    const int64_t end = std::max(std::min(static_cast<int64_t>(position + spacing), count - 1), first + 1);
    return {first, end};
}

void HistoryReduction::Resample(const SlotHistory::View& view, int64_t start, int64_t count, int32_t points,
                                const Curves& out) const {
    ResampleFrom(view, start, count, points, out, 0);
}

void HistoryReduction::ResampleChanged(const SlotHistory::View& view, int64_t start, int64_t count,
                                       int32_t points, const Curves& out, uint64_t since) const {
    if (since == version_)
        return;
    // A run reads its slots, the rest of the blocks at its two ends, and before its start the rest of the
    // groups it takes whole entries from; nothing after the block where it ends. The points before the first
    // run that reaches a changed slot are as they were.
    const int64_t changed = since == lastChange_.since ? lastChange_.firstSlot : 0;
    int32_t firstChanged = 0;
    for (; firstChanged < points; ++firstChanged) {
        const int64_t end = start + RunOf(firstChanged, count, points).second;
        const int64_t reached = end % kBlock == 0 ? end : std::min((end / kBlock + 1) * kBlock, covered_);
        if (reached > changed)
            break;
    }
    ResampleFrom(view, start, count, points, out, firstChanged);
}

void HistoryReduction::ResampleFrom(const SlotHistory::View& view, int64_t start, int64_t count,
                                    int32_t points, const Curves& out, int32_t firstPoint) const {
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
    for (int32_t d = firstPoint; d < points; ++d) {
        if (prefetch && d + kPrefetchAhead < points)
            Prefetch(view, start + static_cast<int64_t>((d + kPrefetchAhead) * spacing), need);
        const auto [first, end] = RunOf(d, count, points);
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

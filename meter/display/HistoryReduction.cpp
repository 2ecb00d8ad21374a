#include "meter/display/HistoryReduction.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int64_t kBlock = HistoryReduction::kBlockSlots;
constexpr int64_t kGroup = HistoryReduction::kGroupEntries;

bool Finite(double a, double b) {
    return std::isfinite(a) && std::isfinite(b);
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
    }
    size_t level = 0;
    for (int64_t n = (size + kBlock - 1) / kBlock; n > 0; n = n > 1 ? (n + kGroup - 1) / kGroup : 0, ++level) {
        if (levels_.size() <= level)
            levels_.emplace_back();
        levels_[level].entries.resize(static_cast<size_t>(n));
        levels_[level].neighbours.resize(static_cast<size_t>(n));
    }
    levels_.resize(level);

    const int64_t rewrittenFirst = std::max<int64_t>(changes.rewritten.first, 0);
    const int64_t rewrittenLast = std::min(changes.rewritten.last, covered_ - 1);
    if (rewrittenFirst <= rewrittenLast)
        RecomputeBlocks(view, rewrittenFirst / kBlock, rewrittenLast / kBlock);
    if (covered_ < size)
        RecomputeBlocks(view, covered_ / kBlock, (size - 1) / kBlock);
    covered_ = size;
}

void HistoryReduction::RecomputeBlocks(const SlotHistory::View& view, int64_t firstBlock, int64_t lastBlock) {
    const HistoryColumn<float> shortTerm = view.ShortTerm();
    const HistoryColumn<float> momentary = view.Momentary();
    const HistoryColumn<float> truePeak = view.TruePeak();
    const HistoryColumn<int32_t> pauseFlags = view.PauseFlags();
    const HistoryColumn<int32_t> slotStates = view.SlotStates();
    std::vector<Entry>& blocks = levels_[0].entries;
    float values[kBlock];
    int32_t flags[kBlock];
    for (int64_t b = firstBlock; b <= lastBlock; ++b) {
        const int64_t first = b * kBlock;
        const int64_t count = std::min(view.Size() - first, kBlock);
        Node node = kEmpty;
        shortTerm.Copy(first, count, values);
        for (int64_t i = 0; i < count; ++i)
            node.sums.shortTerm += values[i];
        momentary.Copy(first, count, values);
        for (int64_t i = 0; i < count; ++i)
            node.sums.momentary += values[i];
        truePeak.Copy(first, count, values);
        for (int64_t i = 0; i < count; ++i)
            node.maxima.truePeak = node.maxima.truePeak < values[i] ? values[i] : node.maxima.truePeak;
        uint32_t uniform = 0;
        // The maximum of a column, and whether every value of it is that one.
        auto reduceFlags = [&](const HistoryColumn<int32_t>& column, int32_t& maximum, uint32_t bit) {
            column.Copy(first, count, flags);
            const auto [low, high] = std::minmax_element(flags, flags + count);
            maximum = *high;
            uniform |= *low == *high ? bit : 0;
        };
        reduceFlags(pauseFlags, node.maxima.pause, kUniformPause);
        reduceFlags(slotStates, node.maxima.slotState, kUniformSlotState);
        blocks[static_cast<size_t>(b)] = {node.sums, node.maxima, uniform};
    }
    RecomputeGroups(0, firstBlock, lastBlock);
}

void HistoryReduction::RecomputeGroups(size_t level, int64_t firstEntry, int64_t lastEntry) {
    for (; level < levels_.size(); ++level) {
        std::vector<Entry>& entries = levels_[level].entries;
        std::vector<Neighbours>& neighbours = levels_[level].neighbours;
        const auto n = static_cast<int64_t>(entries.size());
        for (int64_t group = firstEntry / kGroup; group <= lastEntry / kGroup; ++group) {
            const int64_t begin = group * kGroup;
            const int64_t end = std::min(begin + kGroup, n);
            Node before = kEmpty;
            for (int64_t i = begin; i < end; ++i) {
                const auto at = static_cast<size_t>(i);
                neighbours[at].sumsBefore = before.sums;
                neighbours[at].maximaBefore = before.maxima;
                before = Combine(before, {entries[at].sums, entries[at].maxima});
            }
            if (level + 1 < levels_.size())
                levels_[level + 1].entries[static_cast<size_t>(group)] = {before.sums, before.maxima, 0};
            Maxima after = kEmpty.maxima;
            for (int64_t i = end - 1; i >= begin; --i) {
                const auto at = static_cast<size_t>(i);
                neighbours[at].maximaAfter = after;
                after = Larger(after, entries[at].maxima);
            }
        }
        firstEntry /= kGroup;
        lastEntry /= kGroup;
    }
}

void HistoryReduction::AddSlots(const SlotHistory::View& view, int64_t first, int64_t end, uint32_t need,
                                Node& result) const {
    const Entry& block = levels_[0].entries[static_cast<size_t>(first / kBlock)];
    const int64_t count = end - first;
    float values[kBlock];
    int32_t flags[kBlock];
    // Four sums side by side, so that the additions overlap.
    auto sum = [&](const HistoryColumn<float>& column, double& total) {
        column.Copy(first, count, values);
        double lanes[4] = {0.0, 0.0, 0.0, 0.0};
        int64_t i = 0;
        for (; i + 4 <= count; i += 4) {
            for (int lane = 0; lane < 4; ++lane)
                lanes[lane] += values[i + lane];
        }
        for (; i < count; ++i)
            lanes[0] += values[i];
        total += (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    };
    if (need & kSums) {
        sum(view.ShortTerm(), result.sums.shortTerm);
        sum(view.Momentary(), result.sums.momentary);
    }
    if (need & kTruePeak) {
        view.TruePeak().Copy(first, count, values);
        float& maximum = result.maxima.truePeak;
        for (int64_t i = 0; i < count; ++i)
            maximum = maximum < values[i] ? values[i] : maximum;
    }
    // A column that holds one value throughout the block needs no read.
    auto addFlags = [&](const HistoryColumn<int32_t>& column, int32_t blockMaximum, uint32_t uniformBit,
                        int32_t& maximum) {
        if (block.uniform & uniformBit) {
            maximum = std::max(maximum, blockMaximum);
            return;
        }
        column.Copy(first, count, flags);
        for (int64_t i = 0; i < count; ++i)
            maximum = std::max(maximum, flags[i]);
    };
    if (need & kPause)
        addFlags(view.PauseFlags(), block.maxima.pause, kUniformPause, result.maxima.pause);
    if (need & kSlotState)
        addFlags(view.SlotStates(), block.maxima.slotState, kUniformSlotState, result.maxima.slotState);
}

HistoryReduction::Node HistoryReduction::FromGroupStart(size_t level, int64_t last) const {
    const auto at = static_cast<size_t>(last);
    const Entry& entry = levels_[level].entries[at];
    const Neighbours& around = levels_[level].neighbours[at];
    return {{around.sumsBefore.shortTerm + entry.sums.shortTerm, around.sumsBefore.momentary + entry.sums.momentary},
            Larger(around.maximaBefore, entry.maxima)};
}

HistoryReduction::Node HistoryReduction::ToGroupEnd(size_t level, int64_t first) const {
    // Not a group's first entry, so the level has more than one entry and a level above.
    const Entry& group = levels_[level + 1].entries[static_cast<size_t>(first / kGroup)];
    if (first % kGroup == 0)
        return {group.sums, group.maxima};
    const auto at = static_cast<size_t>(first);
    const Entry& entry = levels_[level].entries[at];
    const Neighbours& around = levels_[level].neighbours[at];
    // The group's sums less those before the entry; a group that holds a value beyond the finite ones adds its
    // entries up instead, so that the result is what their sum gives.
    if (!Finite(group.sums.shortTerm, group.sums.momentary)) {
        const int64_t end = std::min((first / kGroup + 1) * kGroup,
                                     static_cast<int64_t>(levels_[level].entries.size()));
        return EachEntry(level, first, end - 1);
    }
    return {{group.sums.shortTerm - around.sumsBefore.shortTerm, group.sums.momentary - around.sumsBefore.momentary},
            Larger(entry.maxima, around.maximaAfter)};
}

HistoryReduction::Node HistoryReduction::EachEntry(size_t level, int64_t first, int64_t last) const {
    Node result = kEmpty;
    for (int64_t i = first; i <= last; ++i) {
        const Entry& entry = levels_[level].entries[static_cast<size_t>(i)];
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
                std::min((lastGroup + 1) * kGroup, static_cast<int64_t>(levels_[level].entries.size()));
            const Node middle = first % kGroup == 0 ? FromGroupStart(level, last)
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
                                                uint32_t need) const {
    Node result = kEmpty;
    const int64_t firstBlock = first / kBlock;
    const int64_t endBlock = end / kBlock;
    if (firstBlock == endBlock) {
        AddSlots(view, first, end, need, result);
        return result;
    }
    int64_t firstWhole = firstBlock;
    if (first % kBlock != 0) {
        AddSlots(view, first, (firstBlock + 1) * kBlock, need, result);
        ++firstWhole;
    }
    if (end % kBlock != 0)
        AddSlots(view, endBlock * kBlock, end, need, result);
    if (firstWhole < endBlock)
        result = Combine(result, ReduceEntries(0, firstWhole, endBlock - 1));
    return result;
}

void HistoryReduction::Prefetch(const SlotHistory::View& view, int64_t at, uint32_t need) const {
    const int64_t block = at / kBlock;
    const int64_t blockStart = block * kBlock;
    const int64_t blockLast = std::min(blockStart + kBlock, view.Size()) - 1;
    auto slots = [&](const auto& column) {
        for (const int64_t slot : {blockStart, std::min(blockStart + kBlock / 2, blockLast), blockLast})
            column.Prefetch(slot);
    };
    if (need & kSums) {
        slots(view.ShortTerm());
        slots(view.Momentary());
    }
    if (need & kTruePeak)
        slots(view.TruePeak());
    const Level& blocks = levels_[0];
    const auto n = static_cast<int64_t>(blocks.entries.size());
    // The blocks on both sides of the one the runs meet in, and their groups above.
    const auto before = static_cast<size_t>(std::max<int64_t>(block - 1, 0));
    const auto after = static_cast<size_t>(std::min(block + 1, n - 1));
    __builtin_prefetch(&blocks.entries[before]);
    __builtin_prefetch(&blocks.entries[after]);
    __builtin_prefetch(&blocks.neighbours[before]);
    __builtin_prefetch(reinterpret_cast<const char*>(blocks.neighbours.data() + after + 1) - 1);
    if (levels_.size() > 1) {
        const Level& groups = levels_[1];
        __builtin_prefetch(&groups.entries[before / kGroup]);
        __builtin_prefetch(&groups.neighbours[before / kGroup]);
        __builtin_prefetch(&groups.entries[after / kGroup]);
        __builtin_prefetch(&groups.neighbours[after / kGroup]);
    }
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
    // Where point d's run of slots starts; the last point is the last slot.
    auto positionOf = [&](int32_t d) {
        return (points > 1 && d == points - 1) ? static_cast<double>(count - 1) : d * spacing;
    };
    // Runs of many slots read their ends far apart in a long history: the reads of the place where a run a
    // few points ahead starts (and the run before it ends) are started early, so that the latencies overlap.
    constexpr int32_t kPrefetchAhead = 6;
    const bool prefetch = spacing >= 2 * kBlock;
    for (int32_t d = 0; d < points; ++d) {
        if (prefetch && d + kPrefetchAhead < points)
            Prefetch(view, start + static_cast<int64_t>(positionOf(d + kPrefetchAhead)), need);
        const double position = positionOf(d);
        const auto first = static_cast<int64_t>(position);
        // A run of no slots (the last point, or fewer slots than points) takes the slot at the position.
        const int64_t end =
            std::max(std::min(static_cast<int64_t>(position + spacing), count - 1), first + 1);
        const Node run = Reduce(view, start + first, start + end, need);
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

#include "meter/display/HistoryReduction.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int64_t kBlock = HistoryReduction::kBlockSlots;

} // namespace

const HistoryReduction::Node HistoryReduction::kEmpty{0.0, 0.0, std::numeric_limits<float>::lowest(),
                                                      std::numeric_limits<int32_t>::lowest(),
                                                      std::numeric_limits<int32_t>::lowest()};

HistoryReduction::Node HistoryReduction::Combine(const Node& a, const Node& b) {
    // A larger value replaces the running maximum, as the resampling's maximum does.
    return {a.shortTermSum + b.shortTermSum, a.momentarySum + b.momentarySum,
            a.truePeakMaximum < b.truePeakMaximum ? b.truePeakMaximum : a.truePeakMaximum,
            std::max(a.pauseMaximum, b.pauseMaximum), std::max(a.slotStateMaximum, b.slotStateMaximum)};
}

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
    for (int64_t n = (size + kBlock - 1) / kBlock; n > 0; n = n > 1 ? (n + 1) / 2 : 0, ++level) {
        if (levels_.size() <= level)
            levels_.emplace_back();
        levels_[level].resize(static_cast<size_t>(n));
    }
    levels_.resize(level);

    const int64_t rewrittenFirst = std::max<int64_t>(changes.rewritten.first, 0);
    const int64_t rewrittenLast = std::min(changes.rewritten.last, covered_ - 1);
    if (rewrittenFirst <= rewrittenLast)
        RecomputeSlots(view, rewrittenFirst, rewrittenLast);
    if (covered_ < size)
        RecomputeSlots(view, covered_, size - 1);
    covered_ = size;
}

void HistoryReduction::RecomputeSlots(const SlotHistory::View& view, int64_t first, int64_t last) {
    int64_t firstBlock = first / kBlock;
    int64_t lastBlock = last / kBlock;
    std::vector<Node>& blocks = levels_[0];
    for (int64_t b = firstBlock; b <= lastBlock; ++b) {
        Node& block = blocks[static_cast<size_t>(b)];
        block = kEmpty;
        ReduceSlots(view, b * kBlock, std::min(view.Size(), (b + 1) * kBlock), block);
    }
    for (size_t level = 1; level < levels_.size(); ++level) {
        firstBlock /= 2;
        lastBlock /= 2;
        const std::vector<Node>& below = levels_[level - 1];
        std::vector<Node>& above = levels_[level];
        for (int64_t i = firstBlock; i <= lastBlock; ++i) {
            const auto left = static_cast<size_t>(2 * i);
            above[static_cast<size_t>(i)] =
                left + 1 < below.size() ? Combine(below[left], below[left + 1]) : below[left];
        }
    }
}

void HistoryReduction::ReduceSlots(const SlotHistory::View& view, int64_t first, int64_t end, Node& result) {
    const HistoryColumn<float> shortTerm = view.ShortTerm();
    const HistoryColumn<float> momentary = view.Momentary();
    const HistoryColumn<float> truePeak = view.TruePeak();
    const HistoryColumn<int32_t> pauseFlags = view.PauseFlags();
    const HistoryColumn<int32_t> slotStates = view.SlotStates();
    for (int64_t i = first; i < end; ++i) {
        result.shortTermSum += shortTerm[i];
        result.momentarySum += momentary[i];
        const float peak = truePeak[i];
        result.truePeakMaximum = result.truePeakMaximum < peak ? peak : result.truePeakMaximum;
        result.pauseMaximum = std::max(result.pauseMaximum, pauseFlags[i]);
        result.slotStateMaximum = std::max(result.slotStateMaximum, slotStates[i]);
    }
}

HistoryReduction::Node HistoryReduction::Reduce(const SlotHistory::View& view, int64_t first,
                                                int64_t end) const {
    Node result = kEmpty;
    int64_t firstBlock = (first + kBlock - 1) / kBlock;
    int64_t endBlock = end / kBlock;
    if (firstBlock >= endBlock) {
        ReduceSlots(view, first, end, result);
        return result;
    }
    ReduceSlots(view, first, firstBlock * kBlock, result);
    ReduceSlots(view, endBlock * kBlock, end, result);
    for (size_t level = 0; level < levels_.size() && firstBlock < endBlock; ++level) {
        const std::vector<Node>& nodes = levels_[level];
        if (firstBlock & 1)
            result = Combine(result, nodes[static_cast<size_t>(firstBlock++)]);
        if (endBlock & 1)
            result = Combine(result, nodes[static_cast<size_t>(--endBlock)]);
        firstBlock /= 2;
        endBlock /= 2;
    }
    return result;
}

void HistoryReduction::Resample(const SlotHistory::View& view, int64_t start, int64_t count, int32_t points,
                                const Curves& out) const {
    if (count <= 0 || points <= 0)
        return;
    const double spacing =
        points > 1 ? static_cast<double>(count - 1) / (points - 1) : static_cast<double>(count - 1);
    // Point d starts at this slot position; the last point sits on the last slot.
    auto positionOf = [&](int32_t d) {
        return (points > 1 && d == points - 1) ? static_cast<double>(count - 1) : d * spacing;
    };
    // Runs of many slots read their ends slot by slot, far apart in a long history: the reads of the run a
    // few points ahead are started early, so that the memory latencies overlap.
    constexpr int32_t kPrefetchAhead = 4;
    const bool prefetch = spacing >= 2 * kBlock;
    const HistoryColumn<float> columns[] = {view.ShortTerm(), view.Momentary(), view.TruePeak()};
    const HistoryColumn<int32_t> flagColumns[] = {view.PauseFlags(), view.SlotStates()};
    for (int32_t d = 0; d < points; ++d) {
        if (prefetch && d + kPrefetchAhead < points) {
            // The block around the run's start, where the run before ends too.
            const int64_t ahead = start + static_cast<int64_t>(positionOf(d + kPrefetchAhead));
            const int64_t blockStart = std::max(ahead - ahead % kBlock, start);
            const int64_t blockLast = std::min(blockStart + kBlock - 1, start + count - 1);
            for (const int64_t at : {blockStart, blockLast}) {
                for (const auto& column : columns)
                    column.Prefetch(at);
                for (const auto& column : flagColumns)
                    column.Prefetch(at);
            }
        }
        const double position = positionOf(d);
        const auto first = static_cast<int64_t>(position);
        // A run of no slots (the last point, or fewer slots than points) takes the slot at the position.
        const int64_t end =
            std::max(std::min(static_cast<int64_t>(position + spacing), count - 1), first + 1);
        const Node run = Reduce(view, start + first, start + end);
        const auto n = static_cast<double>(end - first);
        const auto i = static_cast<size_t>(d);
        if (out.shortTermAverage)
            out.shortTermAverage[i] = static_cast<float>(run.shortTermSum / n);
        if (out.momentaryAverage)
            out.momentaryAverage[i] = static_cast<float>(run.momentarySum / n);
        if (out.truePeakMaximum)
            out.truePeakMaximum[i] = run.truePeakMaximum;
        if (out.pauseMaximum)
            out.pauseMaximum[i] = run.pauseMaximum;
        if (out.slotStateMaximum)
            out.slotStateMaximum[i] = run.slotStateMaximum;
    }
}

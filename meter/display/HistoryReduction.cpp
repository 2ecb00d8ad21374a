#include "meter/display/HistoryReduction.h"

#include <algorithm>
#include <limits>

namespace {

using Column = HistoryReduction::Column;

constexpr int64_t kBlock = HistoryReduction::kBlockSlots;

HistoryColumn<float> FloatColumn(const SlotHistory::View& view, Column column) {
    switch (column) {
    case Column::ShortTerm:
        return view.ShortTerm();
    case Column::Momentary:
        return view.Momentary();
    default:
        return view.TruePeak();
    }
}

HistoryColumn<int32_t> FlagColumn(const SlotHistory::View& view, Column column) {
    return column == Column::PauseFlags ? view.PauseFlags() : view.SlotStates();
}

constexpr auto kAdd = [](auto a, auto b) { return a + b; };
constexpr auto kLarger = [](auto a, auto b) { return a < b ? b : a; };

// Calls reduceRun(first, end) or valueAt(first) for every point, placing the points as ResampleArray does.
template <typename Out, typename Run, typename At>
void ForEachPoint(int64_t count, int32_t points, Out* out, Run reduceRun, At valueAt) {
    if (count <= 0 || points <= 0)
        return;
    const double spacing =
        points > 1 ? static_cast<double>(count - 1) / (points - 1) : static_cast<double>(count - 1);
    for (int32_t d = 0; d < points; ++d) {
        const double position =
            (points > 1 && d == points - 1) ? static_cast<double>(count - 1) : d * spacing;
        const auto first = static_cast<int64_t>(position);
        const int64_t end = std::min(static_cast<int64_t>(position + spacing), count - 1);
        out[d] = end > first ? reduceRun(first, end) : valueAt(first);
    }
}

} // namespace

template <typename T> void HistoryReduction::Pyramid<T>::Resize(int64_t blocks) {
    size_t level = 0;
    for (int64_t n = blocks; n > 0; n = n > 1 ? (n + 1) / 2 : 0, ++level) {
        if (levels.size() <= level)
            levels.emplace_back();
        levels[level].resize(static_cast<size_t>(n));
    }
    levels.resize(level);
}

template <typename T>
template <typename Combine>
void HistoryReduction::Pyramid<T>::Rebuild(int64_t firstBlock, int64_t lastBlock, Combine combine) {
    for (size_t level = 1; level < levels.size(); ++level) {
        firstBlock /= 2;
        lastBlock /= 2;
        const std::vector<T>& below = levels[level - 1];
        std::vector<T>& above = levels[level];
        const auto belowSize = static_cast<int64_t>(below.size());
        for (int64_t i = firstBlock; i <= lastBlock; ++i) {
            const auto left = static_cast<size_t>(2 * i);
            above[static_cast<size_t>(i)] =
                2 * i + 1 < belowSize ? combine(below[left], below[left + 1]) : below[left];
        }
    }
}

template <typename T>
template <typename Combine>
T HistoryReduction::Pyramid<T>::Query(int64_t firstBlock, int64_t endBlock, T identity,
                                      Combine combine) const {
    T result = identity;
    for (size_t level = 0; level < levels.size() && firstBlock < endBlock; ++level) {
        const std::vector<T>& values = levels[level];
        if (firstBlock & 1)
            result = combine(result, values[static_cast<size_t>(firstBlock++)]);
        if (endBlock & 1)
            result = combine(result, values[static_cast<size_t>(--endBlock)]);
        firstBlock /= 2;
        endBlock /= 2;
    }
    return result;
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
    const int64_t blocks = (size + kBlock - 1) / kBlock;
    shortTermSums_.Resize(blocks);
    momentarySums_.Resize(blocks);
    truePeakMaxima_.Resize(blocks);
    pauseMaxima_.Resize(blocks);
    stateMaxima_.Resize(blocks);

    const int64_t rewrittenFirst = std::max<int64_t>(changes.rewritten.first, 0);
    const int64_t rewrittenLast = std::min(changes.rewritten.last, covered_ - 1);
    if (rewrittenFirst <= rewrittenLast)
        RecomputeSlots(view, rewrittenFirst, rewrittenLast);
    if (covered_ < size)
        RecomputeSlots(view, covered_, size - 1);
    covered_ = size;
}

void HistoryReduction::RecomputeSlots(const SlotHistory::View& view, int64_t first, int64_t last) {
    const int64_t size = view.Size();
    const HistoryColumn<float> shortTerm = view.ShortTerm();
    const HistoryColumn<float> momentary = view.Momentary();
    const HistoryColumn<float> truePeak = view.TruePeak();
    const HistoryColumn<int32_t> pauseFlags = view.PauseFlags();
    const HistoryColumn<int32_t> slotStates = view.SlotStates();
    const int64_t firstBlock = first / kBlock;
    const int64_t lastBlock = last / kBlock;
    for (int64_t b = firstBlock; b <= lastBlock; ++b) {
        double shortTermSum = 0;
        double momentarySum = 0;
        float truePeakMaximum = std::numeric_limits<float>::lowest();
        int32_t pauseMaximum = std::numeric_limits<int32_t>::lowest();
        int32_t stateMaximum = std::numeric_limits<int32_t>::lowest();
        for (int64_t i = b * kBlock, end = std::min(size, (b + 1) * kBlock); i < end; ++i) {
            shortTermSum += shortTerm[i];
            momentarySum += momentary[i];
            truePeakMaximum = kLarger(truePeakMaximum, truePeak[i]);
            pauseMaximum = std::max(pauseMaximum, pauseFlags[i]);
            stateMaximum = std::max(stateMaximum, slotStates[i]);
        }
        const auto index = static_cast<size_t>(b);
        shortTermSums_.levels[0][index] = shortTermSum;
        momentarySums_.levels[0][index] = momentarySum;
        truePeakMaxima_.levels[0][index] = truePeakMaximum;
        pauseMaxima_.levels[0][index] = pauseMaximum;
        stateMaxima_.levels[0][index] = stateMaximum;
    }
    shortTermSums_.Rebuild(firstBlock, lastBlock, kAdd);
    momentarySums_.Rebuild(firstBlock, lastBlock, kAdd);
    truePeakMaxima_.Rebuild(firstBlock, lastBlock, kLarger);
    pauseMaxima_.Rebuild(firstBlock, lastBlock, kLarger);
    stateMaxima_.Rebuild(firstBlock, lastBlock, kLarger);
}

double HistoryReduction::Sum(const SlotHistory::View& view, Column column, int64_t first, int64_t end) const {
    const HistoryColumn<float> values = FloatColumn(view, column);
    const int64_t firstBlock = (first + kBlock - 1) / kBlock;
    const int64_t endBlock = end / kBlock;
    double sum = 0;
    if (firstBlock >= endBlock) {
        for (int64_t i = first; i < end; ++i)
            sum += values[i];
        return sum;
    }
    for (int64_t i = first; i < firstBlock * kBlock; ++i)
        sum += values[i];
    const Pyramid<double>& sums = column == Column::ShortTerm ? shortTermSums_ : momentarySums_;
    sum += sums.Query(firstBlock, endBlock, 0.0, kAdd);
    for (int64_t i = endBlock * kBlock; i < end; ++i)
        sum += values[i];
    return sum;
}

float HistoryReduction::MaximumOf(const SlotHistory::View& view, Column column, int64_t first,
                                  int64_t end) const {
    const HistoryColumn<float> values = FloatColumn(view, column);
    const int64_t firstBlock = (first + kBlock - 1) / kBlock;
    const int64_t endBlock = end / kBlock;
    float maximum = std::numeric_limits<float>::lowest();
    const int64_t directEnd = firstBlock >= endBlock ? end : firstBlock * kBlock;
    for (int64_t i = first; i < directEnd; ++i)
        maximum = kLarger(maximum, values[i]);
    if (firstBlock < endBlock) {
        maximum = kLarger(maximum, truePeakMaxima_.Query(firstBlock, endBlock, maximum, kLarger));
        for (int64_t i = endBlock * kBlock; i < end; ++i)
            maximum = kLarger(maximum, values[i]);
    }
    return maximum;
}

int32_t HistoryReduction::FlagMaximum(const SlotHistory::View& view, Column column, int64_t first,
                                      int64_t end) const {
    const HistoryColumn<int32_t> values = FlagColumn(view, column);
    const int64_t firstBlock = (first + kBlock - 1) / kBlock;
    const int64_t endBlock = end / kBlock;
    int32_t maximum = std::numeric_limits<int32_t>::lowest();
    const int64_t directEnd = firstBlock >= endBlock ? end : firstBlock * kBlock;
    for (int64_t i = first; i < directEnd; ++i)
        maximum = std::max(maximum, values[i]);
    if (firstBlock < endBlock) {
        const Pyramid<int32_t>& maxima = column == Column::PauseFlags ? pauseMaxima_ : stateMaxima_;
        maximum = std::max(maximum, maxima.Query(firstBlock, endBlock, maximum, kLarger));
        for (int64_t i = endBlock * kBlock; i < end; ++i)
            maximum = std::max(maximum, values[i]);
    }
    return maximum;
}

void HistoryReduction::ResampleAverage(const SlotHistory::View& view, Column column, int64_t start,
                                       int64_t count, float* out, int32_t points) const {
    const HistoryColumn<float> values = FloatColumn(view, column);
    ForEachPoint(
        count, points, out,
        [&](int64_t first, int64_t end) {
            return static_cast<float>(Sum(view, column, start + first, start + end) /
                                      static_cast<double>(end - first));
        },
        [&](int64_t at) { return values[start + at]; });
}

void HistoryReduction::ResampleMaximum(const SlotHistory::View& view, Column column, int64_t start,
                                       int64_t count, float* out, int32_t points) const {
    const HistoryColumn<float> values = FloatColumn(view, column);
    ForEachPoint(
        count, points, out,
        [&](int64_t first, int64_t end) { return MaximumOf(view, column, start + first, start + end); },
        [&](int64_t at) { return values[start + at]; });
}

void HistoryReduction::ResampleFlagMaximum(const SlotHistory::View& view, Column column, int64_t start,
                                           int64_t count, int32_t* out, int32_t points) const {
    const HistoryColumn<int32_t> values = FlagColumn(view, column);
    ForEachPoint(
        count, points, out,
        [&](int64_t first, int64_t end) { return FlagMaximum(view, column, start + first, start + end); },
        [&](int64_t at) { return values[start + at]; });
}

// The meter's saved state: results, running sums, positions, the histogram and the histories, then the
// parameter block. Little-endian, in a fixed order that hosts' saved projects rely on.
#include "meter/Corvane_Loudness_Meter.h"

#include "framework/graphics/IEffectGUIResize.h"
#include "meter/display/DistributionDisplay.h"
#include "meter/display/LoggerDisplay.h"
#include "meter/display/MeterParameters.h"
#include "meter/display/TextReadout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr auto relaxed = std::memory_order_relaxed;
constexpr int32_t kSecondsPerDay = 86400;
// The version, nine doubles and three int32 before the vectors.
constexpr int64_t kScalarBytes = 4 + 9 * 8 + 3 * 4;
constexpr int32_t kVectorCount = 9;
// Samples per 10 ms slot at 192 kHz, the highest rate hosts commonly run.
constexpr int64_t kWidestHostSlot = 1920;

int32_t ClampedToInt32(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Appends values to a region of known size.
class StateWriter {
public:
    explicit StateWriter(uint8_t* at) : at_(at) {}
    template <typename T> void Put(T value) {
        std::memcpy(at_, &value, sizeof(T));
        at_ += sizeof(T);
    }
    void PutCount(int64_t count) { Put(static_cast<int32_t>(count)); }
    template <typename T> void PutColumn(const HistoryColumn<T>& column) {
        PutCount(column.Size());
        constexpr int64_t kRun = 1024;
        T values[kRun];
        for (int64_t first = 0; first < column.Size(); first += kRun) {
            const int64_t count = std::min(kRun, column.Size() - first);
            column.Copy(first, count, values);
            std::memcpy(at_, values, static_cast<size_t>(count) * sizeof(T));
            at_ += count * static_cast<int64_t>(sizeof(T));
        }
    }
    // Powers: the sliding sums leave rounding noise just below 0 after silence, which is saved as the 0 it
    // stands for (a loaded state holds no negative power either).
    template <typename Powers> void PutPowers(int64_t count, const Powers& powerAt) {
        PutCount(count);
        for (int64_t i = 0; i < count; ++i)
            Put(std::max(powerAt(i), 0.0f));
    }

private:
    uint8_t* at_;
};

// Where one stored vector lies in the chunk: its element count and its first element.
struct StoredVector {
    int32_t count = 0;
    const uint8_t* elements = nullptr;

    template <typename T> T At(int64_t index) const {
        T value;
        std::memcpy(&value, elements + index * static_cast<int64_t>(sizeof(T)), sizeof(T));
        return value;
    }
};

// Reads the chunk from a position without changing anything; every count is checked against the bytes that
// remain before anything relies on it.
class StateReader {
public:
    StateReader(const StateChunk* chunk, int32_t position) : chunk_(chunk), position_(position) {}
    bool Ok() const { return position_ >= 0; }
    int32_t Position() const { return position_; }
    template <ChunkScalar T> T Get() {
        T value{};
        position_ = chunk_->Get(&value, position_);
        return value;
    }
    StoredVector GetVector(int32_t elementSize) {
        StoredVector stored;
        stored.count = Get<int32_t>();
        if (!Ok())
            return {};
        const int64_t bytes = int64_t{stored.count} * elementSize;
        if (stored.count < 0 || bytes > chunk_->Size() - position_) {
            position_ = -1;
            return {};
        }
        stored.elements = chunk_->Data() + position_;
        position_ += static_cast<int32_t>(bytes);
        return stored;
    }

private:
    const StateChunk* chunk_;
    int32_t position_;
};

// A loudness or true-peak value from a state: anything but a number becomes the "no value" marker.
float HistoryValue(float value) {
    return std::isfinite(value) ? value : -100.0f;
}

// A power from a state: never negative, never anything but a number.
float PowerValue(float value) {
    return std::isfinite(value) && value >= 0.0f ? value : 0.0f;
}

} // namespace

bool Corvane_Loudness_Meter::SaveState(StateChunk* chunk) {
    RecursiveLockGuard guard(PluginLock());
    if (!chunk || !AppendMeterState(chunk))
        return false;
    return SerializeParams(chunk);
}

bool Corvane_Loudness_Meter::AppendMeterState(StateChunk* chunk) {
    const SlotHistory::View view = analyzer.histories.Read();
    const int64_t slots = view.Size();
    const int64_t blockValues = analyzer.momentaryBlockPowers.Size() + analyzer.shortTermBlockPowers.Size() +
                                analyzer.rangePowers.Size();
    const int64_t bytes =
        kScalarBytes + kVectorCount * 4 + DistributionDisplay::binCount * 8 + slots * 5 * 4 + blockValues * 4;
    // A state that does not fit the chunk's 32-bit size (or its vectors' counts) cannot be saved.
    if (bytes > std::numeric_limits<int32_t>::max())
        return false;
    uint8_t* region = chunk->Extend(static_cast<int32_t>(bytes));
    if (!region)
        return false;

    StateWriter out(region);
    out.Put<int32_t>(DecimalVersion());
    out.Put(momentaryMaxReadout->ReadoutValue());
    out.Put(shortTermMaxReadout->ReadoutValue());
    out.Put(truePeakMaxReadout->ReadoutValue());
    out.Put(analyzer.integratedLoudness);
    out.Put(analyzer.loudnessRange);
    out.Put(analyzer.integratedSum);
    out.Put(analyzer.integratedCount);
    out.Put(analyzer.rangeSum);
    out.Put(analyzer.rangeCount);
    // Positions beyond the 32-bit fields are clamped; loading rebuilds a clamped position from the history.
    out.Put(ClampedToInt32(std::max<int64_t>(tracker.position.load(relaxed), 0)));
    out.Put(tracker.startSecondsOfDay.load(relaxed));
    out.Put(ClampedToInt32(loggerDisplay->scrollOffset.load(relaxed)));
    out.PutCount(DistributionDisplay::binCount);
    for (int32_t bin = 0; bin < DistributionDisplay::binCount; ++bin)
        out.Put(distributionDisplay->Bin(bin));
    out.PutColumn(view.Momentary());
    out.PutColumn(view.ShortTerm());
    out.PutColumn(view.TruePeak());
    out.PutColumn(view.PauseFlags());
    out.PutColumn(view.SlotStates());
    for (const BlockStore* store : {&analyzer.momentaryBlockPowers, &analyzer.shortTermBlockPowers})
        out.PutPowers(store->Size(), [store](int64_t i) { return store->At(i); });
    const std::vector<float> range = analyzer.rangePowers.Values();
    out.PutPowers(static_cast<int64_t>(range.size()),
                  [&range](int64_t i) { return range[static_cast<size_t>(i)]; });
    return true;
}

int32_t Corvane_Loudness_Meter::LoadState(const StateChunk* chunk, int32_t position) {
    RecursiveLockGuard guard(PluginLock());
    if (!chunk)
        return -1;
    position = LoadMeterState(chunk, position);
    if (position < 0)
        return -1;
    // The loaded measurement feeds the displays; the one sample measured before the host first plays would
    // overwrite the loaded block at the restored position while the transport stands.
    tracker.firstRun.store(false, relaxed);
    // The loaded parameters must not restart the measurement they came with.
    const bool wasInitialised = initialised.exchange(false, relaxed);
    position = UnserializeParams(chunk, position);
    initialised.store(wasInitialised, relaxed);
    return position;
}

int32_t Corvane_Loudness_Meter::LoadMeterState(const StateChunk* chunk, int32_t position) {
    // Everything is read and checked first; a state that is cut short or malformed changes nothing.
    StateReader in(chunk, position);
    in.Get<int32_t>(); // version: written, never compared
    double doubles[9];
    for (double& value : doubles)
        value = in.Get<double>();
    const int32_t savedPosition = in.Get<int32_t>();
    const int32_t startSeconds = in.Get<int32_t>();
    const int32_t scrollOffset = in.Get<int32_t>();
    StoredVector bins = in.GetVector(8);
    StoredVector columns[5];
    for (int32_t c = 0; c < 5; ++c)
        columns[c] = in.GetVector(4);
    StoredVector momentaryBlocks = in.GetVector(4);
    StoredVector shortTermBlocks = in.GetVector(4);
    StoredVector range = in.GetVector(4);
    // The parameter block must follow whole, or the state is cut short.
    const int64_t parameterBytes =
        8 * (int64_t{ParameterCount()} + (GUIResize() ? GUIResize()->StateParameterCount() : 0));
    if (!in.Ok() || chunk->Size() - in.Position() < parameterBytes)
        return -1;

    // Results: a value that is not a number (or a negative sum or count) leaves its field as it was.
    TextReadout* maxima[3] = {momentaryMaxReadout, shortTermMaxReadout, truePeakMaxReadout};
    for (int32_t k = 0; k < 3; ++k) {
        if (std::isfinite(doubles[k]))
            maxima[k]->SetReadoutValue(doubles[k]);
    }
    double* results[2] = {&analyzer.integratedLoudness, &analyzer.loudnessRange};
    // The two results show at once, as the maxima do: a host may open a project and show the editor long
    // before it runs any audio.
    TextReadout* resultReadouts[2] = {integratedReadout, loudnessRangeReadout};
    for (int32_t k = 0; k < 2; ++k) {
        if (std::isfinite(doubles[3 + k])) {
            *results[k] = doubles[3 + k];
            resultReadouts[k]->SetReadoutValue(doubles[3 + k]);
        }
    }
    double* sums[4] = {&analyzer.integratedSum, &analyzer.integratedCount, &analyzer.rangeSum,
                       &analyzer.rangeCount};
    for (int32_t k = 0; k < 4; ++k) {
        if (std::isfinite(doubles[5 + k]) && doubles[5 + k] >= 0)
            *sums[k] = doubles[5 + k];
    }

    // The histogram's 100 bins are fixed storage: at most 100 counts are taken, missing ones are 0.
    for (int32_t bin = 0; bin < DistributionDisplay::binCount; ++bin) {
        const double count = bin < bins.count ? bins.At<double>(bin) : 0.0;
        distributionDisplay->SetBin(bin, std::isfinite(count) && count > 0 ? count : 0.0);
    }

    // The five histories share one length: a column stored shorter is filled with gaps.
    int64_t slots = 0;
    for (const StoredVector& column : columns)
        slots = std::max<int64_t>(slots, column.count);
    SlotHistory& histories = analyzer.histories;
    histories.Resize(0);
    for (int64_t i = 0; i < slots; ++i) {
        SlotValues values = SlotHistory::kGap;
        if (i < columns[0].count)
            values.momentary = HistoryValue(columns[0].At<float>(i));
        if (i < columns[1].count)
            values.shortTerm = HistoryValue(columns[1].At<float>(i));
        if (i < columns[2].count)
            values.truePeak = HistoryValue(columns[2].At<float>(i));
        if (i < columns[3].count)
            values.pauseFlag = columns[3].At<int32_t>(i) != 0 ? 1 : 0;
        if (i < columns[4].count) {
            const int32_t state = columns[4].At<int32_t>(i);
            values.slotState = state >= SlotWarmingUp && state <= SlotEmpty ? state : SlotEmpty;
        }
        histories.Write(i, values);
    }

    auto loadPowers = [](const StoredVector& stored) {
        std::vector<float> powers(static_cast<size_t>(stored.count));
        for (int32_t i = 0; i < stored.count; ++i)
            powers[static_cast<size_t>(i)] = PowerValue(stored.At<float>(i));
        return powers;
    };
    // The range store stays sorted and holds powers only (finite, not negative).
    std::vector<float> rangePowers;
    rangePowers.reserve(static_cast<size_t>(range.count));
    for (int32_t i = 0; i < range.count; ++i) {
        const float power = range.At<float>(i);
        if (std::isfinite(power) && power >= 0.0f)
            rangePowers.push_back(power);
    }
    std::sort(rangePowers.begin(), rangePowers.end());
    analyzer.RestoreStores(loadPowers(momentaryBlocks), loadPowers(shortTermBlocks), rangePowers);

    // A position that saving clamped, or one more than a slot past the history's end (which the engine would
    // fill with gap slots), is rebuilt from the history's length: the measurement goes on after the history
    // instead of overwriting it or growing it by a stretch of nothing. A host may load before it sets the
    // rate, so the end is judged with slots of at least 192 kHz's: no position a history could hold at a
    // host's rate moves.
    int64_t restored = std::max(savedPosition, 0);
    const int64_t slotBound = std::max<int64_t>(analyzer.SlotLength(), kWidestHostSlot);
    if (savedPosition == std::numeric_limits<int32_t>::max() || restored > (slots + 1) * slotBound)
        restored = slots * analyzer.SlotLength();
    tracker.position.store(restored, relaxed);
    tracker.startSecondsOfDay.store(std::clamp(startSeconds, 0, kSecondsPerDay - 1), relaxed);
    loggerDisplay->scrollOffset.store(std::clamp<int64_t>(scrollOffset, -slots, slots), relaxed);
    loggerDisplay->recomputeCurves.store(true, relaxed);
    feedAll = true;
    return in.Position();
}

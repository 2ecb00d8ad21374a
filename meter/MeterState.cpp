// The meter's saved state: results, running sums, positions, the histogram and the histories, then the
// parameter block. Little-endian, in a fixed order that hosts' saved projects rely on.
#include "meter/Corvane_Loudness_Meter.h"

#include "framework/graphics/IEffectGUIResize.h"
#include "meter/display/DistributionDisplay.h"
#include "meter/display/LoggerDisplay.h"
#include "meter/display/LoggerDisplayControl.h"
#include "meter/display/LoggerText.h"
#include "meter/display/MeterParameters.h"
#include "meter/display/TextReadout.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace {

constexpr auto relaxed = std::memory_order_relaxed;
constexpr int32_t kSecondsPerDay = 86400;
// The version, nine doubles and three int32 before the vectors.
constexpr int64_t kScalarBytes = 4 + 9 * 8 + 3 * 4;
// Milliseconds a load waits for the drawing passes that may read the histories it replaced.
constexpr int32_t kViewWaits = 2000;
// Saves that start again when the audio thread changed the layout meanwhile, before one copies under the
// lock.
constexpr int32_t kSaveAttempts = 3;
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
    void PutBytes(const uint8_t* bytes, int32_t count) {
        if (count > 0)
            std::memcpy(at_, bytes, static_cast<size_t>(count));
        at_ += count;
    }

private:
    uint8_t* at_;
};

// Where the measurement's values lie in a saved state, and where the parameter block after them starts.
struct SavedLayout {
    MeasurementSnapshot::Placement values;
    int64_t end = 0;
};

SavedLayout LayoutOf(const MeasurementSnapshot& measurement) {
    // After the histogram, each vector: its count, then its values, 4 bytes each.
    int64_t at = kScalarBytes + 4 + DistributionDisplay::binCount * 8;
    auto vector = [&at](int64_t count) {
        const int64_t first = at + 4;
        at = first + count * 4;
        return first;
    };
    SavedLayout layout;
    MeasurementSnapshot::Placement& values = layout.values;
    values.columns = vector(measurement.Slots());
    values.columnStride = vector(measurement.Slots()) - values.columns;
    for (int32_t column = 2; column < MeasurementSnapshot::kColumns; ++column)
        vector(measurement.Slots());
    values.blocks[0] = vector(measurement.BlockCount(0));
    values.blocks[1] = vector(measurement.BlockCount(1));
    values.range = vector(measurement.RangeCount());
    layout.end = at;
    return layout;
}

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

// A state's fields as they lie in the chunk, nothing built from them yet; end is where the parameter block
// starts, -1 when the state is cut short or malformed.
struct StoredMeterState {
    double doubles[9] = {};
    int32_t savedPosition = 0;
    int32_t startSeconds = 0;
    int32_t scrollOffset = 0;
    StoredVector bins;
    StoredVector columns[5];
    StoredVector momentaryBlocks;
    StoredVector shortTermBlocks;
    StoredVector range;
    int32_t end = -1;
};

StoredMeterState ReadStoredFields(const StateChunk* chunk, int32_t position) {
    StateReader in(chunk, position);
    StoredMeterState stored;
    in.Get<int32_t>(); // version: written, never compared
    for (double& value : stored.doubles)
        value = in.Get<double>();
    stored.savedPosition = in.Get<int32_t>();
    stored.startSeconds = in.Get<int32_t>();
    stored.scrollOffset = in.Get<int32_t>();
    stored.bins = in.GetVector(8);
    for (StoredVector& column : stored.columns)
        column = in.GetVector(4);
    stored.momentaryBlocks = in.GetVector(4);
    stored.shortTermBlocks = in.GetVector(4);
    stored.range = in.GetVector(4);
    stored.end = in.Position();
    return stored;
}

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
    if (!chunk)
        return false;
    // The state of one moment, taken under the plug-in lock in about a millisecond at any history length:
    // the small fields and the parameter block are copied, the histories, block stores and range store are
    // pinned and copied after the lock is left, while the audio thread goes on. What the audio thread
    // rewrites meanwhile is logged with its old value and put back; a log that ran over, or a reset, load or
    // prepend meanwhile, makes the save start again, and after a few tries it copies under the lock.
    // A save that begins while another copies waits for it without the plug-in lock, and loads wait for
    // both. Only a thread that holds the plug-in lock already cannot wait: it copies under the lock it holds.
    const std::unique_lock<std::mutex> saving = LockBeforePluginLock(saveMutex, *PluginLock());
    const int32_t start = chunk->Size();
    for (int32_t attempt = 0; attempt < kSaveAttempts && saving.owns_lock(); ++attempt) {
        std::unique_ptr<SavedMoment> moment;
        {
            RecursiveLockGuard guard(PluginLock());
            moment = TakeSavedMoment();
            if (!moment)
                return false;
            const MeasurementSnapshot& measurement = moment->measurement;
            saveLogs.Open(measurement.Slots(), {measurement.BlockCount(0), measurement.BlockCount(1)});
        }
        const bool written = WriteSavedMoment(*moment, chunk);
        SaveLogs::Rewrites rewrites;
        bool spoiled = false;
        {
            RecursiveLockGuard guard(PluginLock());
            spoiled = saveLogs.Close(written ? &rewrites : nullptr);
        }
        if (!written) {
            chunk->ResizeZeroFilled(start);
            return false;
        }
        if (!spoiled) {
            const MeasurementSnapshot& measurement = moment->measurement;
            measurement.PutBack(rewrites, LayoutOf(measurement).values, chunk->Data() + start);
            return true;
        }
        chunk->ResizeZeroFilled(start);
    }
    RecursiveLockGuard guard(PluginLock());
    const std::unique_ptr<SavedMoment> moment = TakeSavedMoment();
    return moment && WriteSavedMoment(*moment, chunk);
}

std::unique_ptr<Corvane_Loudness_Meter::SavedMoment> Corvane_Loudness_Meter::TakeSavedMoment() {
    auto moment = std::make_unique<SavedMoment>(analyzer);
    if (!SerializeParams(&moment->parameters))
        return nullptr;
    const double doubles[9] = {momentaryMaxReadout->ReadoutValue(),
                               shortTermMaxReadout->ReadoutValue(),
                               truePeakMaxReadout->ReadoutValue(),
                               analyzer.integratedLoudness,
                               analyzer.loudnessRange,
                               analyzer.integratedSum,
                               analyzer.integratedCount,
                               analyzer.rangeSum,
                               analyzer.rangeCount};
    std::copy(std::begin(doubles), std::end(doubles), moment->doubles);
    // Positions beyond the 32-bit fields are clamped; loading rebuilds a clamped position from the history.
    moment->positions[0] = ClampedToInt32(std::max<int64_t>(tracker.position.load(relaxed), 0));
    moment->positions[1] = tracker.startSecondsOfDay.load(relaxed);
    moment->positions[2] = ClampedToInt32(loggerDisplay->scrollOffset.load(relaxed));
    moment->bins.resize(DistributionDisplay::binCount);
    for (int32_t bin = 0; bin < DistributionDisplay::binCount; ++bin)
        moment->bins[static_cast<size_t>(bin)] = distributionDisplay->Bin(bin);
    moment->version = DecimalVersion();
    return moment;
}

bool Corvane_Loudness_Meter::WriteSavedMoment(const SavedMoment& moment, StateChunk* chunk) {
    const MeasurementSnapshot& measurement = moment.measurement;
    const int64_t bytes = LayoutOf(measurement).end + moment.parameters.Size();
    // A state that does not fit the chunk's 32-bit size (or its vectors' counts) cannot be saved.
    if (bytes > std::numeric_limits<int32_t>::max())
        return false;
    uint8_t* region = chunk->Extend(static_cast<int32_t>(bytes));
    if (!region)
        return false;

    StateWriter out(region);
    out.Put<int32_t>(moment.version);
    for (const double value : moment.doubles)
        out.Put(value);
    for (const int32_t value : moment.positions)
        out.Put(value);
    out.PutCount(DistributionDisplay::binCount);
    for (const double bin : moment.bins)
        out.Put(bin);
    const auto put = [&out](auto value) { out.Put(value); };
    measurement.ForEachColumn([&out](const auto& column) { out.PutColumn(column); });
    for (int32_t k = 0; k < 2; ++k) {
        out.PutCount(measurement.BlockCount(k));
        measurement.ForEachBlockPower(k, put);
    }
    out.PutCount(measurement.RangeCount());
    measurement.ForEachRangePower(put);
    out.PutBytes(moment.parameters.Data(), moment.parameters.Size());
    return true;
}

int32_t Corvane_Loudness_Meter::LoadState(const StateChunk* chunk, int32_t position) {
    if (!chunk)
        return -1;
    // Read, checked and built aside without the plug-in lock; swapped in under it.
    std::unique_ptr<LoadedMeasurement> loaded = ReadMeterState(chunk, position);
    if (!loaded)
        return -1;
    std::vector<std::unique_ptr<LoadedMeasurement>> released;
    // A save under way finishes first, so that the swap does not spoil its copy and make it copy again.
    std::unique_lock<std::mutex> saving = LockBeforePluginLock(saveMutex, *PluginLock());
    {
        RecursiveLockGuard guard(PluginLock());
        ApplyMeterState(*loaded);
        // The loaded measurement feeds the displays; the one sample measured before the host first plays
        // would overwrite the loaded block at the restored position while the transport stands.
        tracker.firstRun.store(false, relaxed);
        // The loaded parameters must not restart the measurement they came with.
        const bool wasInitialised = initialised.exchange(false, relaxed);
        loadingParameters = true;
        position = UnserializeParams(chunk, loaded->end);
        loadingParameters = false;
        initialised.store(wasInitialised, relaxed);
        // The loaded view comes after the loaded parameters, whose change of "Tracking - Logger" resets the
        // view; it replaces a jump to the live end that the replaced measurement asked for.
        loggerDisplay->jumpToLive.store(false, relaxed);
        loggerDisplay->scrollOffset.store(
            std::clamp<int64_t>(loaded->scrollOffset, -loaded->slots, loaded->slots), relaxed);
        ShowHistories();
        // The storage swapped out is freed without the lock, but not while a save that copies without the
        // lock may still read it: then it waits for a later load.
        retiredMeasurements.push_back(std::move(loaded));
        if (!saveLogs.IsOpen())
            released.swap(retiredMeasurements);
    }
    if (saving.owns_lock())
        saving.unlock();
    // A drawing pass may still read the old histories: they go once no view of them is open.
    for (int32_t wait = 0; wait < kViewWaits && analyzer.histories.HasOpenViews(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (analyzer.histories.HasOpenViews()) {
        RecursiveLockGuard guard(PluginLock());
        for (auto& measurement : released)
            retiredMeasurements.push_back(std::move(measurement));
        released.clear();
    }
    return position;
}

int32_t Corvane_Loudness_Meter::StateEnd(const StateChunk* chunk, int32_t position) {
    return chunk ? ParamsEnd(chunk, ReadStoredFields(chunk, position).end) : -1;
}

std::unique_ptr<Corvane_Loudness_Meter::LoadedMeasurement>
Corvane_Loudness_Meter::ReadMeterState(const StateChunk* chunk, int32_t position) {
    // Everything is read and checked first; a state that is cut short or malformed changes nothing. The
    // parameter block must follow whole, or the state is cut short.
    const StoredMeterState stored = ReadStoredFields(chunk, position);
    if (ParamsEnd(chunk, stored.end) < 0)
        return nullptr;
    auto loaded = std::make_unique<LoadedMeasurement>();
    std::ranges::copy(stored.doubles, loaded->doubles);
    loaded->savedPosition = stored.savedPosition;
    loaded->startSeconds = stored.startSeconds;
    loaded->scrollOffset = stored.scrollOffset;
    loaded->end = stored.end;
    const StoredVector& bins = stored.bins;
    const StoredVector(&columns)[5] = stored.columns;
    const StoredVector& momentaryBlocks = stored.momentaryBlocks;
    const StoredVector& shortTermBlocks = stored.shortTermBlocks;
    const StoredVector& range = stored.range;

    // The histogram's 100 bins are fixed storage: at most 100 counts are taken, missing ones are 0.
    loaded->bins.resize(DistributionDisplay::binCount);
    for (int32_t bin = 0; bin < DistributionDisplay::binCount; ++bin) {
        const double count = bin < bins.count ? bins.At<double>(bin) : 0.0;
        loaded->bins[static_cast<size_t>(bin)] = std::isfinite(count) && count > 0 ? count : 0.0;
    }

    // The five histories share one length: a column stored shorter is filled with gaps.
    int64_t slots = 0;
    for (const StoredVector& column : columns)
        slots = std::max<int64_t>(slots, column.count);
    loaded->slots = slots;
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
        loaded->histories.Write(i, values);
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
    LoudnessAnalyzer::BuildStores(loaded->stores, loadPowers(momentaryBlocks), loadPowers(shortTermBlocks),
                                  rangePowers);
    return loaded;
}

void Corvane_Loudness_Meter::ApplyMeterState(LoadedMeasurement& loaded) {
    // Results: a value that is not a number (or a negative sum or count) leaves its field as it was.
    const double* doubles = loaded.doubles;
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
    for (int32_t bin = 0; bin < DistributionDisplay::binCount; ++bin)
        distributionDisplay->SetBin(bin, loaded.bins[static_cast<size_t>(bin)]);
    analyzer.histories.Exchange(loaded.histories);
    analyzer.SwapStores(loaded.stores);
    // The windows hold audio of the measurement just replaced: the loaded one goes on from its own audio
    // alone, as after a jump.
    analyzer.RestartWindows();

    // A position that saving clamped, or one more than a slot past the history's end (which the engine would
    // fill with gap slots), is rebuilt from the history's length: the measurement goes on after the history
    // instead of overwriting it or growing it by a stretch of nothing. A host may load before it sets the
    // rate, so the end is judged with slots of at least 192 kHz's: no position a history could hold at a
    // host's rate moves.
    const int64_t slots = loaded.slots;
    int64_t restored = std::max(loaded.savedPosition, 0);
    const int64_t slotBound = std::max<int64_t>(analyzer.SlotLength(), kWidestHostSlot);
    if (loaded.savedPosition == std::numeric_limits<int32_t>::max() || restored > (slots + 1) * slotBound)
        restored = slots * analyzer.SlotLength();
    tracker.position.store(restored, relaxed);
    tracker.loadedSlots = slots;
    tracker.startSecondsOfDay.store(std::clamp(loaded.startSeconds, 0, kSecondsPerDay - 1), relaxed);
    loggerDisplay->recomputeCurves.store(true, relaxed);
    feedAll = true;
}

void Corvane_Loudness_Meter::ShowHistories() {
    // What the driver hands these displays while the transport stands at the tracker's position; the
    // histories are the analyzer's own, whose contents a load exchanges.
    const int64_t position = std::max<int64_t>(tracker.position.load(relaxed), 0);
    loggerDisplay->ShowHistory(position, &analyzer.histories);
    loggerDisplayControl->UpdateHistory(position, &analyzer.histories);
    loggerText->SetDirty(true);
}

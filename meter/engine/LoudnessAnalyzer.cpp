#include "meter/engine/LoudnessAnalyzer.h"

#include "framework/IEffectBase.h"
#include "meter/engine/BlockStores.h"
#include "meter/engine/ChannelWeighting.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kUnmeasured = -100;
constexpr double kBelowGate = -200;
constexpr double kRangeGateFactor = 0.01;
constexpr int32_t kWarmUpBlocks = 30; // blocks after a reset before the short-term window is full

// 10^0.15: +1.5 dB in power for the surround channels.
constexpr double kSurround = 1.4125375446227544;

constexpr double kChannelWeights[5][6] = {
    {1, 0, 0, 0, 0, 0},                 // Mono
    {1, 1, 0, 0, 0, 0},                 // Stereo: L R
    {1, 1, kSurround, kSurround, 1, 0}, // 5.1 DTS: L R Ls Rs C LFE
    {1, 1, 1, 0, kSurround, kSurround}, // 5.1 ITU: L R C LFE Ls Rs
    {1, 1, 1, kSurround, kSurround, 0}, // 5.1 Film: L C R Ls Rs LFE
};

double LoudnessOf(double power) {
    return power > 1e-7 ? 10 * std::log10(power) : kUnmeasured;
}

// position / length, where a zero length (a rate below the raster) puts everything into index 0.
int64_t IndexOf(int64_t position, int64_t length) {
    return length > 0 ? position / length : 0;
}

} // namespace

LoudnessAnalyzer::LoudnessAnalyzer(IEffectBase* owner_) : owner(owner_) {
    kWeightingFilters.resize(static_cast<size_t>(channelCount));
    truePeakOversamplers.resize(static_cast<size_t>(channelCount));
    channelTruePeaks.resize(static_cast<size_t>(channelCount));
    std::copy(&kChannelWeights[0][0], &kChannelWeights[0][0] + 30, &channelWeights[0][0]);
}

void LoudnessAnalyzer::SetProcessingConfiguration(double rate, int32_t outputChannels) {
    MeasurePending();
    sampleRate = rate;
    samplesPerBlock = static_cast<int32_t>(rate / 10);
    channelCount = outputChannels;
    kWeightingFilters.resize(static_cast<size_t>(std::max(outputChannels, 0)));
    truePeakOversamplers.resize(static_cast<size_t>(std::max(outputChannels, 0)));
    channelTruePeaks.resize(static_cast<size_t>(std::max(outputChannels, 0)));
    momentaryWindow.Reserve(400, rate);
    shortTermWindow.Reserve(3000, rate);
}

void LoudnessAnalyzer::StartRun(int32_t measured) {
    MeasurePending();
    pendingChannels = measured;
    pendingConfiguration = channelConfiguration;
    pendingRate = sampleRate;
}

void LoudnessAnalyzer::ProcessBeforeStep(const double* const* inputs, int32_t first, int32_t count) {
    if (count <= 0)
        return;
    const int32_t measured = std::min(channelCount, configurationChannelCount);
    if (measured != pendingChannels || channelConfiguration != pendingConfiguration ||
        sampleRate != pendingRate)
        StartRun(measured);
    // The last sample before a step wraps its counter to 0.
    const auto advance = [count](int32_t& counter, int32_t limit) {
        counter = count >= StepDistance(counter, limit) ? 0 : counter + count;
    };
    advance(slotSampleCounter, samplesPerBlock / 10);
    advance(blockSampleCounter, samplesPerBlock);
    TruePeakOversampler* oversamplers = truePeakOversamplers.data();
    while (count > 0) {
        const int32_t staged = std::min(count, TruePeakOversampler::runCapacity - pendingSamples);
        for (int32_t c = 0; c < measured; ++c)
            oversamplers[c].StageRun(pendingSamples, inputs[c] + first, staged);
        pendingSamples += staged;
        first += staged;
        count -= staged;
        if (pendingSamples == TruePeakOversampler::runCapacity)
            MeasurePending();
    }
}

void LoudnessAnalyzer::MeasureAndStep(bool slotStep, bool blockStep) {
    MeasurePending();
    if (slotStep || blockStep)
        Step(slotStep, blockStep);
}

void LoudnessAnalyzer::MeasurePending() {
    const int32_t count = pendingSamples;
    if (count == 0)
        return;
    pendingSamples = 0;
    const int32_t channels = pendingChannels;
    const int32_t filterRate = static_cast<int32_t>(pendingRate);
    const double* weights = channelWeights[pendingConfiguration];
    TruePeakOversampler* oversamplers = truePeakOversamplers.data();
    WeighChannels(kWeightingFilters.data(), oversamplers, weights, channels, count, filterRate,
                  momentaryWindow, shortTermWindow, pendingRate);
    double* channelPeaks = channelTruePeaks.data();
    double peak = 0;
    for (int32_t c = 0; c < channels; ++c) {
        const double channelPeak = oversamplers[c].InterpolateStaged(count);
        peak = std::max(peak, channelPeak);
        channelPeaks[c] = std::max(channelPeaks[c], channelPeak);
    }
    stepPeak = std::max(stepPeak, peak);
}

void LoudnessAnalyzer::Step(bool slotStep, bool blockStep) {
    // The means are only read on the 10 ms and 100 ms rasters.
    const double momentaryPower = momentaryWindow.Mean() * kLoudnessOffset;
    const double shortTermPower = shortTermWindow.Mean() * kLoudnessOffset;
    if (slotStep)
        SlotStep(momentaryPower, shortTermPower);
    if (blockStep) {
        BlockStep(momentaryPower, shortTermPower);
        UpdateIntegrated(momentaryPower);
        UpdateRange(shortTermPower);
        ++blockCount;
    }
}

void LoudnessAnalyzer::SlotStep(double momentaryPower, double shortTermPower) {
    momentaryLoudness = LoudnessOf(momentaryPower);
    shortTermLoudness = LoudnessOf(shortTermPower);
    // stepPeak is finite: the oversamplers leave infinite and NaN values out, which would turn the envelope
    // into NaN until the next full reset.
    const double envelope =
        truePeakEnvelope.Process(stepPeak, static_cast<int32_t>(sampleRate / 100), 0, 100);
    truePeak = envelope > 1e-7 ? 20 * std::log10(envelope) : kUnmeasured;

    SlotValues values{static_cast<float>(momentaryLoudness), static_cast<float>(shortTermLoudness),
                      static_cast<float>(truePeak), paused, SlotEmpty};
    const int64_t index = IndexOf(position, SlotLength());
    const int64_t size = histories.Size();
    if (modeSystemTime) {
        // Slot states stay as they are (new slots SlotEmpty): the graphs read them in Time Code mode only.
        if (index < size)
            values.slotState = histories.At(index).slotState;
        histories.Write(index, values);
        replacedShortTerm = kUnmeasured;
        slotExisted = false;
        slotIndex = histories.Size() - 1;
    } else {
        slotIndex = index;
        slotExisted = index < size;
        replacedShortTerm = slotExisted ? histories.At(index).shortTerm : kUnmeasured;
        // A slot measured with a full window is not overwritten from windows that are still filling.
        const bool keep =
            slotExisted && histories.At(index).slotState == SlotValid && blockCount <= kWarmUpBlocks;
        if (!keep) {
            values.slotState = blockCount > kWarmUpBlocks ? SlotValid : SlotWarmingUp;
            histories.Write(index, values);
        }
    }
    stepPeak = 0;
}

void LoudnessAnalyzer::BlockStep(double momentaryPower, double shortTermPower) {
    const float momentary = paused ? 0.0f : static_cast<float>(momentaryPower);
    const float shortTerm = paused ? 0.0f : static_cast<float>(shortTermPower);
    if (modeSystemTime) {
        momentaryBlockPowers.push_back(momentary);
        shortTermBlockPowers.push_back(shortTerm);
        blockIndex = static_cast<int64_t>(momentaryBlockPowers.size()) - 1;
        replacedMomentaryPower = 0;
        replacedShortTermPower = 0;
        momentaryBlockExisted = false;
        shortTermBlockExisted = false;
        return;
    }
    blockIndex = IndexOf(position, BlockLength());
    const auto at = static_cast<size_t>(blockIndex);
    momentaryBlockExisted = at < momentaryBlockPowers.size();
    replacedMomentaryPower = momentaryBlockExisted ? momentaryBlockPowers[at] : 0.0;
    shortTermBlockExisted = at < shortTermBlockPowers.size();
    replacedShortTermPower = shortTermBlockExisted ? shortTermBlockPowers[at] : 0.0;
    SetHistoryValue(momentaryBlockPowers, blockIndex, momentary, 0.0f);
    SetHistoryValue(shortTermBlockPowers, blockIndex, shortTerm, 0.0f);
}

void LoudnessAnalyzer::UpdateIntegrated(double momentaryPower) {
    if (paused != 0 || !(momentaryLoudness > -70))
        return;
    if (momentaryBlockExisted) {
        integratedSum = integratedSum - replacedMomentaryPower + momentaryPower;
    } else {
        integratedCount += 1;
        integratedSum += momentaryPower;
    }
    const double threshold = integratedCount == 0 ? std::numeric_limits<double>::infinity()
                                                  : integratedSum / integratedCount * relativeGateFactor;
    if (!(momentaryPower > threshold))
        return;
    // The stored blocks above the relative gate, summed in single precision like the stores.
    const auto gate = static_cast<float>(threshold);
    float sum = 0;
    int64_t count = 0;
    for (const float power : momentaryBlockPowers) {
        if (power > gate) {
            sum += power;
            ++count;
        }
    }
    const double mean = count > 0 ? static_cast<double>(sum) / static_cast<double>(count) : 0.0;
    integratedLoudness = mean > 1e-10 ? 10 * std::log10(mean) : kBelowGate;
}

void LoudnessAnalyzer::UpdateRange(double shortTermPower) {
    if (paused != 0 || blockCount <= kWarmUpBlocks || !(shortTermLoudness > -70))
        return;
    if (shortTermBlockExisted) {
        rangeSum = rangeSum - replacedShortTermPower + shortTermPower;
    } else {
        rangeCount += 1;
        rangeSum += shortTermPower;
    }
    // As for the integrated loudness, the threshold counts as infinite while nothing was counted (a first
    // admitted block that rewrites a stored one), instead of dividing by zero.
    const double threshold =
        rangeCount == 0 ? std::numeric_limits<double>::infinity() : rangeSum / rangeCount * kRangeGateFactor;
    if (shortTermBlockExisted) {
        const auto replaced = static_cast<float>(replacedShortTermPower);
        const auto found = std::lower_bound(rangePowers.begin(), rangePowers.end(), replaced);
        if (found != rangePowers.end() && *found == replaced)
            rangePowers.erase(found);
    }
    InsertSorted(rangePowers, static_cast<float>(shortTermPower));
    if (!(shortTermPower > threshold))
        return;
    const auto first =
        std::upper_bound(rangePowers.begin(), rangePowers.end(), static_cast<float>(threshold));
    if (first == rangePowers.end())
        return;
    const auto start = first - rangePowers.begin();
    const auto above = static_cast<double>(rangePowers.end() - first);
    const auto low = start + static_cast<int64_t>(0.1 * above);
    const auto high = start + static_cast<int64_t>(0.95 * above);
    rangeLowPower = rangePowers[static_cast<size_t>(low)];
    rangeHighPower = rangePowers[static_cast<size_t>(high)];
    const double ratio = rangeHighPower / rangeLowPower;
    loudnessRange = ratio > 1e-10 ? 10 * std::log10(ratio) : kBelowGate;
}

void LoudnessAnalyzer::Reset() {
    RecursiveLockGuard guard(owner ? owner->PluginLock() : nullptr);
    MeasurePending();
    histories.Resize(0);
    histories.Write(0, SlotHistory::kGap);
    truePeak = kUnmeasured;
    stepPeak = 0;
    truePeakEnvelope.envelope = 0;
    std::fill(channelTruePeaks.begin(), channelTruePeaks.end(), 0.0);
    momentaryWindow.Clear();
    shortTermWindow.Clear();
    momentaryLoudness = kUnmeasured;
    shortTermLoudness = kUnmeasured;
    momentaryBlockPowers.assign(1, 0.0f);
    integratedSum = 0;
    integratedCount = 0;
    integratedLoudness = kUnmeasured;
    shortTermBlockPowers.assign(1, 0.0f);
    rangePowers.assign(1, 0.0f);
    rangeSum = 0;
    rangeCount = 0;
    rangeLowPower = 0;
    rangeHighPower = 0;
    loudnessRange = 0;
    blockSampleCounter = 0;
    blockCount = 0;
}

void LoudnessAnalyzer::ResetWindows() {
    if (!modeElapsed && !modeTimeCode)
        return;
    MeasurePending();
    const auto filters = std::min(static_cast<size_t>(std::max(channelCount, 0)), kWeightingFilters.size());
    for (size_t c = 0; c < filters; ++c)
        kWeightingFilters[c].ClearState();
    momentaryWindow.Clear();
    shortTermWindow.Clear();
    blockSampleCounter = 0;
    blockCount = 0;
}

void LoudnessAnalyzer::PrependHistory(int64_t samples) {
    const int64_t slotLength = SlotLength();
    if (slotLength > 0)
        histories.Prepend(samples / slotLength);
}

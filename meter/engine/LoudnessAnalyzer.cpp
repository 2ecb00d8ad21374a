#include "meter/engine/LoudnessAnalyzer.h"

#include "framework/IEffectBase.h"
#include "meter/engine/ChannelWeighting.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kUnmeasured = -100;
constexpr double kBelowGate = -200;

// The gates and points of the programme-loudness standards. Powers carry the −0.691 dB of kLoudnessOffset,
// so 10·log10 of a power is a loudness in LUFS and a ratio of powers is a difference in LU.
//
// ITU-R BS.1770-4, Annex 1, gating of the 400 ms blocks: the absolute threshold Γa = −70 LKFS, 1e-7 as a
// power (compared in single precision, as the powers are stored). EBU Tech 3342 applies the same absolute
// gate to the 3 s short-term values of the loudness range.
constexpr float kAbsoluteGatePower = 1e-7f;
// EBU Tech 3342, loudness range: the relative gate 20 LU below the mean of the short-term powers that passed
// the absolute gate (a power ratio of 10^(−20/10)). The integrated loudness's relative gate is
// relativeGateFactor (BS.1770-4's −10 LU, or another standard's).
constexpr double kRangeRelativeGate = 0.01;
// EBU Tech 3342, loudness range: the difference between the 10th and the 95th percentiles of the gated
// short-term loudness distribution.
constexpr double kRangeLowPercentile = 0.10;
constexpr double kRangeHighPercentile = 0.95;
// Blocks after a reset or a jump before a window holds only measured signal: the 100 ms step numbered k from
// there (counting from 0) finds k·⌊rate / 10⌋ + 1 values in it. The 400 ms momentary window is full at the
// 5th step, the integrated loudness counts from there; the 3 s short-term window at the 31st, the loudness
// range counts from there.
constexpr int32_t kMomentaryWarmUpBlocks = 3;
constexpr int32_t kShortTermWarmUpBlocks = 30;
// How far beyond their end the stores grow for one step: 48 hours of slots and of blocks. A position further
// on (an absurd host position) is measured but not stored, nor counted in the gated values, so no outside
// number makes the audio thread allocate without bound.
constexpr int64_t kMostSlotsAhead = 48LL * 3600 * 100;
constexpr int64_t kMostBlocksAhead = kMostSlotsAhead / 10;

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

// A stored block power that the absolute gate admits to the running sums (and, short-term, to the range
// store). The stores are the record of what was admitted: a block that was not holds 0 or a power below Γa.
bool PassesAbsoluteGate(float power) {
    return power > kAbsoluteGatePower;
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

LoudnessAnalyzer::WindowRings LoudnessAnalyzer::MakeWindowRings(double rate) {
    const int32_t momentary = MovingAverageWindow::LengthFor(kMomentaryWindowMs, rate);
    const int32_t shortTerm = MovingAverageWindow::LengthFor(kShortTermWindowMs, rate);
    bool momentaryWanted;
    bool shortTermWanted;
    {
        RecursiveLockGuard guard(owner ? owner->PluginLock() : nullptr);
        momentaryWanted = momentary != momentaryWindow.length;
        shortTermWanted = shortTerm != shortTermWindow.length;
    }
    WindowRings rings;
    if (momentaryWanted && momentary > 0)
        rings.momentary.assign(static_cast<size_t>(momentary), 0.0);
    if (shortTermWanted && shortTerm > 0)
        rings.shortTerm.assign(static_cast<size_t>(shortTerm), 0.0);
    return rings;
}

void LoudnessAnalyzer::SetProcessingConfiguration(double rate, int32_t outputChannels, WindowRings& rings) {
    MeasurePending();
    sampleRate = rate;
    samplesPerBlock = static_cast<int32_t>(rate / 10);
    channelCount = outputChannels;
    kWeightingFilters.resize(static_cast<size_t>(std::max(outputChannels, 0)));
    truePeakOversamplers.resize(static_cast<size_t>(std::max(outputChannels, 0)));
    channelTruePeaks.resize(static_cast<size_t>(std::max(outputChannels, 0)));
    momentaryWindow.Prepare(rings.momentary, rings.retired[0]);
    shortTermWindow.Prepare(rings.shortTerm, rings.retired[1]);
    BreakStretch();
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
        // A step that is too far ahead, or that the stores have no room for, is measured but stored nowhere,
        // so that the block stores and the multisets stay consistent with each other.
        const int64_t ahead = IndexOf(position, BlockLength()) - momentaryBlockPowers.Size();
        if ((modeSystemTime || ahead <= kMostBlocksAhead) && RoomForBlockStep()) {
            BlockStep(momentaryPower, shortTermPower);
            UpdateIntegrated(momentaryPower);
            UpdateRange(shortTermPower);
        }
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
    // The slot that this step writes and what it held, as the histogram takes them.
    slotIndex = index;
    slotExisted = index < size;
    replacedShortTerm = slotExisted ? histories.At(index).shortTerm : kUnmeasured;
    if (index - size > kMostSlotsAhead) {
        // Measured, stored nowhere.
    } else if (modeSystemTime) {
        // Slot states stay as they are (new slots SlotEmpty): the graphs read them in Time Code mode only.
        if (index < size)
            values.slotState = histories.At(index).slotState;
        histories.Write(index, values);
    } else {
        // A slot measured with a full window is not overwritten from windows that are still filling.
        const bool keep =
            slotExisted && histories.At(index).slotState == SlotValid && blockCount <= kShortTermWarmUpBlocks;
        if (!keep) {
            values.slotState = blockCount > kShortTermWarmUpBlocks ? SlotValid : SlotWarmingUp;
            histories.Write(index, values);
        }
    }
    ++slotSteps;
    stepPeak = 0;
}

void LoudnessAnalyzer::BlockStep(double momentaryPower, double shortTermPower) {
    // A window that still reaches back before the reset or the jump makes no gating block: a new block stores
    // 0, as a gap does, and a block measured before keeps its power.
    const bool momentaryWarmingUp = blockCount <= kMomentaryWarmUpBlocks;
    const bool shortTermWarmingUp = blockCount <= kShortTermWarmUpBlocks;
    const float momentary = paused || momentaryWarmingUp ? 0.0f : static_cast<float>(momentaryPower);
    const float shortTerm = paused || shortTermWarmingUp ? 0.0f : static_cast<float>(shortTermPower);
    if (modeSystemTime) {
        blockIndex = momentaryBlockPowers.Size();
        StoreMomentaryBlock(blockIndex, momentary);
        StoreShortTermBlock(shortTermBlockPowers.Size(), shortTerm);
        replacedMomentaryPower = 0;
        replacedShortTermPower = 0;
        momentaryBlockExisted = false;
        shortTermBlockExisted = false;
        return;
    }
    blockIndex = IndexOf(position, BlockLength());
    momentaryBlockExisted = blockIndex >= 0 && blockIndex < momentaryBlockPowers.Size();
    replacedMomentaryPower = momentaryBlockExisted ? momentaryBlockPowers.At(blockIndex) : 0.0;
    shortTermBlockExisted = blockIndex >= 0 && blockIndex < shortTermBlockPowers.Size();
    replacedShortTermPower = shortTermBlockExisted ? shortTermBlockPowers.At(blockIndex) : 0.0;
    if (!(momentaryWarmingUp && momentaryBlockExisted))
        StoreMomentaryBlock(blockIndex, momentary);
    if (!(shortTermWarmingUp && shortTermBlockExisted))
        StoreShortTermBlock(blockIndex, shortTerm);
}

bool LoudnessAnalyzer::RoomForBlockStep() {
    const int64_t index = IndexOf(position, BlockLength());
    const int64_t momentary = modeSystemTime ? momentaryBlockPowers.Size() : index;
    const int64_t shortTerm = modeSystemTime ? shortTermBlockPowers.Size() : index;
    return momentaryBlockPowers.Reserve(momentary) && shortTermBlockPowers.Reserve(shortTerm) &&
           gatingPowers.ReserveInsert() && rangePowers.ReserveInsert();
}

void LoudnessAnalyzer::StoreMomentaryBlock(int64_t index, float power) {
    if (index < 0)
        return;
    if (index < momentaryBlockPowers.Size()) {
        const float replaced = momentaryBlockPowers.At(index);
        RemoveGatingPower(replaced);
        if (PassesAbsoluteGate(replaced)) {
            // With nothing left to sum, no rounding remainder is left either (nor a count below 0, from a
            // loaded state whose sums disagree with its stores).
            integratedCount = std::max(integratedCount - 1, 0.0);
            integratedSum = integratedCount > 0 ? integratedSum - replaced : 0.0;
        }
    }
    gatingZeros += momentaryBlockPowers.Write(index, power);
    AddGatingPower(power);
    if (PassesAbsoluteGate(power)) {
        integratedSum += power;
        integratedCount += 1;
    }
}

void LoudnessAnalyzer::StoreShortTermBlock(int64_t index, float power) {
    if (index < 0)
        return;
    // A power that a state from an older version stored while the window filled was never admitted: it is
    // taken back only when the range store holds it.
    if (index < shortTermBlockPowers.Size()) {
        const float replaced = shortTermBlockPowers.At(index);
        if (PassesAbsoluteGate(replaced) && rangePowers.RemoveFirstEqual(replaced)) {
            rangeCount = std::max(rangeCount - 1, 0.0);
            rangeSum = rangeCount > 0 ? rangeSum - replaced : 0.0;
        }
    }
    shortTermBlockPowers.Write(index, power);
    if (PassesAbsoluteGate(power)) {
        rangePowers.Insert(power);
        rangeSum += power;
        rangeCount += 1;
    }
}

void LoudnessAnalyzer::AddGatingPower(float power) {
    if (power == 0.0f)
        ++gatingZeros;
    else
        gatingPowers.Insert(power);
}

void LoudnessAnalyzer::RemoveGatingPower(float power) {
    if (power == 0.0f)
        --gatingZeros;
    else
        gatingPowers.RemoveFirstEqual(power);
}

// ITU-R BS.1770-4, Annex 1, gated loudness: the mean of the 400 ms block powers (taken every 100 ms, 75 %
// overlap) that pass the absolute threshold Γa and the relative threshold Γr, relativeGateFactor times the
// mean of the blocks above Γa; the loudness is −0.691 + 10·log10 of that mean (the offset being in the
// powers).
void LoudnessAnalyzer::UpdateIntegrated(double momentaryPower) {
    // The mean of the blocks above Γa is kept as a running sum that follows the store (StoreMomentaryBlock).
    // The gated mean is brought up to date whenever this step admitted a block or took one back: a block
    // below Γr lowers Γr too, which may let earlier blocks pass.
    if (blockCount <= kMomentaryWarmUpBlocks)
        return; // the step kept a stored block or stored 0
    const bool tookBack =
        momentaryBlockExisted && PassesAbsoluteGate(static_cast<float>(replacedMomentaryPower));
    const bool admitted = paused == 0 && PassesAbsoluteGate(static_cast<float>(momentaryPower));
    // Γr as a power; infinite while nothing is admitted.
    const double threshold = integratedCount <= 0 ? std::numeric_limits<double>::infinity()
                                                  : integratedSum / integratedCount * relativeGateFactor;
    if (!tookBack && !admitted)
        return;
    if (integratedCount <= 0) {
        integratedLoudness = kUnmeasured;
        return;
    }
    // Every stored block above both gates (compared in single precision, like the stores), summed from the
    // ordered multiset instead of a scan of the store. Γr lies below Γa when the admitted blocks average less
    // than 10 LU above it, and the multiset holds the blocks below Γa too.
    const float gate = std::max(static_cast<float>(threshold), kAbsoluteGatePower);
    const int64_t first = gatingPowers.CountNotAbove(gate);
    const int64_t count = gatingPowers.Size() - first + (0.0f > gate ? gatingZeros : 0);
    const double sum = gatingPowers.SumFrom(first);
    const double mean = count > 0 ? sum / static_cast<double>(count) : 0.0;
    integratedLoudness = mean > 1e-10 ? 10 * std::log10(mean) : kBelowGate;
}

// EBU Tech 3342, loudness range: the short-term (3 s) powers taken every 100 ms that pass the absolute gate,
// then the relative gate; LRA is the ratio in dB of the powers at the 95th and the 10th percentile. The
// admitted powers, their sum and count follow the store (StoreShortTermBlock); the points are read again
// whenever this step admitted a block or took one back.
void LoudnessAnalyzer::UpdateRange(double shortTermPower) {
    if (blockCount <= kShortTermWarmUpBlocks)
        return; // the step kept a stored block or stored 0
    const bool tookBack =
        shortTermBlockExisted && PassesAbsoluteGate(static_cast<float>(replacedShortTermPower));
    const bool admitted = paused == 0 && PassesAbsoluteGate(static_cast<float>(shortTermPower));
    const double threshold = rangeCount <= 0 ? std::numeric_limits<double>::infinity()
                                             : rangeSum / rangeCount * kRangeRelativeGate;
    if (!tookBack && !admitted)
        return;
    if (rangeCount <= 0) {
        loudnessRange = 0;
        return;
    }
    const int64_t start = rangePowers.CountNotAbove(static_cast<float>(threshold));
    if (start == rangePowers.Size())
        return;
    // The percentiles by rank among the powers above the relative gate.
    const auto above = static_cast<double>(rangePowers.Size() - start);
    const int64_t low = start + static_cast<int64_t>(kRangeLowPercentile * above);
    const int64_t high = start + static_cast<int64_t>(kRangeHighPercentile * above);
    rangeLowPower = rangePowers.At(low);
    rangeHighPower = rangePowers.At(high);
    const double ratio = rangeHighPower / rangeLowPower;
    loudnessRange = ratio > 1e-10 ? 10 * std::log10(ratio) : kBelowGate;
}

void LoudnessAnalyzer::Reset() {
    RecursiveLockGuard guard(owner ? owner->PluginLock() : nullptr);
    BreakStretch();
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
    momentaryBlockPowers.Resize(0);
    gatingPowers.Clear();
    gatingZeros = 0;
    StoreMomentaryBlock(0, 0.0f);
    integratedSum = 0;
    integratedCount = 0;
    integratedLoudness = kUnmeasured;
    shortTermBlockPowers.Resize(0);
    shortTermBlockPowers.Write(0, 0.0f);
    rangePowers.Clear();
    rangePowers.Insert(0.0f);
    rangeSum = 0;
    rangeCount = 0;
    rangeLowPower = 0;
    rangeHighPower = 0;
    loudnessRange = 0;
    blockSampleCounter = 0;
    blockCount = 0;
}

void LoudnessAnalyzer::ResetWindows() {
    if (modeElapsed || modeTimeCode)
        RestartWindows();
    else
        BreakStretch();
}

void LoudnessAnalyzer::RestartWindows() {
    BreakStretch();
    momentaryWindow.Clear();
    shortTermWindow.Clear();
    blockSampleCounter = 0;
    blockCount = 0;
}

void LoudnessAnalyzer::BreakStretch() {
    MeasurePending();
    for (KWeightingFilter& filter : kWeightingFilters)
        filter.ClearState();
    for (TruePeakOversampler& oversampler : truePeakOversamplers)
        oversampler.ClearHistory();
}

void LoudnessAnalyzer::BuildStores(GatingStores& stores, const std::vector<float>& momentary,
                                   const std::vector<float>& shortTerm, const std::vector<float>& range) {
    for (size_t b = 0; b < momentary.size(); ++b)
        stores.momentaryBlockPowers.Write(static_cast<int64_t>(b), momentary[b]);
    for (size_t b = 0; b < shortTerm.size(); ++b)
        stores.shortTermBlockPowers.Write(static_cast<int64_t>(b), shortTerm[b]);
    std::vector<float> gating;
    gating.reserve(momentary.size());
    for (const float power : momentary) {
        if (power == 0.0f)
            ++stores.gatingZeros;
        else if (!std::isnan(power))
            gating.push_back(power);
    }
    std::sort(gating.begin(), gating.end());
    stores.gatingPowers.AssignSorted(gating.data(), static_cast<int64_t>(gating.size()));
    stores.rangePowers.AssignSorted(range.data(), static_cast<int64_t>(range.size()));
}

void LoudnessAnalyzer::SwapStores(GatingStores& stores) {
    momentaryBlockPowers.Swap(stores.momentaryBlockPowers);
    shortTermBlockPowers.Swap(stores.shortTermBlockPowers);
    rangePowers.Swap(stores.rangePowers);
    gatingPowers.Swap(stores.gatingPowers);
    std::swap(gatingZeros, stores.gatingZeros);
}

void LoudnessAnalyzer::PrependHistory(int64_t samples) {
    const int64_t slotLength = SlotLength();
    if (slotLength > 0 && samples / slotLength <= kMostSlotsAhead)
        histories.Prepend(samples / slotLength);
}

#pragma once

#include "meter/engine/BlockStores.h"
#include "meter/engine/EngineEnums.h"
#include "meter/engine/EnvelopeFollower.h"
#include "meter/engine/KWeightingFilter.h"
#include "meter/engine/MovingAverageWindow.h"
#include "meter/engine/SlotHistory.h"
#include "meter/engine/SortedPowers.h"
#include "meter/engine/TruePeakOversampler.h"

#include <algorithm>
#include <cstdint>
#include <vector>

class IEffectBase;

// The measuring object: K-weights and weights the measured channels, keeps the 400 ms and 3 s sliding means,
// the true peak, and on a 10 ms and a 100 ms raster the loudness values, the histories, the gated integrated
// loudness and the loudness range. Loudness values are in LUFS; powers are mean squares after K-weighting,
// channel weighting and the factor kLoudnessOffset, so 10·log10 of a power is a loudness.
//
// Driving it: SetProcessingConfiguration with the rate and the output channel count, set
// configurationChannelCount, channelConfiguration, the mode flags, paused and relativeGateFactor, then per
// sample set `position` and call ProcessSample. Every call runs on one thread at a time (the audio thread, or
// a holder of the owner's plug-in lock); only `histories` may be read from other threads, through
// SlotHistory::Read.
class LoudnessAnalyzer {
public:
    // 10^−0.0691: the −0.691 of ITU-R BS.1770-4, Annex 1, loudness L = −0.691 + 10·log10 Σ Gi·zi, which makes
    // a 997 Hz sine of mean square 0.5 read −3.01 LUFS; carried in every power.
    static constexpr double kLoudnessOffset = 0.8529037030705663;
    // ITU-R BS.1770-4, Annex 1, gating: the relative threshold Γr 10 LU below the mean of the blocks above
    // the absolute threshold, as a power ratio 10^(−10/10); the default of relativeGateFactor.
    static constexpr double kRelativeGate = 0.1;

    // The owner's plug-in lock guards Reset; a null owner (a plug-in-less host of the engine) takes no lock.
    // One filter and one oversampler from the start, for the default channelCount of 1: the parameters may
    // select a configuration before the first processing configuration arrives.
    explicit LoudnessAnalyzer(IEffectBase* owner);

    // Applies a processing configuration: the sample rate, ⌊rate / 10⌋ samples per block, and one K-weighting
    // filter and one true-peak oversampler per output channel (new ones fresh, kept ones with their state).
    // Nothing is reset: the filters re-derive at their next sample, the windows restart at their next value.
    // The audio that follows a processing restart is a fresh stretch (BreakStretch).
    void SetProcessingConfiguration(double rate, int32_t outputChannels) {
        WindowRings rings = MakeWindowRings(rate);
        SetProcessingConfiguration(rate, outputChannels, rings);
    }
    // The rings of zeros into which the momentary and the short-term window restart when a configuration
    // changes their lengths, made where the host prepares processing: a fresh ring of up to megabytes costs
    // more to allocate and first write than the audio thread's call or a holder of the owner's lock can
    // spare. MakeWindowRings reads the lengths under the owner's lock and makes the rings without it;
    // SetProcessingConfiguration hands them to the windows and leaves in them what the windows no longer
    // want, to be freed without the lock.
    struct WindowRings {
        std::vector<double> momentary;
        std::vector<double> shortTerm;
        std::vector<double> retired[2];
    };
    WindowRings MakeWindowRings(double rate);
    void SetProcessingConfiguration(double rate, int32_t outputChannels, WindowRings& rings);

    // Measures sample i of the channel arrays (one array of doubles per channel). The per-sample work
    // (K-weighting, channel sum, windows, true peak) waits and is done for a run of samples at once: at every
    // 10 ms and 100 ms step, when runCapacity samples wait, and before a sample with another rate or channel
    // configuration. The results are therefore those of doing it sample by sample.
    void ProcessSample(const double* const* inputs, int32_t i) {
        const int32_t measured = std::min(channelCount, configurationChannelCount);
        if (measured != pendingChannels || channelConfiguration != pendingConfiguration ||
            sampleRate != pendingRate) [[unlikely]]
            StartRun(measured);
        TruePeakOversampler* oversamplers = truePeakOversamplers.data();
        for (int32_t c = 0; c < measured; ++c)
            oversamplers[c].Stage(pendingSamples, inputs[c][i]);
        ++pendingSamples;

        const bool slotStep = slotSampleCounter == 0;
        const bool blockStep = blockSampleCounter == 0;
        if (slotStep || blockStep || pendingSamples == TruePeakOversampler::runCapacity) [[unlikely]]
            MeasureAndStep(slotStep, blockStep);
        // A limit of 0 (no configuration yet) makes every sample a step.
        if (++slotSampleCounter >= samplesPerBlock / 10)
            slotSampleCounter = 0;
        if (++blockSampleCounter >= samplesPerBlock)
            blockSampleCounter = 0;
    }
    // How many of the next samples ProcessSample would take without making a 10 ms or 100 ms step.
    int32_t SamplesBeforeStep() const {
        return std::min(StepDistance(slotSampleCounter, samplesPerBlock / 10),
                        StepDistance(blockSampleCounter, samplesPerBlock));
    }
    // Takes samples first … first + count − 1 of the channel arrays, none of which makes a step (count at
    // most SamplesBeforeStep()), as that many calls of ProcessSample would, a channel at a time. Their
    // position is not read.
    void ProcessBeforeStep(const double* const* inputs, int32_t first, int32_t count);
    // Does the waiting per-sample work, after which the filters, oversamplers, windows and stepPeak are up to
    // date. Reset, ResetWindows and SetProcessingConfiguration do it first.
    void MeasurePending();

    // Full reset: starts a new measurement and a fresh stretch. Takes the owner's plug-in lock for its
    // duration.
    void Reset();
    // Partial reset after a jump of the position: starts a fresh stretch and, in Elapsed and Time Code mode,
    // restarts both windows; histories, stores, sums and results stay.
    void ResetWindows();
    // Starts a fresh stretch and restarts both windows in every mode (a load put another measurement in
    // place): no sample from before enters a value after it.
    void RestartWindows();
    // The measured audio breaks off (the transport stands, the plug-in is bypassed, processing restarts, the
    // position jumped): the samples measured next start a fresh stretch, so that no sample from before the
    // break enters their loudness or true peak. They are K-weighted as if silence came before them; their
    // true peak counts the magnitudes of the first 30 samples and the interpolated values whose taps lie
    // within the stretch (an onset from an assumed silence is no peak of the signal). The windows, the
    // histories and the results go on.
    void BreakStretch();
    // The block stores, the range store and the gating multiset, as a load builds them aside.
    struct GatingStores {
        BlockStore momentaryBlockPowers;
        BlockStore shortTermBlockPowers;
        SortedPowers rangePowers;
        SortedPowers gatingPowers;
        int64_t gatingZeros = 0;
    };
    // Fills empty stores with loaded powers (checked, the range powers in ascending order) and builds the
    // gating multiset from the momentary ones.
    static void BuildStores(GatingStores& stores, const std::vector<float>& momentary,
                            const std::vector<float>& shortTerm, const std::vector<float>& range);
    // Exchanges the analyzer's stores with `stores`.
    void SwapStores(GatingStores& stores);
    // Inserts ⌊samples / slot length⌋ empty slots at the front of the 10 ms histories.
    void PrependHistory(int64_t samples);

    // Samples per 10 ms slot and per 100 ms block of history position (0 below 100 Hz and 10 Hz).
    int64_t SlotLength() const { return static_cast<int64_t>(sampleRate / 100); }
    int64_t BlockLength() const { return static_cast<int64_t>(sampleRate / 10); }

    IEffectBase* owner;
    EnvelopeFollower truePeakEnvelope;
    std::vector<KWeightingFilter> kWeightingFilters;
    std::vector<TruePeakOversampler> truePeakOversamplers;
    MovingAverageWindow shortTermWindow;
    MovingAverageWindow momentaryWindow;
    double sampleRate = 44100;

    // Results.
    double momentaryLoudness = -100;
    double shortTermLoudness = -100;
    double integratedLoudness = -100; // −200: gated mean at or below 1e-10
    double integratedSum = 0;
    double integratedCount = 0;
    double rangeSum = 0;
    double rangeCount = 0;
    double loudnessRange = 0; // LU; −200: ratio of the two points at or below 1e-10
    double rangeHighPower = -100;
    double rangeLowPower = -100;
    double truePeak = -100; // dBTP
    double stepPeak = 0;
    // Per output channel, the largest true-peak magnitude (linear) since the last full reset, kept in the
    // pass that interpolates anyway, for reports per channel.
    std::vector<double> channelTruePeaks;

    // Configuration and rasters.
    int32_t channelCount = 1;
    int32_t blockSampleCounter = 0;
    int32_t slotSampleCounter = 0;
    int32_t blockCount = 0;
    int32_t samplesPerBlock = 0;
    int32_t configurationChannelCount = 0;
    int32_t channelConfiguration = Mono;
    int64_t position = 0; // history position in samples
    bool modeElapsed = true;
    bool modeTimeCode = false;
    bool modeSystemTime = false;
    int64_t slotIndex = 0;
    // Counts the 10 ms steps. Each sets slotIndex, slotExisted and replacedShortTerm anew for the histogram,
    // also one that writes the slot that the step before wrote (after a short jump back).
    int64_t slotSteps = 0;
    int64_t blockIndex = 0;
    int32_t paused = 0;
    double relativeGateFactor = kRelativeGate;

    // What the current slot and blocks held before this step wrote them.
    double replacedShortTerm = -100;
    double replacedMomentaryPower = 0;
    double replacedShortTermPower = 0;
    bool slotExisted = false;
    bool momentaryBlockExisted = false;
    bool shortTermBlockExisted = false;

    // The five 10 ms histories (momentaryHistory, shortTermHistory, truePeakHistory, pauseFlags, slotStates).
    SlotHistory histories;
    // Per 100 ms block.
    BlockStore momentaryBlockPowers;
    BlockStore shortTermBlockPowers;
    // Ascending admitted short-term block powers.
    SortedPowers rangePowers;
    // The stored momentary block powers again, for the relative gate of the integrated loudness: the zeros
    // (gaps, paused blocks, blocks whose window was still filling) counted, the others in ascending order
    // (NaN, which no gate passes, left out).
    SortedPowers gatingPowers;
    int64_t gatingZeros = 0;

    double channelWeights[5][6];

    // Samples whose per-sample work waits (staged in each measured channel's oversampler), and the measured
    // channel count, channel configuration and rate they came with.
    int32_t pendingSamples = 0;
    int32_t pendingChannels = 0;
    int32_t pendingConfiguration = Mono;
    double pendingRate = 0;

private:
    // Samples until the next one that finds a step counter at 0, for a counter that wraps at `limit` (a
    // counter at or above a lowered limit wraps after the next sample).
    static int32_t StepDistance(int32_t counter, int32_t limit) {
        return counter == 0 ? 0 : std::max(limit - counter, 1);
    }
    // Measures the waiting samples, then lets the next ones wait with the current configuration.
    void StartRun(int32_t measured);
    // Measures the waiting samples, then makes the 10 ms and/or 100 ms step if one is due.
    void MeasureAndStep(bool slotStep, bool blockStep);
    // The 10 ms and/or 100 ms step due at this sample.
    void Step(bool slotStep, bool blockStep);
    void SlotStep(double momentaryPower, double shortTermPower);
    void BlockStep(double momentaryPower, double shortTermPower);
    // Makes room in every block store and multiset for the coming 100 ms step, so that the step allocates
    // nothing; false when some memory cannot be had.
    bool RoomForBlockStep();
    // Writes a momentary block power into its store and into the gating multiset, and keeps the running sum
    // and count of the stored powers above the absolute gate.
    void StoreMomentaryBlock(int64_t index, float power);
    // Writes a short-term block power into its store, and keeps the range store and the running sum and count
    // of the stored powers above the absolute gate.
    void StoreShortTermBlock(int64_t index, float power);
    void AddGatingPower(float power);
    void RemoveGatingPower(float power);
    void UpdateIntegrated(double momentaryPower);
    void UpdateRange(double shortTermPower);
};

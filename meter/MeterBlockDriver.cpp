// The audio-block driver: the host's audio into the engine, the engine's results into the displays, and the
// audio through unchanged.
#include "meter/Corvane_Loudness_Meter.h"

#include "meter/display/DistributionDisplay.h"
#include "meter/display/LoggerDisplay.h"
#include "meter/display/LoggerDisplayControl.h"
#include "meter/display/LoggerText.h"
#include "meter/display/MainMeter.h"
#include "meter/display/MeterTriangle.h"
#include "meter/display/TextReadout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

constexpr auto relaxed = std::memory_order_relaxed;

} // namespace

void Corvane_Loudness_Meter::OnProcessingReset() {
    // The windows' rings are made without the lock, for the rate read under it, and what they replace is freed
    // after it is released (the rings are declared before the guard). Should another thread set a new rate
    // while they are made, they are made again for it: the rate applied is always the one set last.
    LoudnessAnalyzer::WindowRings rings;
    std::optional<RecursiveLockGuard> guard;
    double rate = 0;
    for (;;) {
        guard.emplace(PluginLock());
        // A rate the framework does not serve keeps the last good one.
        const double served = ServesSampleRate(SampleRate()) ? SampleRate() : sampleRate;
        if (served == rate)
            break;
        rate = served;
        guard.reset();
        rings = analyzer.MakeWindowRings(rate);
    }
    sampleRate = rate;
    SetSampleRate(rate);
    outputChannelCount = OutputCount();
    // The analyzer reads one input per measured channel: never more than the host's records hold.
    const double rateBefore = analyzer.sampleRate;
    const int64_t slotBefore = analyzer.SlotLength();
    analyzer.SetProcessingConfiguration(sampleRate, std::min(OutputCount(), InputCount()), rings);
    // Positions count samples of the rate in force: at a new rate the measurement goes on in its slots. The
    // windows start again in the new rate, and, as after a jump, what they give while they fill neither
    // overwrites full-window slots nor enters the loudness range.
    if (analyzer.sampleRate != rateBefore) {
        tracker.RescalePositions(slotBefore, analyzer.SlotLength());
        analyzer.ResetWindows();
    }
    tracker.Suspend();
    const bool rateChanged = loggerDisplay->sampleRate.load(relaxed) != static_cast<int64_t>(sampleRate);
    loggerDisplay->sampleRate.store(static_cast<int64_t>(sampleRate), relaxed);
    loggerDisplayControl->sampleRate.store(static_cast<int64_t>(sampleRate), relaxed);
    loggerText->sampleRate.store(sampleRate, relaxed);
    distributionDisplay->SetSampleRate(sampleRate);
    // Time Code's live end counts slots of the rate: histories shown before it changed (a state loaded
    // before the host set its rate) are placed anew, or the next update would move a fixed view.
    if (rateChanged)
        ShowHistories();
}

void Corvane_Loudness_Meter::FeedResults() {
    const double results[kFedResults] = {analyzer.momentaryLoudness, analyzer.shortTermLoudness,
                                         analyzer.integratedLoudness, analyzer.loudnessRange,
                                         analyzer.truePeak};
    bool changed[kFedResults];
    for (int32_t k = 0; k < kFedResults; ++k) {
        changed[k] = feedAll || std::memcmp(&results[k], &fedResults[k], sizeof(double)) != 0;
        fedResults[k] = results[k];
    }
    if (changed[0])
        mainMeter->SetMeterValue(results[0]);
    if (changed[1]) {
        shortTermMarker->SetMeterValue(results[1]);
        shortTermReadout->SetReadoutValue(results[1]);
    }
    if (changed[2])
        integratedReadout->SetReadoutValue(results[2]);
    if (changed[3])
        loudnessRangeReadout->SetReadoutValue(results[3]);
    // A held maximum that the editor cleared takes the current value again, as it would if fed.
    TextReadout* const maxima[3] = {momentaryMaxReadout, shortTermMaxReadout, truePeakMaxReadout};
    const double maximaSources[3] = {results[0], results[1], results[4]};
    const bool maximaChanged[3] = {changed[0], changed[1], changed[4]};
    for (int32_t k = 0; k < 3; ++k) {
        if (maximaChanged[k] || maxima[k]->HeldMaximum() < maximaSources[k])
            maxima[k]->SetReadoutValue(maximaSources[k]);
    }
    const bool notReady = analyzer.blockCount <= 30;
    if (feedAll || notReady != fedNotReady) {
        loggerDisplay->notReady.store(notReady, relaxed);
        loggerDisplayControl->notReady.store(notReady, relaxed);
        fedNotReady = notReady;
    }
    feedAll = false;
}

void Corvane_Loudness_Meter::FeedHistories(int64_t samples, bool advancing) {
    distributionDisplay->UpdateHistogramRun(analyzer.slotSteps, analyzer.slotIndex, analyzer.histories,
                                            analyzer.slotExisted, analyzer.replacedShortTerm, samples);
    const int64_t first = tracker.position.load(relaxed);
    const int64_t step = advancing ? 1 : 0;
    const int64_t last = std::max<int64_t>(first + (samples - 1) * step, 0);
    const int64_t beforeLast = std::max<int64_t>(first + (samples - 2) * step, 0);
    loggerDisplay->UpdateHistoryRun(last, beforeLast, &analyzer.histories, samples);
    // The strip keeps only what its last sample stores, and follows the graph's dirty mark.
    loggerDisplayControl->UpdateHistory(last, &analyzer.histories);
    // Neither control class redefines IsDirty: the direct calls spare two indirect ones.
    if (loggerDisplay->IControl::IsDirty() && !loggerText->IControl::IsDirty())
        loggerText->SetDirty(true);
}

void Corvane_Loudness_Meter::OnBypassedSlice(int32_t frames) {
    // A bypass pauses the measurement as a stopped transport does: the tracker follows the host's position,
    // so that the end of the bypass is no jump that would restart the measurement.
    RecursiveLockGuard guard(PluginLock());
    tracker.Update(frames, true);
    // The bypassed audio goes unmeasured: what is measured next is a fresh stretch.
    analyzer.BreakStretch();
}

void Corvane_Loudness_Meter::ProcessBlockDouble(double** inputs, double** outputs, int32_t frames) {
    RecursiveLockGuard guard(PluginLock());
    if (!initialised.load(relaxed)) {
        NotifyAllParametersChanged();
        initialised.store(true, relaxed);
    }
    tracker.Update(frames);
    // A loaded measurement goes on after its history in Elapsed mode, from the first block that plays, in
    // slots of the rate then in force: the saved position counts samples of a rate the state does not keep
    // (and is clamped to 32 bits). Until then the loaded position stays, so that a host that stands still
    // saves the state it loaded; a relocation has already restarted the position.
    if (tracker.loadedSlots >= 0 && tracker.playing.load(relaxed)) {
        if (tracker.modeElapsed.load(relaxed) && !(tracker.jumped && !tracker.loopWrapped))
            tracker.position.store(tracker.loadedSlots * analyzer.SlotLength(), relaxed);
        tracker.loadedSlots = -1;
    }
    // Anything may have changed since the last block (a reset, a loaded state, a cleared maximum).
    feedAll = true;

    // Bounded by the channel records, so that the outputs are written even before the first processing reset.
    const int32_t outputCount = OutputCount();
    const int32_t copied = std::min({passThroughChannelCount, InputCount(), outputCount});

    // Whether the transport runs is the host's playing flag for the whole block, except while the tracker's
    // one-shot first run is pending: then each question goes to the tracker, which consumes it.
    const bool playing = tracker.playing.load(relaxed);
    bool firstRunPending = tracker.firstRun.load(relaxed);
    auto isRunning = [&] {
        if (!firstRunPending)
            return playing;
        firstRunPending = tracker.firstRun.load(relaxed);
        return tracker.IsRunning();
    };

    // The samples that meet an event (the first run, a reset, a jump that counts) come first, one by one.
    int32_t i = 0;
    for (; i < frames; ++i) {
        const bool timeCode = tracker.modeTimeCode.load(relaxed);
        const bool jumpCounts = tracker.jumped && (timeCode || !tracker.loopWrapped);
        if (!firstRunPending && !(tracker.resetRequested && playing) &&
            !(jumpCounts && (playing || timeCode)))
            break;
        if (tracker.resetRequested && isRunning()) {
            analyzer.Reset();
            distributionDisplay->ClearHistogram();
            ClearHeldMaxima();
            loggerDisplay->jumpToLive.store(true, relaxed);
            feedAll = true;
            TurnTrackingOn();
        }
        if (jumpCounts && isRunning())
            analyzer.ResetWindows();
        analyzer.position = std::max<int64_t>(tracker.position.load(relaxed), 0);
        if (jumpCounts && timeCode) {
            const int64_t shortfall = std::max<int64_t>(tracker.loopShortfall, 0);
            tracker.loopShortfall = 0;
            analyzer.PrependHistory(shortfall);
        }
        // The results change only at the engine's 10 ms and 100 ms steps (a sample that finds a step counter
        // at 0), at resets and between blocks: the displays get them then, which leaves every control as
        // feeding each sample would, without the stores and dirty marks of the samples in between.
        bool stepped = false;
        if (isRunning()) {
            stepped = analyzer.slotSampleCounter == 0 || analyzer.blockSampleCounter == 0;
            analyzer.ProcessSample(inputs, i);
        }
        if (stepped || feedAll)
            FeedResults();
        FeedHistories(1, false);
        if (isRunning())
            tracker.AdvancePosition();
    }

    // The rest of the block meets no event: the running state, the jump and the reset request no longer
    // change (the first sample measured clears the last two). Between two engine steps the histogram and
    // history displays see the same histories and only the position moving, so they are fed each such run
    // at once, just before the step that changes what they see, and at the end of the block.
    if (i < frames && !playing) {
        analyzer.position = std::max<int64_t>(tracker.position.load(relaxed), 0);
        if (feedAll)
            FeedResults();
        FeedHistories(frames - i, false);
    } else if (i < frames) {
        int64_t waiting = 0;
        auto feedWaiting = [&] {
            if (waiting == 0)
                return;
            FeedHistories(waiting, true);
            analyzer.position = std::max<int64_t>(tracker.position.load(relaxed) + waiting - 1, 0);
            tracker.AdvancePosition(waiting);
            waiting = 0;
        };
        while (i < frames) {
            // The samples before the next step change no result: the engine takes them as one run.
            const int32_t beforeStep = std::min(frames - i, analyzer.SamplesBeforeStep());
            if (beforeStep > 0) {
                analyzer.ProcessBeforeStep(inputs, i, beforeStep);
                if (feedAll)
                    FeedResults();
                waiting += beforeStep;
                i += beforeStep;
                continue;
            }
            feedWaiting();
            analyzer.position = std::max<int64_t>(tracker.position.load(relaxed), 0);
            analyzer.ProcessSample(inputs, i++);
            FeedResults();
            ++waiting;
        }
        feedWaiting();
    }

    // While the transport stands the audio goes unmeasured: what plays next is a fresh stretch.
    if (!playing)
        analyzer.BreakStretch();

    // Pass-through, channel by channel once the block is measured. An output may be its own channel's input
    // buffer, never another's (the bindings hand over copies of inputs that other outputs overlap); no
    // measured channel is ever silenced, so the order changes nothing the engine reads.
    for (int32_t c = 0; c < copied; ++c) {
        if (outputs[c] != inputs[c])
            std::memmove(outputs[c], inputs[c], static_cast<size_t>(std::max(frames, 0)) * sizeof(double));
    }
    for (int32_t c = copied; c < outputCount; ++c)
        std::fill_n(outputs[c], std::max(frames, 0), 0.0);
}

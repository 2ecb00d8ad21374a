// The audio-block driver: the host's audio into the engine, the engine's results into the displays, and the
// audio through unchanged.
#include "meter/Corvane_Loudness_Meter.h"

#include "framework/graphics/IGraphics.h"
#include "meter/display/DistributionDisplay.h"
#include "meter/display/LoggerDisplay.h"
#include "meter/display/LoggerDisplayControl.h"
#include "meter/display/LoggerText.h"
#include "meter/display/MainMeter.h"
#include "meter/display/MeterParameters.h"
#include "meter/display/MeterTriangle.h"
#include "meter/display/TextReadout.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr auto relaxed = std::memory_order_relaxed;

// Rates the meter accepts from a host; anything else keeps the last good one. Below 100 Hz there is no 10 ms
// slot; far above the highest studio rates a bogus value would size the windows for gigabytes.
constexpr double kMinSampleRate = 100.0;
constexpr double kMaxSampleRate = 3072000.0;

} // namespace

void Corvane_Loudness_Meter::OnProcessingReset() {
    RecursiveLockGuard guard(PluginLock());
    const double rate = SampleRate();
    if (std::isfinite(rate) && rate >= kMinSampleRate && rate <= kMaxSampleRate)
        sampleRate = rate;
    else
        SetSampleRate(sampleRate);
    outputChannelCount = OutputCount();
    // The analyzer reads one input per measured channel: never more than the host's records hold.
    analyzer.SetProcessingConfiguration(sampleRate, std::min(OutputCount(), InputCount()));
    loggerDisplay->sampleRate.store(static_cast<int64_t>(sampleRate), relaxed);
    loggerDisplayControl->sampleRate.store(static_cast<int64_t>(sampleRate), relaxed);
    loggerText->sampleRate.store(sampleRate, relaxed);
    distributionDisplay->SetSampleRate(sampleRate);
}

void Corvane_Loudness_Meter::FeedDisplays() {
    mainMeter->SetMeterValue(analyzer.momentaryLoudness);
    shortTermMarker->SetMeterValue(analyzer.shortTermLoudness);
    shortTermReadout->SetReadoutValue(analyzer.shortTermLoudness);
    integratedReadout->SetReadoutValue(analyzer.integratedLoudness);
    loudnessRangeReadout->SetReadoutValue(analyzer.loudnessRange);
    momentaryMaxReadout->SetReadoutValue(analyzer.momentaryLoudness);
    shortTermMaxReadout->SetReadoutValue(analyzer.shortTermLoudness);
    truePeakMaxReadout->SetReadoutValue(analyzer.truePeak);
    distributionDisplay->UpdateHistogram(analyzer.slotIndex, analyzer.histories, analyzer.slotExisted,
                                         analyzer.replacedShortTerm);
    const int64_t position = std::max<int64_t>(tracker.position.load(relaxed), 0);
    loggerDisplay->UpdateHistory(position, &analyzer.histories);
    loggerDisplayControl->UpdateHistory(position, &analyzer.histories);
    const bool notReady = analyzer.blockCount <= 30;
    loggerDisplay->notReady.store(notReady, relaxed);
    loggerDisplayControl->notReady.store(notReady, relaxed);
    if (loggerDisplay->IsDirty())
        loggerText->SetDirty(true);
}

void Corvane_Loudness_Meter::ProcessBlockDouble(double** inputs, double** outputs, int32_t frames) {
    RecursiveLockGuard guard(PluginLock());
    if (!initialised.load(relaxed)) {
        for (int32_t i = 0; i < ParameterCount(); ++i)
            OnParameterChanged(i);
        initialised.store(true, relaxed);
    }
    tracker.Update(frames);

    // Bounded by the channel records, so that the outputs are written even before the first processing reset.
    const int32_t outputCount = OutputCount();
    const int32_t copied = std::min({passThroughChannelCount, InputCount(), outputCount});

    for (int32_t i = 0; i < frames; ++i) {
        if (tracker.resetRequested && tracker.IsRunning()) {
            analyzer.Reset();
            distributionDisplay->ClearHistogram();
            for (TextReadout* readout : {momentaryMaxReadout, shortTermMaxReadout, truePeakMaxReadout}) {
                readout->ClearHeldMaximum();
                readout->SetDirty(true);
            }
            loggerDisplay->jumpToLive.store(true, relaxed);
            IParameter* tracking = ParameterAt(kParamTrackingLogger);
            tracking->Set(std::clamp(1.0, tracking->Minimum(), tracking->Maximum()));
            if (IGraphics* editor = Editor()) {
                for (int32_t c = 0; c < editor->GetNControls(); ++c) {
                    IControl* control = editor->GetControl(c);
                    if (control->ParamIdx() == kParamTrackingLogger)
                        control->TakeValueFromUser(1.0);
                }
            }
        }
        const bool timeCode = tracker.modeTimeCode.load(relaxed);
        const bool jumpCounts = tracker.jumped && (timeCode || !tracker.loopWrapped);
        if (jumpCounts && tracker.IsRunning())
            analyzer.ResetWindows();
        analyzer.position = std::max<int64_t>(tracker.position.load(relaxed), 0);
        if (jumpCounts && timeCode) {
            const int64_t shortfall = std::max<int64_t>(tracker.loopShortfall, 0);
            tracker.loopShortfall = 0;
            analyzer.PrependHistory(shortfall);
        }
        if (tracker.IsRunning())
            analyzer.ProcessSample(inputs, i);
        FeedDisplays();
        if (tracker.IsRunning())
            tracker.AdvancePosition();

        for (int32_t c = 0; c < copied; ++c)
            outputs[c][i] = inputs[c][i];
        for (int32_t c = copied; c < outputCount; ++c)
            outputs[c][i] = 0.0;
    }
}

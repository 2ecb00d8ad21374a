// How the meter applies a parameter's new value to the engine, the tracker and the editor.
#include "meter/Corvane_Loudness_Meter.h"

#include "framework/graphics/IEffectGUIResize.h"
#include "framework/graphics/IGraphics.h"
#include "meter/LoudnessStandards.h"
#include "meter/display/DistributionDisplay.h"
#include "meter/display/Knobs.h"
#include "meter/display/LoggerDisplay.h"
#include "meter/display/LoggerDisplayControl.h"
#include "meter/display/MeterLines.h"
#include "meter/display/MeterParameters.h"
#include "meter/display/MeterTextScale.h"
#include "meter/display/TextReadout.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr auto relaxed = std::memory_order_relaxed;

// Integer parameters are read truncated toward zero.
int32_t Truncated(const IEffectBase* plug, MeterParameter parameter) {
    return static_cast<int32_t>(MeterParameterValue(plug, parameter));
}

// Sets the parameter to the value held within its range and hands it to its controls as a user's change,
// which passes it back into the plug-in and on to the host.
void SetAsUser(IEffectBase* plug, MeterParameter parameter, double value) {
    IParameter* param = plug->ParameterAt(parameter);
    param->Set(std::clamp(value, param->Minimum(), param->Maximum()));
    if (IGraphics* editor = plug->Editor())
        editor->SetControlsFromEditor(parameter, param->NormalizedValue());
}

} // namespace

void Corvane_Loudness_Meter::TurnTrackingOn() {
    SetAsUser(this, kParamTrackingLogger, 1.0);
}

void Corvane_Loudness_Meter::ClearHeldMaxima() {
    for (TextReadout* readout : {momentaryMaxReadout, shortTermMaxReadout, truePeakMaxReadout}) {
        // Shown and saved as cleared at once, not only from the next value fed.
        readout->ClearHeldMaximum();
        readout->SetReadoutValue(TextReadout::kNoValue);
    }
}

void Corvane_Loudness_Meter::RestartMeasurement() {
    tracker.Restart();
    analyzer.Reset();
    distributionDisplay->ClearHistogram();
    ClearHeldMaxima();
    loggerDisplay->jumpToLive.store(true, relaxed);
    TurnTrackingOn();
}

void Corvane_Loudness_Meter::ShowSettingsPanel(bool show) {
    IEffectGUIResize* resize = GUIResize();
    if (!resize)
        return;
    for (const int32_t* index : settingsPanelIndices) {
        if (show)
            resize->ShowControl(*index);
        else
            resize->HideControl(*index);
    }
}

void Corvane_Loudness_Meter::ApplyLoudnessStandard(int32_t standard) {
    standard = std::clamp(standard, 0, kLoudnessStandardCount - 1);
    const LoudnessStandardSettings& settings = kLoudnessStandards[standard];
    // Only a new standard brings its levels: a host that sends every parameter again (Audacity before each
    // run, the first block's pass) or a loaded state keeps the Split and threshold the user set.
    const bool takeLevels = standard != appliedStandard && !loadingParameters;
    appliedStandard = standard;
    truePeakThreshold = settings.truePeakThreshold;
    if (takeLevels)
        SetAsUser(this, kParamTruePeakThreshold, truePeakThreshold);
    targetLevel.store(settings.targetLevel, relaxed);
    if (takeLevels)
        SetAsUser(this, kParamSplit, settings.targetLevel);
    gateLevel = settings.gateLevel;
    analyzer.relativeGateFactor = gateLevel > -200 ? std::pow(10.0, gateLevel / 10.0) : 0.0;
    unitIsLK.store(settings.unitIsLK, relaxed);
    UpdateUnitCaption();
    if (initialised.load(relaxed))
        RestartMeasurement();
}

void Corvane_Loudness_Meter::OnParameterChanged(int32_t index) {
    RecursiveLockGuard guard(PluginLock());
    switch (index) {
    case kParamOffset:
    case kParamZoom: {
        const int32_t offset = Truncated(this, kParamOffset);
        const int32_t zoom = Truncated(this, kParamZoom);
        if (zoom - offset > 70)
            SetAsUser(this, kParamOffset, zoom - 70);
        break;
    }
    case kParamWindowSize:
        windowSizeKnob->SetWindowSizeIndex(Truncated(this, kParamWindowSize));
        break;
    case kParamTrackingLogger: {
        // Before the first block only a change of the value moves the view: the first block's pass and a
        // loaded state hand the value again, and must keep a loaded view.
        const bool on = MeterParameterOn(this, kParamTrackingLogger);
        // The history updates hold a fixed view by it, also while no draw reads the parameter.
        loggerDisplay->tracking.store(on, relaxed);
        if (initialised.load(relaxed) || on != appliedTracking) {
            loggerDisplay->recomputeCurves.store(true, relaxed);
            loggerDisplay->scrollOffset.store(0, relaxed);
        }
        appliedTracking = on;
        break;
    }
    case kParamHistoryMode: {
        const int32_t mode = Truncated(this, kParamHistoryMode);
        if (mode >= Elapsed && mode <= SystemTime) {
            analyzer.modeElapsed = mode == Elapsed;
            analyzer.modeTimeCode = mode == TimeCode;
            analyzer.modeSystemTime = mode == SystemTime;
            tracker.modeElapsed.store(mode == Elapsed, relaxed);
            tracker.modeTimeCode.store(mode == TimeCode, relaxed);
            tracker.modeSystemTime.store(mode == SystemTime, relaxed);
        }
        // A mode that is sent again unchanged restarts nothing, also after the first block's pass.
        if (mode != lastHistoryMode) {
            if (initialised.load(relaxed))
                RestartMeasurement();
            lastHistoryMode = mode;
        }
        break;
    }
    case kParamAutoReset:
        tracker.autoReset.store(MeterParameterOn(this, kParamAutoReset), relaxed);
        tracker.resetRequested = false;
        break;
    case kParamPause:
        analyzer.paused = MeterParameterOn(this, kParamPause) ? 1 : 0;
        break;
    case kParamChannelConfiguration: {
        const int32_t configuration = Truncated(this, kParamChannelConfiguration);
        analyzer.configurationChannelCount = ChannelsOfConfiguration(configuration);
        analyzer.channelConfiguration = std::clamp(configuration, 0, static_cast<int32_t>(Surround51Film));
        if (initialised.load(relaxed))
            RestartMeasurement();
        passThroughChannelCount = ChannelsOfConfiguration(configuration);
        break;
    }
    case kParamSettings:
        ShowSettingsPanel(MeterParameterOn(this, kParamSettings));
        break;
    case kParamLoudnessStandard:
        ApplyLoudnessStandard(Truncated(this, kParamLoudnessStandard));
        break;
    case kParamRelativeScale:
        // Redrawn only: its value may not yet show a Split just loaded or set by the host, and pushing it
        // would put the old Split back.
        if (IGraphics* editor = Editor())
            editor->GetControl(*splitKnobIndex)->SetDirty(false);
        UpdateUnitCaption();
        break;
    default:
        break;
    }

    loggerDisplay->SetDirty(true);
    loggerDisplay->recomputeCurves.store(true, relaxed);
    loggerDisplayControl->SetDirty(true);
    meterScale->SetDirty(true);
    meterLinesLeft->SetDirty(true);
    meterLinesRight->SetDirty(true);
}

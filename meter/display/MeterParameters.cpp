/*
 * Defines the meter's 17 host parameters on a plug-in. Each helper fetches the parameter by its
 * enum index, sets its name, kind, default and range, and then marks it as not automatable.
 */
#include "meter/display/MeterParameters.h"

namespace {

// Integer parameter; value is the default, which lies within minimum and maximum.
void DefineInt(IEffectBase& plug, MeterParameter index, const char* name, double value, double minimum,
               double maximum) {
    IParameter* parameter = plug.ParameterAt(index);
    parameter->DefineInt(name, value, minimum, maximum);
    parameter->SetAutomatable(false);
}

void DefineBool(IEffectBase& plug, MeterParameter index, const char* name, bool value) {
    IParameter* parameter = plug.ParameterAt(index);
    parameter->DefineBool(name, value);
    parameter->SetAutomatable(false);
}

// count is the number of choices and value the default choice; History Mode, for example, defaults
// to choice 1 of 4.
void DefineEnum(IEffectBase& plug, MeterParameter index, const char* name, double value, int32_t count) {
    IParameter* parameter = plug.ParameterAt(index);
    parameter->DefineEnum(name, value, count);
    parameter->SetAutomatable(false);
}

} // namespace

void DefineMeterParameters(IEffectBase& plug) {
    // Rows 0 to 10, then 13, 11, 12, 14, 16 and 15: the order in which the meter has always defined them.
    DefineInt(plug, kParamOffset, "Offset", 0, -60, 30);
    DefineInt(plug, kParamSplit, "Split", -23, -70, 30);
    // The LU that the scale height spans; ForEachScaleMark changes its steps at 60, 45 and 20, all
    // inside this range of 10 to 70.
    DefineInt(plug, kParamZoom, "Zoom", 60, 10, 70);
    DefineInt(plug, kParamWindowSize, "Window Size", 1, 1, 44);
    DefineBool(plug, kParamShortTermLogger, "Short Term - Logger", true);
    DefineBool(plug, kParamMomentaryLogger, "Momentary - Logger", true);
    DefineBool(plug, kParamTruePeakLogger, "True Peak - Logger", true);
    DefineInt(plug, kParamTruePeakThreshold, "True Peak Threshold", -1, -20, 0);
    DefineBool(plug, kParamTrackingLogger, "Tracking - Logger", true);
    DefineBool(plug, kParamIntegratedLogger, "Integrated - Logger", true);
    DefineEnum(plug, kParamHistoryMode, "History Mode", 1, 4);
    DefineEnum(plug, kParamChannelConfiguration, "Channel Configuration", 1, 5);
    DefineBool(plug, kParamAutoReset, "Auto Reset - Transport", true);
    DefineBool(plug, kParamPause, "Pause - Transport", false);
    // Off by default, so SettingsBackground ignores presses on its close mark until Settings is
    // turned on.
    DefineBool(plug, kParamSettings, "Settings", false);
    // Off by default: the scale shows absolute levels and marks the target level.
    DefineBool(plug, kParamRelativeScale, "Relative Scale", false);
    DefineEnum(plug, kParamLoudnessStandard, "Loudness Standard", 1, 7);
}

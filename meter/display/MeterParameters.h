#pragma once

#include "framework/IEffectBase.h"

#include <cstdint>

// The meter's 17 host parameters, by index.
enum MeterParameter : int32_t {
    kParamOffset = 0,
    kParamSplit = 1,
    kParamZoom = 2,
    kParamWindowSize = 3,
    kParamShortTermLogger = 4,
    kParamMomentaryLogger = 5,
    kParamTruePeakLogger = 6,
    kParamTruePeakThreshold = 7,
    kParamTrackingLogger = 8,
    kParamIntegratedLogger = 9,
    kParamHistoryMode = 10,
    kParamAutoReset = 11,
    kParamPause = 12,
    kParamChannelConfiguration = 13,
    kParamSettings = 14,
    kParamLoudnessStandard = 15,
    kParamRelativeScale = 16,
    kMeterParameterCount = 17,
};

inline double MeterParameterValue(const IEffectBase* plug, MeterParameter parameter) {
    return plug->ParameterAt(parameter)->Value();
}

// The meter scale's view as its three parameters set it: the level at the top and the split level, in whole
// LU, and the LU that the height spans.
struct MeterScaleSettings {
    int32_t offset = 0;
    int32_t split = 0;
    double zoom = 0.0;
};

inline MeterScaleSettings ReadMeterScaleSettings(const IEffectBase* plug) {
    return {static_cast<int32_t>(MeterParameterValue(plug, kParamOffset)),
            static_cast<int32_t>(MeterParameterValue(plug, kParamSplit)),
            MeterParameterValue(plug, kParamZoom)};
}

// Switch parameters count as on from 0.5.
inline bool MeterParameterOn(const IEffectBase* plug, MeterParameter parameter) {
    return MeterParameterValue(plug, parameter) >= 0.5;
}

// Defines the 17 parameters on a plug-in created with at least that many: names, kinds, ranges and
// defaults, none of them automatable.
void DefineMeterParameters(IEffectBase& plug);

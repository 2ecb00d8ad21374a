#pragma once

#include "framework/IEffectBase.h"

#include <cstdint>

// The plug-in parameters that the meter's display controls read when they draw.
enum MeterParameter : int32_t {
    kParamOffset = 0,
    kParamSplit = 1,
    kParamZoom = 2,
    kParamTruePeakThreshold = 7,
    kParamRelativeScale = 16,
};

inline double MeterParameterValue(const IEffectBase* plug, MeterParameter parameter) {
    return plug->ParameterAt(parameter)->Value();
}

// Switch parameters count as on from 0.5.
inline bool MeterParameterOn(const IEffectBase* plug, MeterParameter parameter) {
    return MeterParameterValue(plug, parameter) >= 0.5;
}

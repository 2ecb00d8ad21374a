#pragma once

#include "meter/display/MeterParameters.h"

#include <atomic>
#include <cstdint>

// The levels of the meter's scale that carry a number (MeterTextScale) or a tick line (MeterLines), for a
// scale whose top edge stands for `top` and which spans `zoom` units downwards. Four passes with steps of
// 9, 6, 3 and 1 units run from the top downwards; the zoom decides which steps are shown: from 60 every
// 9 units plus +-6 and +-3, from 45 every 6 units plus +-3, from 20 every 3 units, below 20 every unit.
// -24 is left out of the 6 and 3 steps; markerLevel is always labelled (pass 4).
//
// A marker level that no scale meets (relative scales mark no target level).
inline constexpr int32_t kNoScaleMarker = 999999;

// The scale as the parameters set it: the level at the top edge, the units it spans, and the marked target
// level. A relative scale counts from the target level and marks none.
struct MeterScaleSpan {
    int32_t top;
    int32_t zoom;
    int32_t markerLevel;
};

inline MeterScaleSpan ReadMeterScaleSpan(const IEffectBase* plug, const std::atomic<int32_t>* targetLevel) {
    const MeterScaleSettings settings = ReadMeterScaleSettings(plug);
    MeterScaleSpan span{settings.offset, static_cast<int32_t>(settings.zoom),
                        targetLevel->load(std::memory_order_relaxed)};
    if (MeterParameterOn(plug, kParamRelativeScale)) {
        span.top -= span.markerLevel;
        span.markerLevel = kNoScaleMarker;
    }
    return span;
}

// visit(level, index, step) is called for each marked level in pass order: the level lies
// index * step + (top % step) units below the top edge (the first candidates of a pass may lie above it).
template <typename Visit>
void ForEachScaleMark(int32_t top, int32_t zoom, int32_t markerLevel, Visit&& visit) {
    const auto marked = [&](int32_t step, int32_t v) {
        switch (step) {
        case 9:
            return zoom >= 60;
        case 6:
            return zoom >= 45 && ((zoom <= 59 && v != -24) || v == -6 || v == 6);
        case 3:
            return zoom >= 20 && ((zoom <= 44 && v != -24) || v == -3 || v == 3);
        default:
            return zoom < 20 || v == markerLevel;
        }
    };
    for (const int32_t step : {9, 6, 3, 1}) {
        const int32_t start = (top / step) * step;
        int32_t index = 0;
        for (int32_t v = start; v >= top - zoom; v -= step, ++index) {
            if (marked(step, v)) {
                visit(v, index, step);
            }
        }
    }
}

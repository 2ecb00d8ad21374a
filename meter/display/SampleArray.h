#pragma once

#include <cstdint>

#include "meter/display/InterpolateArray.h"

// How SampleArray reduces a span of a curve. Any other number is accepted: it yields 0 over a span of
// at least one element and the interpolated value below that.
enum class ResampleMode : int32_t {
    Interpolate = 0,
    Maximum = 1,
    Minimum = 2,
    Average = 3,
};

// Value of the curve at a fractional position, or its maximum, minimum or average over the span of
// positions that starts there. Elements up to lastIndex may be read; callers keep the position within
// [0, lastIndex].
double SampleArray(const double* values, double position, double span, int32_t lastIndex,
                   InterpolationKind kind, ResampleMode mode);
float SampleArray(const float* values, double position, double span, int32_t lastIndex,
                  InterpolationKind kind, ResampleMode mode);

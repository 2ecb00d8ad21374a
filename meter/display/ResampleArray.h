#pragma once

#include <cstdint>

#include "meter/display/InterpolateArray.h"
#include "meter/display/SampleArray.h"

// Reduces a source curve of sourceLength elements to destinationLength points: the first point samples
// the first element, the last point the last element, and every point in between reduces the run of
// source elements up to the next point by the mode. A destination of one point takes a spacing of
// sourceLength - 1, so it reduces the run that starts at the first element.
// Nothing is written when either length is 0 or less.
void ResampleArray(const double* source, double* destination, int32_t sourceLength, int32_t destinationLength,
                   InterpolationKind kind, ResampleMode mode);
void ResampleArray(const float* source, float* destination, int32_t sourceLength, int32_t destinationLength,
                   InterpolationKind kind, ResampleMode mode);

// The same reduction by the largest element of each run, without interpolation, for integer data.
void ResampleArrayMax(const int32_t* source, int32_t* destination, int32_t sourceLength,
                      int32_t destinationLength);

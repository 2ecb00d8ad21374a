/*
 * Resamples arrays to a given number of points. PointSpacing and PointPosition place each
 * destination point on the source. The floating-point overloads pass each point to SampleArray
 * with the spacing as its span. ResampleArrayMax takes the largest integer of each run itself.
 */
#include "meter/display/ResampleArray.h"

#include <algorithm>

namespace {

// Distance in source elements between two destination points; one point spans the whole source.
double PointSpacing(int32_t sourceLength, int32_t destinationLength) {
    const double sourceSpan = static_cast<double>(sourceLength - 1);
    // Worked value: 101 source elements into 11 points give a spacing of 10 elements.
    return destinationLength > 1 ? sourceSpan / (destinationLength - 1) : sourceSpan;
}

// Position of point i. The last point sits exactly on the last element: i * r can round just below it.
double PointPosition(int32_t i, double spacing, int32_t sourceLength, int32_t destinationLength) {
    return (destinationLength > 1 && i == destinationLength - 1) ? static_cast<double>(sourceLength - 1)
                                                                 : i * spacing;
}

template <typename Element>
void Resample(const Element* source, Element* destination, int32_t sourceLength, int32_t destinationLength,
              InterpolationKind kind, ResampleMode mode) {
    if (sourceLength <= 0 || destinationLength <= 0) {
        return;
    }
    const double r = PointSpacing(sourceLength, destinationLength);
    for (int32_t i = 0; i < destinationLength; ++i) {
        const double position = PointPosition(i, r, sourceLength, destinationLength);
        // Passing sourceLength - 1 as the last index keeps every read inside the source.
        destination[i] = SampleArray(source, position, r, sourceLength - 1, kind, mode);
    }
}

} // namespace

void ResampleArray(const double* source, double* destination, int32_t sourceLength, int32_t destinationLength,
                   InterpolationKind kind, ResampleMode mode) {
    Resample(source, destination, sourceLength, destinationLength, kind, mode);
}

void ResampleArray(const float* source, float* destination, int32_t sourceLength, int32_t destinationLength,
                   InterpolationKind kind, ResampleMode mode) {
    Resample(source, destination, sourceLength, destinationLength, kind, mode);
}

void ResampleArrayMax(const int32_t* source, int32_t* destination, int32_t sourceLength,
                      int32_t destinationLength) {
    if (sourceLength <= 0 || destinationLength <= 0) {
        return;
    }
    const int32_t lastIndex = sourceLength - 1;
    const double r = PointSpacing(sourceLength, destinationLength);
    for (int32_t i = 0; i < destinationLength; ++i) {
        const double p = PointPosition(i, r, sourceLength, destinationLength);
        // Truncation picks the element at or before the point.
        const auto start = static_cast<int32_t>(p);
        // Spacing below one element means upsampling: each point just repeats the element at or
        // before it.
        if (r < 1.0) {
            destination[i] = source[start];
            continue;
        }
        // The run ends at the next point, clamped to the last element; the end element itself is
        // left to the next point's run.
        const int32_t end = std::min(static_cast<int32_t>(p + r), lastIndex);
        // n is the run's element count and also the number of sub-steps of r / n across it; it is
        // 0 for the last point.
        const int32_t n = end - start;
        int32_t largest = source[start];
        // Positions are computed from k and stop at end; with n 0, only source[start] is used.
        // Example: p 10 and r 2.5 give end 12 and n 2, so index 11 is read and 12.5 stops the
        // loop.
        for (int32_t k = 1; n > 0; ++k) {
            const auto index = static_cast<int32_t>(p + k * r / n);
            if (index >= end) {
                break;
            }
            largest = std::max(largest, source[index]);
        }
        destination[i] = largest;
    }
}

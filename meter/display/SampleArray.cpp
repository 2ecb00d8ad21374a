/*
 * Reads a curve at a fractional position, either interpolated there or reduced over a span to the
 * maximum, minimum or average of interpolated samples. Both public overloads share one template.
 */
#include "meter/display/SampleArray.h"

#include <algorithm>
#include <limits>

namespace {

// The modes that walk the span; any other mode yields 0 over a span of one element or more.
bool Reduces(ResampleMode mode) {
    return mode == ResampleMode::Maximum || mode == ResampleMode::Minimum || mode == ResampleMode::Average;
}

template <typename Element>
Element Sample(const Element* values, double position, double span, int32_t lastIndex, InterpolationKind kind,
               ResampleMode mode) {
    // Splits a position into its whole index and fraction for InterpolateArray.
    auto valueAt = [&](double p) {
        const auto i = static_cast<int32_t>(p);
        return InterpolateArray(values, i, p - i, lastIndex, kind);
    };
    // Also taken when the span is not a number.
    if (mode == ResampleMode::Interpolate || !(span >= 1.0)) {
        return valueAt(position);
    }
    // From here the span covers at least one element.
    const auto start = static_cast<int32_t>(position);
    // The span ends at the next point, clamped to lastIndex.
    const int32_t end = std::min(static_cast<int32_t>(position + span), lastIndex);
    const int32_t n = end - start;
    // An empty span, as at the last index, still returns the value at the position in the reducing
    // modes.
    if (n == 0) {
        return Reduces(mode) ? valueAt(position) : Element(0);
    }
    if (!Reduces(mode)) {
        return Element(0);
    }

    // These start values lose every comparison with a real sample, so the first sample always
    // replaces them.
    Element maximum = std::numeric_limits<Element>::lowest();
    Element minimum = std::numeric_limits<Element>::max();
    Element sum = 0;
    // Example: position 10 and span 2.5 give end 12, n 2 and a step of 1.25, so samples are read
    // at 10 and 11.25, and 12.5 ends the loop.
    const double step = span / n;
    for (int32_t k = 0;; ++k) {
        // Each position is computed from k, not accumulated, so rounding does not drift along the span.
        const double p = position + k * step;
        const auto i = static_cast<int32_t>(p);
        if (i >= end) {
            break;
        }
        const Element v = InterpolateArray(values, i, p - i, lastIndex, kind);
        switch (mode) {
        case ResampleMode::Maximum:
            maximum = maximum > v ? maximum : v;
            break;
        case ResampleMode::Minimum:
            minimum = v > minimum ? minimum : v;
            break;
        default:
            sum += v;
            break;
        }
    }
    switch (mode) {
    case ResampleMode::Maximum:
        return maximum;
    case ResampleMode::Minimum:
        return minimum;
    default:
        // The sum is divided by n, the run's element count, which is at least 1 here.
        return sum / static_cast<Element>(std::max(n, 1));
    }
}

} // namespace

double SampleArray(const double* values, double position, double span, int32_t lastIndex,
                   InterpolationKind kind, ResampleMode mode) {
    return Sample(values, position, span, lastIndex, kind, mode);
}

float SampleArray(const float* values, double position, double span, int32_t lastIndex,
                  InterpolationKind kind, ResampleMode mode) {
    return Sample(values, position, span, lastIndex, kind, mode);
}

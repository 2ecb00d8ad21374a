/*
 * Tests SampleArray, which reads one value from an array at a fractional position over a span, up
 * to a given last index. A span below one, or NaN, interpolates at the position. A larger span
 * takes n elements stepping span / n from the position and reduces them by the mode. Each case
 * runs on a double and a float copy of one curve. Further tests cover unknown modes, runs whose
 * end lies before their start, and the exclusive end of a run.
 */
#include "meter/display/SampleArray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

using K = InterpolationKind;
using M = ResampleMode;

// Mixed signs make the maximum, minimum and average of a run distinct; kLast marks its final
// index.
const std::vector<double> kCurve = {0.3, -1.2, 2.5, 0.7, -0.4, 1.9, 3.3, -2.2, 0.05, 1.1, 0.6, -0.9};
const std::vector<float> kCurveF(kCurve.begin(), kCurve.end());
constexpr int32_t kLast = 11;

struct Case {
    double position;
    double span;
    K kind;
    M mode;
    double expected;
};

TEST(SampleArray, ReducesSpansAndInterpolatesPositions) {
    const double linearAt2_5 = 1.6;
    // Span 3.2 over n = 3 steps 16 / 15 from 2.5, to 3.5667 and 4.6333, and each value is
    // interpolated between its neighbours.
    const double linearAt3_5667 = 0.7 + (2.5 + 16.0 / 15 - 3) * (-0.4 - 0.7);
    const double linearAt4_6333 = -0.4 + (2.5 + 32.0 / 15 - 4) * (1.9 + 0.4);
    // Span 3 from position 2 covers elements 2, 3 and 4 (2.5, 0.7 and -0.4), which gives a maximum
    // of 2.5 and a minimum of -0.4.
    const Case cases[] = {
        {2.0, 3.0, K::DropSample, M::Maximum, 2.5},
        {2.0, 3.0, K::DropSample, M::Minimum, -0.4},
        {2.0, 3.0, K::DropSample, M::Average, (2.5 + 0.7 - 0.4) / 3},
        {2.5, 3.2, K::Linear, M::Average, (linearAt2_5 + linearAt3_5667 + linearAt4_6333) / 3},
        {2.5, 0.7, K::Linear, M::Maximum, 1.6},
        {2.5, 0.7, K::Linear, M::Minimum, 1.6},
        {2.5, 0.7, K::Linear, M::Average, 1.6},
        {2.5, 0.7, K::Linear, M::Interpolate, 1.6},
        {2.0, 3.0, K::Linear, M::Interpolate, 2.5},
        // The last element: the run is empty (n = 0), so every reduction is the value itself.
        {11.0, 2.0, K::DropSample, M::Average, -0.9},
        {11.0, 2.0, K::DropSample, M::Maximum, -0.9},
        {11.0, 2.0, K::Linear, M::Minimum, -0.9},
        // A span that is not a number is treated like a short one.
        {2.5, std::numeric_limits<double>::quiet_NaN(), K::Linear, M::Average, 1.6},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(SampleArray(kCurve.data(), c.position, c.span, kLast, c.kind, c.mode), c.expected, 1e-12)
            << "position " << c.position << " span " << c.span << " mode " << static_cast<int32_t>(c.mode);
        // The float curve is checked with a wider tolerance for its rounding.
        EXPECT_NEAR(SampleArray(kCurveF.data(), c.position, c.span, kLast, c.kind, c.mode), c.expected, 1e-6)
            << "float, position " << c.position << " span " << c.span;
    }
    // The mean of 1.6, about 0.0767 and about 1.0567 is about 0.9111.
    EXPECT_NEAR(SampleArray(kCurve.data(), 2.5, 3.2, kLast, K::Linear, M::Average), 0.9111111, 1e-6);
}

TEST(SampleArray, UnknownModesGiveZeroOverASpanAndTheValueBelowOne) {
    // Out-of-range modes give 0 for any run, even an empty one, while a span below one still
    // interpolates, since the mode matters only for runs.
    for (int32_t mode : {4, 5, 99, -1}) {
        const auto m = static_cast<M>(mode);
        EXPECT_EQ(SampleArray(kCurve.data(), 2.0, 3.0, kLast, K::DropSample, m), 0.0) << mode;
        EXPECT_EQ(SampleArray(kCurve.data(), 11.0, 2.0, kLast, K::DropSample, m), 0.0) << mode;
        EXPECT_NEAR(SampleArray(kCurve.data(), 2.5, 0.7, kLast, K::Linear, m), 1.6, 1e-12) << mode;
        EXPECT_EQ(SampleArray(kCurveF.data(), 2.0, 3.0, kLast, K::DropSample, m), 0.0f) << mode;
    }
}

TEST(SampleArray, ARunEndingBeforeItStartsReturnsTheSeeds) {
    // Last index 3, position 5: the run's end (3) lies before its start (5), so nothing is taken.
    EXPECT_EQ(SampleArray(kCurve.data(), 5.0, 2.0, 3, K::DropSample, M::Maximum), -1.7976931348623157e308);
    EXPECT_EQ(SampleArray(kCurve.data(), 5.0, 2.0, 3, K::DropSample, M::Minimum), 1.7976931348623157e308);
    EXPECT_EQ(SampleArray(kCurve.data(), 5.0, 2.0, 3, K::DropSample, M::Average), 0.0);
    EXPECT_EQ(SampleArray(kCurveF.data(), 5.0, 2.0, 3, K::DropSample, M::Maximum), -3.4028235e38f);
    EXPECT_EQ(SampleArray(kCurveF.data(), 5.0, 2.0, 3, K::DropSample, M::Minimum), 3.4028235e38f);
    EXPECT_EQ(SampleArray(kCurveF.data(), 5.0, 2.0, 3, K::DropSample, M::Average), 0.0f);
}

TEST(SampleArray, ARunTakesItsElementsUpToButNotIncludingItsEnd) {
    // Steps of 1.1 (span 3.3 over n = 3) land on elements 0, 1 and 2, never on element 3.
    const double values[] = {1.0, 10.0, 100.0, 1000.0, 10000.0, 0.0};
    EXPECT_DOUBLE_EQ(SampleArray(values, 0.0, 3.3, 5, K::DropSample, M::Average), (1.0 + 10.0 + 100.0) / 3);
    // Span 4 over n = 4 steps 1: from 0 that is elements 0 to 3, so the maximum is 1000; from 1 it
    // is elements 1 to 4, so the minimum is 10.
    EXPECT_DOUBLE_EQ(SampleArray(values, 0.0, 4.0, 5, K::DropSample, M::Maximum), 1000.0);
    EXPECT_DOUBLE_EQ(SampleArray(values, 1.0, 4.0, 5, K::DropSample, M::Minimum), 10.0);
}

} // namespace

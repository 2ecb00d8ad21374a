/*
 * Tests ResampleArray and ResampleArrayMax, which map S source elements onto D destination points
 * spaced (S - 1) / (D - 1) apart. Each point either reduces the run of elements up to the next
 * point's position or, when stretching, interpolates at its own position. The tests check that a
 * single element fills every point and that Average mode matches a hand-computed mean of each run.
 * They also check that the last point is always the last element, that lengths of zero or below
 * write nothing, and that the integer maximum agrees with the float Maximum mode under
 * drop-sample.
 */
#include "meter/display/ResampleArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using K = InterpolationKind;
using M = ResampleMode;

TEST(ResampleArray, ASingleSourceElementFillsEveryPoint) {
    const double source[] = {-7.5};
    std::vector<double> destination(5, 0.0);
    // Every mode must give back the lone value, so no mode reads beyond element 0.
    for (M mode : {M::Interpolate, M::Maximum, M::Minimum, M::Average}) {
        ResampleArray(source, destination.data(), 1, 5, K::Parabolic2x4p2oZ, mode);
        for (double d : destination) {
            EXPECT_EQ(d, -7.5);
        }
    }
}

TEST(ResampleArray, AveragesAdjacentRunsAndEndsOnTheLastValue) {
    std::vector<double> source(1000);
    for (int32_t i = 0; i < 1000; ++i) {
        source[i] = std::sin(i * 0.37) * 10.0 + i * 0.01;
    }
    std::vector<double> destination(100, 0.0);
    ResampleArray(source.data(), destination.data(), 1000, 100, K::DropSample, M::Average);
    // The spacing is 999 / 99, about 10.09, so point d covers floor(d * r) up to but not including
    // floor((d + 1) * r); for d = 0 that is elements 0 to 9, ten of them.
    const double r = 999.0 / 99.0;
    for (int32_t d = 0; d < 99; ++d) {
        const auto start = static_cast<int32_t>(d * r);
        const auto end = static_cast<int32_t>((d + 1) * r);
        ASSERT_TRUE(end - start == 10 || end - start == 11) << d;
        double sum = 0.0;
        for (int32_t i = start; i < end; ++i) {
            sum += source[i];
        }
        EXPECT_NEAR(destination[d], sum / (end - start), 1e-12) << "point " << d;
    }
    // The last point is exact rather than an average, because its run would start at element 999
    // with nothing after it.
    EXPECT_EQ(destination[99], source[999]);

    // The float overload takes the same path, so it agrees with the double result within float
    // precision.
    std::vector<float> sourceF(source.begin(), source.end());
    std::vector<float> destinationF(100, 0.0f);
    ResampleArray(sourceF.data(), destinationF.data(), 1000, 100, K::DropSample, M::Average);
    for (int32_t d = 0; d < 100; ++d) {
        EXPECT_NEAR(destinationF[d], destination[d], 1e-5) << "point " << d;
    }
}

TEST(ResampleArray, StretchesAShortSourceByInterpolation) {
    const double source[] = {0.0, 10.0, 20.0};
    double destination[5] = {};
    // Three elements over five points gives a spacing of 2 / 4 = 0.5, so the positions are 0, 0.5,
    // 1, 1.5 and 2. A span below one interpolates even in Average mode, which gives 0, 5, 10, 15
    // and 20.
    ResampleArray(source, destination, 3, 5, K::Linear, M::Average);
    const double expected[] = {0.0, 5.0, 10.0, 15.0, 20.0};
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(destination[i], expected[i], 1e-12) << i;
    }
}

// With drop-sample, a last position that rounds below the last element (1 / 49 * 49 < 1) would show the
// element before it.
TEST(ResampleArray, TheLastPointIsTheLastElementDespiteRounding) {
    const double source[] = {1.0, 2.0};
    std::vector<double> destination(50, 0.0);
    ResampleArray(source, destination.data(), 2, 50, K::DropSample, M::Interpolate);
    EXPECT_EQ(destination.front(), 1.0);
    EXPECT_EQ(destination.back(), 2.0);

    const int32_t ints[] = {1, 2};
    std::vector<int32_t> maxima(50, 0);
    ResampleArrayMax(ints, maxima.data(), 2, 50);
    EXPECT_EQ(maxima.back(), 2);
}

TEST(ResampleArray, EmptyLengthsWriteNothingAndOnePointReducesTheWholeRun) {
    const double source[] = {4.0, 9.0, 1.0, 3.0};
    double destination[2] = {-1.0, -1.0};
    ResampleArray(source, destination, 0, 2, K::Linear, M::Maximum);
    ResampleArray(source, destination, 4, 0, K::Linear, M::Maximum);
    // A negative source length is handled like an empty one, and the destination keeps its -1
    // markers.
    ResampleArray(source, destination, -3, 2, K::Linear, M::Maximum);
    EXPECT_EQ(destination[0], -1.0);
    EXPECT_EQ(destination[1], -1.0);

    // One point: spacing S - 1 = 3 from position 0, the run of elements 0 to 2.
    ResampleArray(source, destination, 4, 1, K::DropSample, M::Maximum);
    EXPECT_EQ(destination[0], 9.0);
    EXPECT_EQ(destination[1], -1.0);
    ResampleArray(source, destination, 4, 1, K::DropSample, M::Average);
    // The average is (4 + 9 + 1) / 3; element 3 lies at the run's end and is excluded.
    EXPECT_DOUBLE_EQ(destination[0], 14.0 / 3);

    const int32_t ints[] = {4, 9, 1, 3};
    int32_t maxima[2] = {-1, -1};
    ResampleArrayMax(ints, maxima, 0, 2);
    ResampleArrayMax(ints, maxima, 4, 0);
    EXPECT_EQ(maxima[0], -1);
    ResampleArrayMax(ints, maxima, 4, 1);
    EXPECT_EQ(maxima[0], 9);
    EXPECT_EQ(maxima[1], -1);
}

TEST(ResampleArrayMax, TakesTheLargestElementOfEachRun) {
    const int32_t source[] = {5, 1, 9, 3, 7};
    int32_t destination[3] = {};
    // Five elements over three points gives a spacing of 2. The runs are {5, 1} and {9, 3}, and
    // the last point takes element 4.
    ResampleArrayMax(source, destination, 5, 3);
    EXPECT_EQ(destination[0], 5);
    EXPECT_EQ(destination[1], 9);
    EXPECT_EQ(destination[2], 7);
}

TEST(ResampleArrayMax, RepeatsElementsWhenStretching) {
    const int32_t source[] = {10, 11, 12, 13};
    int32_t destination[10] = {};
    // The spacing is 3 / 9, so point i sits at i / 3, and drop-sample repeats each element three
    // times before the last point lands on 3.
    ResampleArrayMax(source, destination, 4, 10);
    const int32_t expectedIndices[] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3};
    for (int32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(destination[i], source[expectedIndices[i]]) << i;
    }
}

TEST(ResampleArrayMax, MatchesTheFloatMaximumWithDropSample) {
    std::vector<int32_t> source(997);
    for (int32_t i = 0; i < 997; ++i) {
        // The values stay below 1009, so every one converts to float exactly and the two overloads
        // can be compared with ASSERT_EQ.
        source[i] = (i * 7919) % 1009;
    }
    std::vector<float> sourceF(source.begin(), source.end());
    // The counts cover the smallest output, shrinking, equal length and stretching.
    for (int32_t points : {2, 3, 64, 333, 996, 997, 1500}) {
        std::vector<int32_t> maxima(points);
        std::vector<float> reference(points);
        ResampleArrayMax(source.data(), maxima.data(), 997, points);
        ResampleArray(sourceF.data(), reference.data(), 997, points, K::DropSample, M::Maximum);
        for (int32_t i = 0; i < points; ++i) {
            ASSERT_EQ(static_cast<float>(maxima[i]), reference[i]) << points << " points, point " << i;
        }
    }
}

} // namespace

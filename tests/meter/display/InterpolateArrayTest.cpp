/*
 * Tests InterpolateArray, which is called as (values, index, x, last index, kind) and interpolates
 * at index + x, for every kind number from 0 up to kKindCount. Some tests work through named kinds
 * and exact values: an impulse, a straight line, a constant, and the nearest-sample threshold.
 * Others loop over kind numbers, with PointsRead and IsOptimal sorting the kinds by neighbourhood
 * width and exactness. Those checks cover x-form against z-form agreement, end handling against a
 * padded copy, reads limited by NaN poison, unknown kinds and float against double agreement.
 */
#include "meter/display/InterpolateArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

namespace {

using K = InterpolationKind;

// Kinds are numbered 0 to 55; UnknownKinds starts its invalid values at 56, the first number past
// this count.
constexpr int32_t kKindCount = 56;

// A plain cast with no range check, so loops can walk every kind number, and UnknownKinds can
// build invalid ones such as -1 and INT32_MIN.
K Kind(int32_t k) {
    return static_cast<K>(k);
}

// Points each kind reads: 2 (y0, y1), 4 (y-1 .. y2) or 6 (y-2 .. y3).
int32_t PointsRead(int32_t kind) {
    // For example, kind 8 reads 2 points, kinds 9 and 36 read 4, and kind 37 reads 6.
    return kind < 9 ? 2 : (kind < 37 ? 4 : 6);
}

// These three ranges hold 5 + 15 + 10 = 30 kinds, matching the 30 rows of the published-values
// table. They only approximate a straight line, so the exact-line test skips them.
bool IsOptimal(int32_t kind) {
    return (kind >= 4 && kind <= 8) || (kind >= 22 && kind <= 36) || kind >= 46;
}

// Twelve irregular values with last index 11. They serve the tests that compare two evaluations
// with each other rather than against a closed form.
const std::vector<double> kCurve = {0.3, -1.2, 2.5, 0.7, -0.4, 1.9, 3.3, -2.2, 0.05, 1.1, 0.6, -0.9};

// The impulse sits at index 6 with six zeros on each side, so every kind's reach stays inside the
// array. At x = 0 an expected value below 1 (2/3, 1/2, 11/20) marks a kind that does not pass
// through its samples.
TEST(InterpolateArray, UnitImpulseResponse) {
    std::vector<double> impulse(13, 0.0);
    impulse[6] = 1.0;
    struct Case {
        K kind;
        double x;
        double expected;
    };
    const Case cases[] = {
        {K::DropSample, 0.0, 1.0},
        {K::Linear, 0.0, 1.0},
        {K::Cubic4p, 0.0, 1.0},
        {K::BSpline4p3oX, 0.0, 2.0 / 3},
        {K::BSpline4p3oZ, 0.0, 2.0 / 3},
        {K::Lagrange4p3oX, 0.0, 1.0},
        {K::Lagrange4p3oZ, 0.0, 1.0},
        {K::Hermite4p3oX, 0.0, 1.0},
        {K::Hermite4p3oZ, 0.0, 1.0},
        {K::Osculating4p5oX, 0.0, 1.0},
        {K::Osculating4p5oZ, 0.0, 1.0},
        {K::Watte4p2oX, 0.0, 1.0},
        {K::Watte4p2oZ, 0.0, 1.0},
        {K::Parabolic2x4p2oX, 0.0, 0.5},
        {K::Parabolic2x4p2oZ, 0.0, 0.5},
        {K::BSpline6p5oX, 0.0, 11.0 / 20},
        {K::Lagrange6p5oX, 0.0, 1.0},
        {K::Lagrange6p5oZ, 0.0, 1.0},
        {K::Hermite6p3oX, 0.0, 1.0},
        {K::Hermite6p3oZ, 0.0, 1.0},
        {K::Hermite6p5oX, 0.0, 1.0},
        {K::Hermite6p5oZ, 0.0, 1.0},
        {K::Osculating6p5oX, 0.0, 1.0},
        {K::Osculating6p5oZ, 0.0, 1.0},
        {K::Linear, 0.5, 0.5},
        {K::Cubic4p, 0.5, 5.0 / 8},
        {K::BSpline4p3oX, 0.5, 23.0 / 48},
        {K::BSpline4p3oZ, 0.5, 23.0 / 48},
        {K::Lagrange4p3oX, 0.5, 9.0 / 16},
        {K::Lagrange4p3oZ, 0.5, 9.0 / 16},
        {K::Hermite4p3oX, 0.5, 9.0 / 16},
        {K::Hermite4p3oZ, 0.5, 9.0 / 16},
        {K::Osculating4p5oX, 0.5, 9.0 / 16},
        {K::Osculating4p5oZ, 0.5, 9.0 / 16},
        {K::Watte4p2oX, 0.5, 5.0 / 8},
        {K::Watte4p2oZ, 0.5, 5.0 / 8},
        {K::Parabolic2x4p2oX, 0.5, 7.0 / 16},
        {K::Parabolic2x4p2oZ, 0.5, 7.0 / 16},
        {K::BSpline6p5oX, 0.5, 841.0 / 1920},
        {K::Lagrange6p5oX, 0.5, 75.0 / 128},
        {K::Lagrange6p5oZ, 0.5, 75.0 / 128},
        {K::Hermite6p3oX, 0.5, 7.0 / 12},
        {K::Hermite6p3oZ, 0.5, 7.0 / 12},
        {K::Hermite6p5oX, 0.5, 75.0 / 128},
        {K::Hermite6p5oZ, 0.5, 75.0 / 128},
        {K::Osculating6p5oX, 0.5, 75.0 / 128},
        {K::Osculating6p5oZ, 0.5, 75.0 / 128},
    };
    // Every case is checked to 1e-14, which works because the expected values are short exact
    // fractions of the kernel weights.
    for (const Case& c : cases) {
        EXPECT_NEAR(InterpolateArray(impulse.data(), 6, c.x, 12, c.kind), c.expected, 1e-14)
            << "kind " << static_cast<int32_t>(c.kind) << " at x = " << c.x;
    }
}

// On the ramp line[i] = i, an exact kind at index 5 and x = 0.3 must return 5.3.
TEST(InterpolateArray, StraightLineIsReproducedByEveryExactKind) {
    std::vector<double> line(16);
    for (int32_t i = 0; i < 16; ++i) {
        line[i] = i;
    }
    for (int32_t k = 0; k < kKindCount; ++k) {
        // Optimal kinds and kinds 0, 1, 3 and 9 are left out of the exact check; the lines after
        // the loop pin named kinds to their own values instead.
        if (IsOptimal(k) || k == 0 || k == 1 || k == 3 || k == 9) {
            continue;
        }
        EXPECT_NEAR(InterpolateArray(line.data(), 5, 0.3, 15, Kind(k)), 5.3, 1e-12) << "kind " << k;
    }
    EXPECT_EQ(InterpolateArray(line.data(), 5, 0.3, 15, K::DropSample), 5.0);
    EXPECT_EQ(InterpolateArray(line.data(), 5, 0.3, 15, K::Nearest), 5.0);
    EXPECT_NEAR(InterpolateArray(line.data(), 5, 0.3, 15, K::Cosine),
                5.0 + (1.0 - std::cos(0.3 * std::numbers::pi)) / 2, 1e-12);
    // Cubic4p overshoots a straight line: it gives 5.384, not 5.3.
    EXPECT_NEAR(InterpolateArray(line.data(), 5, 0.3, 15, K::Cubic4p), 5.384, 1e-12);
    const double fourToSeven[] = {4.0, 5.0, 6.0, 7.0};
    // The same 5.384 comes from a four-element array whose index 1 has the same neighbours 4, 5,
    // 6, 7, so the result depends only on that neighbourhood.
    EXPECT_NEAR(InterpolateArray(fourToSeven, 1, 0.3, 3, K::Cubic4p), 5.384, 1e-12);
}

// Published check values of the optimal interpolators: a straight line at x = 0.3 and a constant 1 at
// x = 0 and x = 1/2. Each row of a table enters one of them, so a mistyped coefficient shows; weights
// swapped between the pair sums of one row do not (these curves make all pair sums equal).
TEST(InterpolateArray, OptimalKindsMatchPublishedCheckValues) {
    struct Case {
        K kind;
        double line;
        double constantAt0;
        double constantAtHalf;
    };
    const Case cases[] = {
        {K::Optimal2x2p3oZ, 5.3134836626, 0.9984862993, 1.0007568503},
        {K::Optimal4x2p3oZ, 5.2921178275, 0.9994786371, 1.0002606815},
        {K::Optimal8x2p3oZ, 5.2933150607, 0.9998397122, 1.0000801439},
        {K::Optimal16x2p3oZ, 5.2959800470, 0.9999561330, 1.0000219335},
        {K::Optimal32x2p3oZ, 5.2978201809, 0.9999885585, 1.0000057208},
        {K::Optimal2x4p2oZ, 5.2992671356, 0.9998653816, 1.0000673092},
        {K::Optimal4x4p2oZ, 5.2995558396, 0.9999766375, 1.0000116813},
        {K::Optimal8x4p2oZ, 5.2998270254, 0.9999969182, 1.0000015409},
        {K::Optimal16x4p2oZ, 5.2999532375, 0.9999996150, 1.0000001925},
        {K::Optimal32x4p2oZ, 5.2999879154, 0.9999999522, 1.0000000239},
        {K::Optimal2x4p3oZ, 5.2988581985, 0.9999850881, 1.0000074559},
        {K::Optimal4x4p3oZ, 5.2998260262, 0.9999984561, 1.0000007719},
        {K::Optimal8x4p3oZ, 5.2999802909, 0.9999998910, 1.0000000545},
        {K::Optimal16x4p3oZ, 5.2999978877, 0.9999999930, 1.0000000035},
        {K::Optimal32x4p3oZ, 5.2999997635, 0.9999999996, 1.0000000002},
        {K::Optimal2x4p4oZ, 5.2995948015, 0.9999778179, 1.0000018462},
        {K::Optimal4x4p4oZ, 5.2999486070, 0.9999994310, 0.9999996966},
        {K::Optimal8x4p4oZ, 5.2999964739, 0.9999999704, 0.9999999767},
        {K::Optimal16x4p4oZ, 5.2999997716, 0.9999999982, 0.9999999986},
        {K::Optimal32x4p4oZ, 5.2999999854, 0.9999999999, 0.9999999999},
        {K::Optimal2x6p4oZ, 5.2999584711, 0.9999986603, 1.0000001115},
        {K::Optimal4x6p4oZ, 5.2999965925, 0.9999999616, 0.9999999699},
        {K::Optimal8x6p4oZ, 5.2999999318, 0.9999999986, 0.9999999989},
        {K::Optimal16x6p4oZ, 5.3000000014, 1.0000000000, 1.0000000000},
        {K::Optimal32x6p4oZ, 5.3000000003, 1.0000000000, 1.0000000000},
        {K::Optimal2x6p5oZ, 5.2999979636, 0.9999999248, 0.9999999410},
        {K::Optimal4x6p5oZ, 5.3000000447, 0.9999999982, 0.9999999986},
        {K::Optimal8x6p5oZ, 5.3000000009, 1.0000000000, 1.0000000000},
        {K::Optimal16x6p5oZ, 5.3000000000, 1.0000000000, 1.0000000000},
        {K::Optimal32x6p5oZ, 5.3000000000, 1.0000000000, 1.0000000000},
    };
    std::vector<double> line(16);
    for (int32_t i = 0; i < 16; ++i) {
        line[i] = i;
    }
    // A constant 1 exposes the weight sum: at x = 0 and x = 1/2 the result is 1 only if the
    // weights add up to exactly one.
    const std::vector<double> constant(16, 1.0);
    for (const Case& c : cases) {
        const int32_t k = static_cast<int32_t>(c.kind);
        const double atLine = InterpolateArray(line.data(), 5, 0.3, 15, c.kind);
        EXPECT_NEAR(atLine, c.line, 1e-9) << "kind " << k;
        // Besides matching the table to 1e-9, each kind must stay near the true 5.3: within 0.014
        // for two-point kinds and 0.002 for the rest. For example, Optimal2x2p3oZ's 5.3134836626
        // is 0.0135 off.
        EXPECT_NEAR(atLine, 5.3, PointsRead(k) == 2 ? 0.014 : 0.002) << "kind " << k;
        EXPECT_NEAR(InterpolateArray(constant.data(), 5, 0.0, 15, c.kind), c.constantAt0, 1e-9)
            << "kind " << k;
        EXPECT_NEAR(InterpolateArray(constant.data(), 5, 0.5, 15, c.kind), c.constantAtHalf, 1e-9)
            << "kind " << k;
    }
}

TEST(InterpolateArray, XFormsAgreeWithTheirZForms) {
    // Each pair lists an x-form and its z-form by number. Both must agree to 1e-12 at every index,
    // ends included, and at six fractions.
    const int32_t pairs[][2] = {{10, 11}, {12, 13}, {14, 15}, {16, 17}, {18, 19},
                                {20, 21}, {38, 39}, {40, 41}, {42, 43}, {44, 45}};
    const int32_t last = static_cast<int32_t>(kCurve.size()) - 1;
    for (const auto& pair : pairs) {
        for (int32_t index = 0; index <= last; ++index) {
            for (double x : {0.0, 0.125, 0.3, 0.5, 0.77, 0.999}) {
                EXPECT_NEAR(InterpolateArray(kCurve.data(), index, x, last, Kind(pair[0])),
                            InterpolateArray(kCurve.data(), index, x, last, Kind(pair[1])), 1e-12)
                    << "kinds " << pair[0] << "/" << pair[1] << " index " << index << " x " << x;
            }
        }
    }
}

// At both ends of the array the end element stands in for every missing neighbour: the result equals
// the one on an array padded with copies of that end element.
TEST(InterpolateArray, NeighboursBeyondTheEndsAreTheEndElements) {
    const int32_t size = static_cast<int32_t>(kCurve.size());
    std::vector<double> padded(3, kCurve.front());
    padded.insert(padded.end(), kCurve.begin(), kCurve.end());
    // Three copies of each end element are added, enough for the widest reach: y-2 at index 0
    // needs two, and y3 at the last index needs three. Index i of kCurve becomes i + 3 of padded.
    padded.insert(padded.end(), 3, kCurve.back());
    const int32_t paddedLast = static_cast<int32_t>(padded.size()) - 1;
    for (int32_t k = 0; k < kKindCount; ++k) {
        // Only the first two and last two indices have neighbourhoods that run past an end.
        for (int32_t index : {0, 1, size - 2, size - 1}) {
            for (double x : {0.0, 0.4, 0.9}) {
                EXPECT_NEAR(InterpolateArray(kCurve.data(), index, x, size - 1, Kind(k)),
                            InterpolateArray(padded.data(), index + 3, x, paddedLast, Kind(k)), 1e-12)
                    << "kind " << k << " index " << index << " x " << x;
            }
        }
    }
    // The documented case: B-spline x-form at index 0 behaves as if y-1 were 0.3.
    const double withYm1 = (1.0 / 6) * 0.3 + (2.0 / 3) * 0.3 + (1.0 / 6) * -1.2 +
                           0.4 * ((-0.5) * 0.3 + 0.5 * -1.2) + 0.16 * (0.5 * 0.3 - 0.3 + 0.5 * -1.2) +
                           0.064 * ((-1.0 / 6) * 0.3 + 0.5 * 0.3 - 0.5 * -1.2 + (1.0 / 6) * 2.5);
    // The expected sum uses y-1 = y0 = 0.3, y1 = -1.2 and y2 = 2.5. The factors 0.4, 0.16 and
    // 0.064 are x, x squared and x cubed.
    EXPECT_NEAR(InterpolateArray(kCurve.data(), 0, 0.4, size - 1, K::BSpline4p3oX), withYm1, 1e-12);
}

TEST(InterpolateArray, ReadsNothingBeyondTheLastIndexNorOutsideItsNeighbourhood) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Elements past the last index (4) are poison: no kind may read them.
    const std::vector<double> truncated = {1.0, 2.0, 4.0, 3.0, 5.0, nan, nan, nan, nan};
    const std::vector<double> exact = {1.0, 2.0, 4.0, 3.0, 5.0};
    for (int32_t k = 0; k < kKindCount; ++k) {
        for (int32_t index = 0; index <= 4; ++index) {
            const double r = InterpolateArray(truncated.data(), index, 0.6, 4, Kind(k));
            // Exact equality is required. Any NaN read would make the result NaN, and NaN never
            // compares equal.
            EXPECT_EQ(r, InterpolateArray(exact.data(), index, 0.6, 4, Kind(k))) << "kind " << k;
        }
    }
    // Inside the array, a kind reads only its own points around index 5.
    for (int32_t k = 0; k < kKindCount; ++k) {
        std::vector<double> values(11, 2.0);
        // The kept window is index 5 - (reach - 1) through 5 + reach. For example, a 4-point kind
        // (reach 2) keeps elements 4 to 7, a 6-point kind keeps 3 to 8, and a 2-point kind keeps 5
        // and 6.
        const int32_t reach = PointsRead(k) / 2;
        for (int32_t i = 0; i < 11; ++i) {
            if (i < 5 - (reach - 1) || i > 5 + reach) {
                values[i] = nan;
            }
        }
        EXPECT_FALSE(std::isnan(InterpolateArray(values.data(), 5, 0.6, 10, Kind(k)))) << "kind " << k;
    }
}

TEST(InterpolateArray, NearestSwitchesOnlyAboveOneHalf) {
    const double values[] = {3.0, 8.0};
    // Exactly one half still returns y0; only a fraction strictly above it switches to y1.
    EXPECT_EQ(InterpolateArray(values, 0, 0.5, 1, K::Nearest), 3.0);
    EXPECT_EQ(InterpolateArray(values, 0, 0.5000001, 1, K::Nearest), 8.0);
    EXPECT_EQ(InterpolateArray(values, 0, 0.0, 1, K::Nearest), 3.0);
}

TEST(InterpolateArray, UnknownKindsYieldZero) {
    const float floats[] = {3.0f, 8.0f, 1.0f};
    // Every invalid kind returns zero from both the double and the float overload.
    for (int32_t k : {56, 57, 1000, -1, std::numeric_limits<int32_t>::min()}) {
        EXPECT_EQ(InterpolateArray(kCurve.data(), 2, 0.3, 11, Kind(k)), 0.0) << "kind " << k;
        EXPECT_EQ(InterpolateArray(floats, 1, 0.3, 2, Kind(k)), 0.0f) << "kind " << k;
    }
}

TEST(InterpolateArray, FloatVariantAgreesWithDoubleToSinglePrecision) {
    std::vector<float> floats(kCurve.begin(), kCurve.end());
    // The floats are widened back to double, so both overloads see identical inputs. Any gap then
    // comes from arithmetic precision alone.
    std::vector<double> widened(floats.begin(), floats.end());
    const int32_t last = static_cast<int32_t>(floats.size()) - 1;
    for (int32_t k = 0; k < kKindCount; ++k) {
        for (int32_t index = 0; index <= last; ++index) {
            for (double x : {0.0, 0.3, 0.5, 0.9}) {
                const double expected = InterpolateArray(widened.data(), index, x, last, Kind(k));
                const float actual = InterpolateArray(floats.data(), index, x, last, Kind(k));
                // The tolerance is relative, 1e-6 times |expected|, but never tighter than 1e-6
                // absolute when the expected value is small.
                EXPECT_NEAR(actual, expected, 1e-6 * std::max(1.0, std::abs(expected)))
                    << "kind " << k << " index " << index << " x " << x;
            }
        }
    }
}

} // namespace

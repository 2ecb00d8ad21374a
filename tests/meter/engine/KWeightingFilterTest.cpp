/*
 * Checks the two-stage K-weighting filter: at 48 kHz it runs its design coefficients unchanged, at
 * other rates both biquads are re-derived to within ten significant digits of expected values, and
 * the design stages decompose into their prototype parameters. A rate passed to Process that
 * differs from the last one brings in new coefficients before that very sample, while the filter
 * state carries over. Further tests measure stage gains from sine energy after one second of
 * settling. They also check that silence decays to exact zeros without subnormals, and that
 * ClearState zeroes the state but keeps the coefficients.
 */
#include "meter/engine/KWeightingFilter.h"
#include "tests/meter/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

// The tolerance is relative to the expected value but never below an absolute 1e-9, so
// coefficients near zero are not held to a tighter bound than the rest; the rate field is not
// compared here.
void ExpectCoefficients(const BiquadCoefficients& actual, const BiquadCoefficients& expected) {
    // Ten significant digits.
    const auto near = [](double a, double e) {
        return std::fabs(a - e) <= 1e-9 * std::max(1.0, std::fabs(e));
    };
    EXPECT_TRUE(near(actual.a1, expected.a1)) << actual.a1 << " vs " << expected.a1;
    EXPECT_TRUE(near(actual.a2, expected.a2)) << actual.a2 << " vs " << expected.a2;
    EXPECT_TRUE(near(actual.b0, expected.b0)) << actual.b0 << " vs " << expected.b0;
    EXPECT_TRUE(near(actual.b1, expected.b1)) << actual.b1 << " vs " << expected.b1;
    EXPECT_TRUE(near(actual.b2, expected.b2)) << actual.b2 << " vs " << expected.b2;
}

TEST(KWeightingFilter, RunsTheDesignCoefficientsBitForBitAt48kHz) {
    KWeightingFilter filter;
    // One sample at 48 kHz sets lastRate and fills the running stages; EXPECT_EQ below asks for
    // exact equality, so no redesign arithmetic may alter them at this rate.
    filter.Process(0.5, 48000);
    EXPECT_EQ(filter.lastRate, 48000);
    for (const auto& [running, design] :
         {std::pair{filter.shelf, filter.shelfDesign}, std::pair{filter.highPass, filter.highPassDesign}}) {
        EXPECT_EQ(running.a1, design.a1);
        EXPECT_EQ(running.a2, design.a2);
        EXPECT_EQ(running.b0, design.b0);
        EXPECT_EQ(running.b1, design.b1);
        EXPECT_EQ(running.b2, design.b2);
    }
}

TEST(KWeightingFilter, RederivesBothStagesAtOtherRates) {
    struct Case {
        int32_t rate;
        BiquadCoefficients shelf;
        BiquadCoefficients highPass;
    };
    const Case cases[] = {
        {44100,
         {0, -1.6636551133, 0.7125954281, 1.5308412301, -2.6509799952, 1.1690790799},
         {0, -1.9891696736, 0.9891990358, 0.9995600645, -1.9991201291, 0.9995600645}},
        {96000,
         {0, -1.8446094699, 0.8558433229, 1.5597142290, -2.9267415783, 1.3782612023},
         {0, -1.9950175447, 0.9950237590, 1.0024927890, -2.0049855780, 1.0024927890}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        KWeightingFilter filter;
        // A zero sample leaves the state at zero while it brings both stages' coefficients to
        // c.rate.
        filter.Process(0.0, c.rate);
        EXPECT_EQ(filter.shelf.rate, c.rate);
        EXPECT_EQ(filter.highPass.rate, c.rate);
        ExpectCoefficients(filter.shelf, c.shelf);
        ExpectCoefficients(filter.highPass, c.highPass);
    }
}

TEST(KWeightingFilter, DecomposesTheDesignStagesIntoTheirPrototypes) {
    const KWeightingFilter filter;
    BiquadPrototype shelf;
    DecomposeBiquad(filter.shelfDesign, shelf);
    EXPECT_NEAR(shelf.K, 0.1105318323, 1e-9);
    EXPECT_NEAR(shelf.Q, 0.7071752370, 1e-9);
    EXPECT_NEAR(shelf.Vb, 1.2587209302, 1e-9);
    EXPECT_NEAR(shelf.Vl, 1.0, 1e-9);
    EXPECT_NEAR(shelf.Vh, 1.5848647011, 1e-9);
    BiquadPrototype highPass;
    DecomposeBiquad(filter.highPassDesign, highPass);
    EXPECT_NEAR(highPass.K, 0.0024959659, 1e-9);
    EXPECT_NEAR(highPass.Q, 0.5003270373, 1e-9);
    // The high-pass prototype's Vb and Vl come out exactly 0, so they are compared without a
    // tolerance.
    EXPECT_EQ(highPass.Vb, 0.0);
    EXPECT_EQ(highPass.Vl, 0.0);
    EXPECT_NEAR(highPass.Vh, 1.0049948987, 1e-9);
}

TEST(KWeightingFilter, RedesignNeverWritesTheTargetRateAndSurvivesARateOfZero) {
    const KWeightingFilter filter;
    // Every coefficient starts at 9, so matching the design afterwards shows that the redesign
    // overwrote them even though the target's rate is 0.
    BiquadCoefficients target{0, 9, 9, 9, 9, 9};
    RedesignBiquad(filter.shelfDesign, target);
    EXPECT_EQ(target.rate, 0.0);
    // No design exists for 0 Hz: the coefficients stay finite instead of turning into NaN.
    EXPECT_EQ(target.a1, filter.shelfDesign.a1);
    EXPECT_EQ(target.b2, filter.shelfDesign.b2);
}

TEST(KWeightingFilter, A997HzSineLeavesAbout069dBLouder) {
    KWeightingFilter filter;
    double in = 0, out = 0;
    // Two seconds at 48 kHz, of which only the second is summed, so the ratio is an energy ratio
    // in steady state.
    for (int64_t n = 0; n < 96000; ++n) {
        const double x = Sine(997, 48000, n);
        const double y = filter.Process(x, 48000);
        if (n >= 48000) { // transients gone
            in += x * x;
            out += y * y;
        }
    }
    EXPECT_NEAR(10 * std::log10(out / in), 0.691, 0.01);
}

// The gain of each stage for a 1 kHz sine. The high-pass keeps the design's passband gain of +0.043 dB at
// every rate (its b0 and b2 follow the re-derivation, they do not stay 1); the shelf, re-derived through the
// bilinear transform, gives 0.2 dB less at 1 kHz when 1 kHz lies at a quarter of the rate: 8 kHz reads a
// 1 kHz tone 0.2 dB below 48 kHz.
TEST(KWeightingFilter, StageGainsAt1kHzFollowTheRederivation) {
    struct Case {
        int32_t rate;
        double shelfDb;
        double highPassDb;
    };
    for (const Case& c : {Case{48000, 0.6670, 0.0307}, Case{44100, 0.6659, 0.0307},
                          Case{16000, 0.6205, 0.0310}, Case{8000, 0.4638, 0.0320}}) {
        SCOPED_TRACE(c.rate);
        KWeightingFilter filter;
        double in = 0, shelfOut = 0, out = 0;
        // Two seconds at each rate, summing the second; at 8 kHz that is 8000 settling samples.
        for (int64_t n = 0; n < 2 * c.rate; ++n) {
            const double x = Sine(1000, c.rate, n);
            const double y = filter.Process(x, c.rate);
            if (n >= c.rate) { // transients gone
                in += x * x;
                // shelfOutput is the signal between the stages, so the shelf gain is shelfOut over
                // in and the high-pass gain is out over shelfOut, each isolated.
                shelfOut += filter.shelfOutput * filter.shelfOutput;
                out += y * y;
            }
        }
        EXPECT_NEAR(10 * std::log10(shelfOut / in), c.shelfDb, 0.001);
        EXPECT_NEAR(10 * std::log10(out / shelfOut), c.highPassDb, 0.001);
    }
}

TEST(KWeightingFilter, ExactZerosAfterASignalFlushTheStagesToZero) {
    KWeightingFilter filter;
    // 4800 samples, a tenth of a second, fill every state value with non-zero history before the
    // silence.
    for (int64_t n = 0; n < 4800; ++n)
        filter.Process(Sine(1000, 48000, n), 48000);
    bool sawSubnormal = false;
    // 200000 zero samples, about four seconds at 48 kHz, give a decaying state ample time to pass
    // through the subnormal range.
    for (int n = 0; n < 200000; ++n) {
        const double y = filter.Process(0.0, 48000);
        sawSubnormal |=
            std::fpclassify(y) == FP_SUBNORMAL || std::fpclassify(filter.shelfOutput) == FP_SUBNORMAL;
    }
    EXPECT_FALSE(sawSubnormal);
    EXPECT_EQ(filter.shelfOutput, 0.0);
    EXPECT_EQ(filter.highPassOutput, 0.0);
    EXPECT_EQ(filter.highPassState.y1, 0.0);
    EXPECT_EQ(filter.highPassState.y2, 0.0);
}

TEST(KWeightingFilter, ARateChangeTakesEffectAtTheNextSampleAndKeepsTheState) {
    KWeightingFilter steady, switched;
    for (int64_t n = 0; n < 1000; ++n) {
        const double x = Sine(1000, 48000, n);
        steady.Process(x, 48000);
        switched.Process(x, 48000);
    }
    // Copied before the switched call because Process overwrites the state.
    const KWeightingFilter::StageState before = switched.shelfState;
    const double x = 0.25;
    const double y48 = steady.Process(x, 48000);
    const double y44 = switched.Process(x, 44100);
    EXPECT_NE(y44, y48);
    // The new shelf ran on the old state: compare with the difference equation by hand.
    const BiquadCoefficients& s = switched.shelf;
    // The difference equation with the 44.1 kHz coefficients already in switched.shelf and the
    // history left by the 48 kHz samples.
    const double shelf = s.b1 * before.x1 + s.b0 * x + s.b2 * before.x2 - s.a1 * before.y1 - s.a2 * before.y2;
    EXPECT_DOUBLE_EQ(switched.shelfOutput, shelf);
    EXPECT_EQ(switched.lastRate, 44100);
}

TEST(KWeightingFilter, ClearStateZeroesTheTenStateValuesAndKeepsTheCoefficients) {
    KWeightingFilter filter;
    for (int64_t n = 0; n < 100; ++n)
        filter.Process(Sine(500, 44100, n), 44100);
    const double a1 = filter.shelf.a1;
    filter.ClearState();
    EXPECT_EQ(filter.shelfState.x1, 0.0);
    EXPECT_EQ(filter.shelfState.y2, 0.0);
    EXPECT_EQ(filter.highPassState.x2, 0.0);
    EXPECT_EQ(filter.highPassState.y1, 0.0);
    EXPECT_EQ(filter.shelfOutput, 0.0);
    EXPECT_EQ(filter.highPassOutput, 0.0);
    // ClearState leaves lastRate alone, so the next 44.1 kHz sample triggers no redesign.
    EXPECT_EQ(filter.lastRate, 44100);
    EXPECT_EQ(filter.shelf.a1, a1);
    // From a cleared state the filter behaves like a new one at the same rate.
    KWeightingFilter fresh;
    // Bit-identical output to a new filter shows that no history survived ClearState.
    EXPECT_EQ(filter.Process(0.3, 44100), fresh.Process(0.3, 44100));
}

} // namespace

#include "meter/engine/EnvelopeFollower.h"
#include "meter/engine/LoudnessAnalyzer.h"
#include "meter/engine/TruePeakOversampler.h"
#include "tests/meter/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

double PeakDb(double rate, double frequency, double amplitude, double phase, int64_t frames) {
    TruePeakOversampler oversampler;
    double peak = 0;
    for (int64_t n = 0; n < frames; ++n) {
        const double value = oversampler.Process(amplitude * Sine(frequency, rate, n, phase));
        if (n >= 200) // past the start-up
            peak = std::max(peak, value);
    }
    return 20 * std::log10(peak);
}

TEST(TruePeakOversampler, CoefficientsAreTheSymmetricPrototypeScaledByFour) {
    const TruePeakOversampler oversampler;
    double total = 0;
    double phaseGain[4] = {};
    for (int32_t i = 0; i < TruePeakOversampler::coefficientCount; ++i) {
        EXPECT_EQ(oversampler.coefficients.interleaved[i], oversampler.coefficients.interleaved[123 - i]);
        total += oversampler.coefficients.interleaved[i] / 4;
        phaseGain[i % 4] += oversampler.coefficients.interleaved[i];
    }
    EXPECT_NEAR(total, 1.0077, 1e-4);
    EXPECT_NEAR(phaseGain[0], 1.0067, 1e-4);
    EXPECT_NEAR(phaseGain[1], 1.0087, 1e-4);
    EXPECT_NEAR(phaseGain[2], 1.0087, 1e-4);
    EXPECT_NEAR(phaseGain[3], 1.0067, 1e-4);
}

TEST(TruePeakOversampler, ReadsPeaksBetweenSamples) {
    struct Case {
        const char* signal;
        double frequency;
        double phase;
        double expectedDb;
        double tolerance;
    };
    const Case cases[] = {
        {"1 kHz, samples reach 1.0", 1000, 0, 0.0, 0.01},
        // The four phases sit 1/8 sample off the grid (the even-length filter delays by 61.5 taps), so the
        // peak midway between these samples is read at cos(11.25°), less the filter's 0.02 dB droop.
        {"12 kHz, samples at +-0.7071", 12000, std::numbers::pi / 4,
         20 * std::log10(std::cos(std::numbers::pi / 16)) - 0.02, 0.02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        EXPECT_NEAR(PeakDb(48000, c.frequency, 1.0, c.phase, 4800), c.expectedDb, c.tolerance);
    }
}

TEST(TruePeakOversampler, TheFirstSampleOutweighsEveryPhase) {
    TruePeakOversampler oversampler;
    EXPECT_EQ(oversampler.Process(1.0), 1.0);
    TruePeakOversampler negative;
    EXPECT_EQ(negative.Process(-0.5), 0.5);
}

TEST(TruePeakOversampler, PhaseOutputsAreTheFourInterpolationSums) {
    TruePeakOversampler oversampler;
    std::vector<double> inputs;
    for (int n = 0; n < 50; ++n)
        inputs.push_back(std::sin(0.37 * n) + 0.1 * std::cos(1.9 * n));
    for (double x : inputs)
        oversampler.Process(x);
    for (int k = 0; k < 4; ++k) {
        double expected = 0;
        for (int i = 0; i < 31; ++i)
            expected += oversampler.coefficients.interleaved[4 * i + k] * inputs[inputs.size() - 1 - i];
        EXPECT_NEAR(oversampler.phaseOutputs[k], expected, 1e-12) << "phase " << k;
    }
}

TEST(EnvelopeFollower, ReleaseFactorsFollowTheCallRate) {
    struct Case {
        int32_t rate;
        double releaseFactor;
    };
    for (const Case c : {Case{480, std::exp(-1 / 48.0)}, Case{441, std::exp(-1 / 44.1)}}) {
        EnvelopeFollower envelope;
        envelope.Process(1.0, c.rate, 0, 100);
        EXPECT_EQ(envelope.attackFactor, 0.0);
        EXPECT_NEAR(envelope.releaseFactor, c.releaseFactor, 1e-12);
        EXPECT_EQ(envelope.envelope, 1.0); // instant attack
        envelope.Process(0.0, c.rate, 0, 100);
        EXPECT_NEAR(envelope.envelope, c.releaseFactor, 1e-12);
    }
}

TEST(EnvelopeFollower, UsesTheMagnitudeAndKeepsFactorsWhileNothingChanges) {
    EnvelopeFollower envelope;
    envelope.Process(-0.5, 480, 0, 100);
    EXPECT_EQ(envelope.envelope, 0.5);
    envelope.releaseFactor = 0.5; // kept: same rate and times
    envelope.Process(0.0, 480, 0, 100);
    EXPECT_EQ(envelope.envelope, 0.25);
    envelope.Process(0.0, 441, 0, 100); // new rate: recomputed
    EXPECT_NEAR(envelope.releaseFactor, 0.97758, 1e-5);
}

TEST(AnalyzerTruePeak, FallsAbout018dBPer10msAfterALoudPassage) {
    LoudnessAnalyzer analyzer(nullptr);
    Configure(analyzer, 48000, 1, Mono);
    std::vector<double> steps; // truePeak at every 10 ms step after the loud passage
    Feed(
        analyzer, 1, 96000, [&](int64_t n, double* v) { v[0] = n < 48000 ? Sine(1000, 48000, n) : 0; },
        [&] {
            if (analyzer.position > 48000 && analyzer.slotSampleCounter == 1)
                steps.push_back(analyzer.truePeak);
        });
    ASSERT_GT(steps.size(), 50u);
    // The first step after the loud passage still holds its peak; then the envelope falls by exp(−1/48).
    EXPECT_NEAR(steps[0], 0.0, 0.01);
    for (size_t i = 2; i < 50; ++i)
        EXPECT_NEAR(steps[i - 1] - steps[i], 20 * std::log10(1 / 0.979382), 1e-5) << i;
}

TEST(AnalyzerTruePeak, InfiniteSamplesLeaveTheLargestFiniteTruePeak) {
    // A 10 ms step whose samples are -20 dBFS apart from a few infinite ones, in one channel or both: the
    // phases around them are not finite, the rest of the step still reads -20 dBTP.
    for (const int32_t infiniteChannels : {1, 2}) {
        SCOPED_TRACE(infiniteChannels);
        LoudnessAnalyzer analyzer(nullptr);
        Configure(analyzer, 48000, 2, Stereo);
        Feed(analyzer, 2, 480 + 1, [&](int64_t n, double* v) {
            v[0] = v[1] = DbToAmplitude(-20) * Sine(1000, 48000, n);
            for (int32_t c = 0; c < infiniteChannels; ++c) {
                if (n == 200 || n == 201)
                    v[c] = std::numeric_limits<double>::infinity() * (c == 0 ? 1 : -1);
            }
        });
        EXPECT_NEAR(analyzer.truePeak, -20, 0.01);
        analyzer.MeasurePending();
        for (int32_t c = 0; c < 2; ++c)
            EXPECT_NEAR(20 * std::log10(analyzer.channelTruePeaks[c]), -20, 0.01);
    }
}

TEST(AnalyzerTruePeak, ShowsMinus100AtOrBelow1e7) {
    LoudnessAnalyzer analyzer(nullptr);
    Configure(analyzer, 48000, 1, Mono);
    Feed(analyzer, 1, 480, [](int64_t n, double* v) { v[0] = n == 0 ? 1e-7 : 0; });
    EXPECT_EQ(analyzer.truePeak, -100);
    Feed(analyzer, 1, 480, [](int64_t n, double* v) { v[0] = n == 0 ? 2e-7 : 0; });
    EXPECT_NEAR(analyzer.truePeak, 20 * std::log10(2e-7), 1e-9);
}

TEST(AnalyzerTruePeak, KeepsEachMeasuredChannelsLargestPeakUntilAFullReset) {
    // Stereo on three outputs: the third channel is not measured. The right channel's peak comes 10 samples
    // before the end, after the last 10 ms step, so it waits until MeasurePending.
    LoudnessAnalyzer analyzer(nullptr);
    Configure(analyzer, 48000, 3, Stereo);
    constexpr int64_t kFrames = 48000 + 100;
    auto generate = [](int64_t n, double* v) {
        v[0] = 0.5 * Sine(12000, 48000, n, 0.25 * std::numbers::pi); // its peaks lie between samples
        v[1] = n == kFrames - 10 ? -0.8 : 0.01 * Sine(997, 48000, n);
        v[2] = 0.9;
    };
    TruePeakOversampler reference[2];
    double expected[2] = {};
    double v[3];
    for (int64_t n = 0; n < kFrames; ++n) {
        generate(n, v);
        for (int c = 0; c < 2; ++c)
            expected[c] = std::max(expected[c], reference[c].Process(v[c]));
    }
    Feed(analyzer, 3, kFrames, generate);
    analyzer.MeasurePending();
    ASSERT_EQ(analyzer.channelTruePeaks.size(), 3u);
    // The analyzer interpolates runs in single precision, the reference one sample at a time in double.
    EXPECT_NEAR(analyzer.channelTruePeaks[0], expected[0], 1e-6);
    EXPECT_GT(analyzer.channelTruePeaks[0], 0.45); // interpolated: the samples reach only 0.354
    EXPECT_NEAR(analyzer.channelTruePeaks[1], expected[1], 1e-6);
    EXPECT_GE(analyzer.channelTruePeaks[1], 0.8);
    EXPECT_EQ(analyzer.channelTruePeaks[2], 0.0);

    analyzer.Reset();
    EXPECT_EQ(analyzer.channelTruePeaks, std::vector<double>(3, 0.0));
    analyzer.SetProcessingConfiguration(48000, 6);
    EXPECT_EQ(analyzer.channelTruePeaks.size(), 6u);
}

} // namespace

// The synthesisable loudness, true-peak and loudness-range test signals of EBU Tech 3341 and Tech 3342,
// generated here at several sample rates and measured as the meter measures a playing transport from 0.
#include "meter/engine/LoudnessAnalyzer.h"
#include "tests/meter/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// One stretch of the test programme. PlayStereo rounds its length to whole frames per segment, so
// 20.1 s at 48000 Hz becomes 964800 frames.
struct Segment {
    double seconds;
    double dbfs; // peak level of the 1 kHz sine in every channel
};

// Results of one playback. The extremes start at opposite sentinels, so the first reading taken
// replaces both. If no slot passes the settle time, they keep 1e9 and -1e9.
struct Readings {
    double integrated = -100;
    double range = 0;
    double maxTruePeak = -std::numeric_limits<double>::infinity();
    double minMomentary = 1e9, maxMomentary = -1e9; // over the 10 ms steps after `settleSeconds`
    double minShortTerm = 1e9, maxShortTerm = -1e9;
};

// Stereo 1 kHz sine segments; the momentary and short-term extremes are taken after `settleSeconds`.
// `fadeInSeconds` starts the sine with a raised-cosine fade, so that no onset step overshoots the true peak.
Readings PlayStereo(double rate, const std::vector<Segment>& segments, double settleSeconds = 1e9,
                    double frequency = 1000, double phase = 0, double fadeInSeconds = 0) {
    LoudnessAnalyzer analyzer(nullptr);
    Configure(analyzer, rate, 2, Stereo);
    Readings r;
    std::vector<int64_t> ends;
    int64_t total = 0;
    // ends holds cumulative end frames. For example, {20, -26}, {20.1, -20}, {20, -26} at 48000 Hz
    // give 960000, 1924800 and 2884800.
    for (const Segment& s : segments)
        ends.push_back(total += static_cast<int64_t>(std::llround(s.seconds * rate)));
    std::vector<double> amplitudes;
    for (const Segment& s : segments)
        amplitudes.push_back(DbToAmplitude(s.dbfs));
    // Truncated to frames. The default 1e9 s puts the settle point past any programme here, so
    // then only the true peak and the final integrated and range values are gathered.
    const int64_t settle = static_cast<int64_t>(settleSeconds * rate);
    // With no fade, fade is 0 and `n < fade` is never true, so the cosine branch and its division
    // by zero never run.
    const double fade = fadeInSeconds * rate;
    // Advanced only forward, which relies on Feed handing out frames in increasing order from 0.
    size_t segment = 0;
    Feed(
        analyzer, 2, total,
        [&](int64_t n, double* v) {
            // Skips every segment whose end is at or below n, including zero-length ones. Since
            // Feed stops before `total`, the index stays inside `ends`.
            while (n >= ends[segment])
                ++segment;
            const double gain =
                n < fade ? 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(n) / fade) : 1;
            v[0] = v[1] = gain * amplitudes[segment] * Sine(frequency, rate, n, phase);
        },
        [&] {
            // afterSample runs after every sample. This takes one reading per 10 ms slot, at its
            // first counted sample.
            if (analyzer.slotSampleCounter != 1)
                return;
            r.maxTruePeak = std::max(r.maxTruePeak, analyzer.truePeak);
            // Feed has already advanced position past the sample just measured.
            if (analyzer.position > settle) {
                r.minMomentary = std::min(r.minMomentary, analyzer.momentaryLoudness);
                r.maxMomentary = std::max(r.maxMomentary, analyzer.momentaryLoudness);
                r.minShortTerm = std::min(r.minShortTerm, analyzer.shortTermLoudness);
                r.maxShortTerm = std::max(r.maxShortTerm, analyzer.shortTermLoudness);
            }
        });
    r.integrated = analyzer.integratedLoudness;
    r.range = analyzer.loudnessRange;
    return r;
}

// Concatenates `period` `times` times; zero or fewer times gives an empty programme.
std::vector<Segment> Repeat(const std::vector<Segment>& period, int times) {
    std::vector<Segment> all;
    for (int i = 0; i < times; ++i)
        all.insert(all.end(), period.begin(), period.end());
    return all;
}

// Parameterised by sample rate, so each test runs once per rate instantiated below.
class Conformance : public testing::TestWithParam<double> {};

// Tech 3341: loudness.

TEST_P(Conformance, SteadySineAtMinus23And33dBFS) {
    // A stereo 1 kHz sine at a given dBFS peak is expected to read the same number in LUFS, so
    // each level is also its expected value.
    for (const double level : {-23.0, -33.0}) {
        SCOPED_TRACE(level);
        // A 3 s settle lets the short-term window fill before its extremes are taken.
        const Readings r = PlayStereo(GetParam(), {{20, level}}, 3.0);
        EXPECT_NEAR(r.integrated, level, 0.1);
        EXPECT_NEAR(r.minMomentary, level, 0.1);
        EXPECT_NEAR(r.maxMomentary, level, 0.1);
        EXPECT_NEAR(r.minShortTerm, level, 0.1);
        EXPECT_NEAR(r.maxShortTerm, level, 0.1);
    }
}

TEST_P(Conformance, RelativeGateRemovesQuietPassages) {
    // An expected -23 means the two -36 dBFS passages add nothing to the integrated value.
    EXPECT_NEAR(PlayStereo(GetParam(), {{10, -36}, {60, -23}, {10, -36}}).integrated, -23, 0.1);
}

TEST_P(Conformance, AbsoluteAndRelativeGatesTogether) {
    EXPECT_NEAR(PlayStereo(GetParam(), {{10, -72}, {10, -36}, {60, -23}, {10, -36}, {10, -72}}).integrated,
                -23, 0.1);
}

TEST_P(Conformance, LoudPassageBetweenQuieterOnes) {
    EXPECT_NEAR(PlayStereo(GetParam(), {{20, -26}, {20.1, -20}, {20, -26}}).integrated, -23, 0.1);
}

TEST_P(Conformance, FiveChannelProgramme) {
    const double rate = GetParam();
    LoudnessAnalyzer analyzer(nullptr);
    Configure(analyzer, rate, 6, Surround51ITU); // L R C LFE Ls Rs; the LFE stays silent
    // Levels in the channel order L R C LFE Ls Rs. -200 marks the LFE, and anything below -150
    // becomes an exact 0 rather than a tiny amplitude.
    const double levels[6] = {-28, -28, -24, -200, -30, -30};
    double amplitudes[6];
    for (int c = 0; c < 6; ++c)
        amplitudes[c] = levels[c] < -150 ? 0 : DbToAmplitude(levels[c]);
    Feed(analyzer, 6, static_cast<int64_t>(20 * rate), [&](int64_t n, double* v) {
        const double x = Sine(1000, rate, n);
        for (int c = 0; c < 6; ++c)
            v[c] = amplitudes[c] * x;
    });
    EXPECT_NEAR(analyzer.integratedLoudness, -23, 0.1);
}

TEST_P(Conformance, ShortTermIsConstantOverA3sPeriod) {
    // The 1.34 s + 1.66 s period lasts 3 s, the short-term window, so every full window holds one
    // whole period and reads the same.
    const Readings r = PlayStereo(GetParam(), Repeat({{1.34, -20}, {1.66, -30}}, 5), 3.0);
    EXPECT_NEAR(r.minShortTerm, -23, 0.1);
    EXPECT_NEAR(r.maxShortTerm, -23, 0.1);
}

TEST_P(Conformance, MomentaryIsConstantOverA400msPeriod) {
    // 0.18 s + 0.22 s = 0.4 s, the momentary window. 25 periods make 10 s, and the extremes are
    // taken once a window has filled.
    const Readings r = PlayStereo(GetParam(), Repeat({{0.18, -20}, {0.22, -30}}, 25), 0.4);
    EXPECT_NEAR(r.minMomentary, -23, 0.1);
    EXPECT_NEAR(r.maxMomentary, -23, 0.1);
}

// Tech 3341: true peak, within +0.2 / −0.4 dB. Frequencies are fractions of the sample rate.

TEST_P(Conformance, TruePeakOfSinesBetweenTheSamples) {
    struct Case {
        const char* name;
        // Divisor of the sample rate; for example, 4 at 48000 Hz plays 12000 Hz.
        double fraction; // of the sample rate
        double phaseDegrees;
        double dbfs;
        double expected;
    };
    const Case cases[] = {
        {"fs/4, 0 deg, -6 dBFS", 4, 0, -6.0206, -6},
        {"fs/4, 45 deg, -6 dBFS peak (samples at -9 dBFS)", 4, 45, -6.0206, -6},
        {"fs/6, 60 deg, -6 dBFS", 6, 60, -6.0206, -6},
        {"fs/8, 67.5 deg, -6 dBFS", 8, 67.5, -6.0206, -6},
        {"fs/4, 45 deg, +3 dBTP (samples at 0 dBFS)", 4, 45, 3.0103, 3},
    };
    const double rate = GetParam();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One second per case, with the phase converted to radians. The default settle means only
        // the true peak is gathered, and the 0.02 s fade keeps the onset from overshooting.
        const Readings r = PlayStereo(rate, {{1.0, c.dbfs}}, 1e9, rate / c.fraction,
                                      c.phaseDegrees * std::numbers::pi / 180, 0.02);
        // The asymmetric window allows readings from 0.2 dB above to 0.4 dB below the expected
        // peak.
        EXPECT_LE(r.maxTruePeak, c.expected + 0.2);
        EXPECT_GE(r.maxTruePeak, c.expected - 0.4);
    }
}

// Tech 3342: loudness range, within ±1 LU.

TEST_P(Conformance, LoudnessRangeOfLevelSteps) {
    struct Case {
        const char* name;
        std::vector<Segment> segments;
        double range;
    };
    const Case cases[] = {
        {"-20 / -30", {{20, -20}, {20, -30}}, 10},
        {"-20 / -15", {{20, -20}, {20, -15}}, 5},
        {"-40 / -20", {{20, -40}, {20, -20}}, 20},
        {"-50 / -35 / -20 / -35 / -50", {{20, -50}, {20, -35}, {20, -20}, {20, -35}, {20, -50}}, 15},
        {"-20 / -15 / -20", {{20, -20}, {20.1, -15}, {20, -20}}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the loudness range is checked, within 1 LU of the level difference the case names.
        EXPECT_NEAR(PlayStereo(GetParam(), c.segments).range, c.range, 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, Conformance, testing::Values(44100.0, 48000.0, 96000.0, 192000.0),
                         [](const testing::TestParamInfo<double>& info) {
                             // Truncating to int is exact for the four whole-number rates, giving
                             // names such as 48000Hz.
                             return std::to_string(static_cast<int>(info.param)) + "Hz";
                         });

} // namespace

#include "meter/engine/BlockStores.h"
#include "meter/engine/LoudnessAnalyzer.h"
#include "tests/meter/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct Segment {
    double seconds;
    double lufs; // loudness of the stereo 997 Hz sine; below −150 silence
};

// Plays the segments one after the other into a reset stereo analyzer at 48 kHz.
void Play(LoudnessAnalyzer& analyzer, const std::vector<Segment>& segments) {
    for (const Segment& s : segments) {
        const double amplitude = s.lufs < -150 ? 0.0 : DbToAmplitude(s.lufs);
        const int64_t start = analyzer.position;
        Feed(analyzer, 2, static_cast<int64_t>(s.seconds * 48000),
             [&](int64_t n, double* v) { v[0] = v[1] = amplitude * Sine(997, 48000, start + n); });
    }
}

LoudnessAnalyzer& Fresh(LoudnessAnalyzer& analyzer) {
    Configure(analyzer, 48000, 2, Stereo);
    return analyzer;
}

TEST(Gating, IntegratedLoudnessAndRangeOfProgrammes) {
    struct Case {
        const char* name;
        std::vector<Segment> segments;
        double gateFactor;
        double integrated;
        double range;
        double tolerance;
    };
    const double agcom = std::pow(10.0, -0.8);
    const Case cases[] = {
        // The first 300 ms enter with partly filled windows and pull every case a little (about 0.07 LU
        // over 10 s) below the plain mean.
        {"steady -23", {{10, -23}}, 0.1, -23.0, 0.0, 0.1},
        {"silence", {{10, -200}}, 0.1, -100, 0.0, 0},
        {"-23 then -40: the quiet half is gated out", {{10, -23}, {10, -40}}, 0.1, -23.0, 17.0, 0.15},
        {"-23 then -30: both halves pass", {{10, -23}, {10, -30}}, 0.1, -25.22, 7.0, 0.15},
        {"-23 then -34 with a -10 LU gate", {{10, -23}, {10, -34}}, 0.1, -25.68, 11.0, 0.15},
        {"-23 then -34 with AGCOM's -8 LU gate", {{10, -23}, {10, -34}}, agcom, -23.0, 11.0, 0.15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoudnessAnalyzer analyzer(nullptr);
        Fresh(analyzer).relativeGateFactor = c.gateFactor;
        Play(analyzer, c.segments);
        EXPECT_NEAR(analyzer.integratedLoudness, c.integrated, c.tolerance);
        EXPECT_NEAR(analyzer.loudnessRange, c.range, std::max(c.tolerance, 0.3));
    }
}

TEST(Gating, PauseFreezesBothValues) {
    LoudnessAnalyzer analyzer(nullptr);
    Play(Fresh(analyzer), {{5, -23}});
    const double integrated = analyzer.integratedLoudness, range = analyzer.loudnessRange;
    const double sum = analyzer.integratedSum, rangeSum = analyzer.rangeSum;
    const size_t stored = analyzer.rangePowers.size();
    analyzer.paused = 1;
    Play(analyzer, {{4, -10}, {4, -50}});
    EXPECT_EQ(analyzer.integratedLoudness, integrated);
    EXPECT_EQ(analyzer.loudnessRange, range);
    EXPECT_EQ(analyzer.integratedSum, sum);
    EXPECT_EQ(analyzer.rangeSum, rangeSum);
    EXPECT_EQ(analyzer.rangePowers.size(), stored);
    // Paused blocks are stored as 0, and the slots are flagged.
    EXPECT_EQ(analyzer.momentaryBlockPowers.back(), 0.0f);
    EXPECT_EQ(analyzer.shortTermBlockPowers.back(), 0.0f);
    EXPECT_EQ(analyzer.histories.At(analyzer.histories.Size() - 1).pauseFlag, 1);
    EXPECT_NEAR(analyzer.momentaryLoudness, -50, 0.01); // the loudness values still follow the input
}

TEST(Gating, LoudnessRangeWaits31BlocksAfterAResetOrAJump) {
    LoudnessAnalyzer analyzer(nullptr);
    std::vector<double> ranges, sums;
    const auto record = [&] {
        if (analyzer.blockSampleCounter == 1) {
            ranges.push_back(analyzer.loudnessRange);
            sums.push_back(analyzer.rangeSum);
        }
    };
    Fresh(analyzer);
    Feed(
        analyzer, 2, 4 * 48000, [](int64_t n, double* v) { v[0] = v[1] = 0.1 * Sine(997, 48000, n); },
        record);
    // Blocks 0 to 30 leave the range at 0; block 31 is the first to count (one power: range 0 still).
    EXPECT_EQ(analyzer.rangePowers.size(), 1u + (40 - 31));
    // After a jump the range keeps its value for 31 blocks whatever the input does.
    Feed(
        analyzer, 2, 6 * 48000,
        [](int64_t n, double* v) { v[0] = v[1] = (n < 3 * 48000 ? 0.1 : 0.01) * Sine(997, 48000, n); },
        record);
    const double before = analyzer.loudnessRange, sumBefore = analyzer.rangeSum;
    ASSERT_GT(before, 5);
    analyzer.position = 0;
    analyzer.ResetWindows();
    ranges.clear();
    sums.clear();
    Feed(
        analyzer, 2, 3 * 48000 + 4801, [](int64_t n, double* v) { v[0] = v[1] = 0.5 * Sine(997, 48000, n); },
        record);
    ASSERT_EQ(ranges.size(), 32u);
    for (size_t i = 0; i < 31; ++i) {
        EXPECT_EQ(ranges[i], before) << i;
        EXPECT_EQ(sums[i], sumBefore) << i;
    }
    EXPECT_NE(sums[31], sumBefore); // block 31 is admitted again
}

TEST(Gating, ARewrittenBlockReplacesItsEarlierPower) {
    LoudnessAnalyzer analyzer(nullptr);
    analyzer.modeElapsed = false;
    analyzer.modeTimeCode = true;
    Play(Fresh(analyzer), {{6, -23}});
    const double count = analyzer.integratedCount, rangeCount = analyzer.rangeCount;
    const size_t stored = analyzer.rangePowers.size();
    // Measure block 45 again, louder, without restarting the windows (blockCount stays above 30).
    analyzer.position = 45 * 4800;
    const float oldMomentary = analyzer.momentaryBlockPowers[45];
    const float oldShortTerm = analyzer.shortTermBlockPowers[45];
    const double sumBefore = analyzer.integratedSum;
    Play(analyzer, {{0.1, -20}}); // exactly one block step, at its first sample
    EXPECT_TRUE(analyzer.momentaryBlockExisted);
    EXPECT_EQ(analyzer.replacedMomentaryPower, oldMomentary);
    EXPECT_EQ(analyzer.replacedShortTermPower, oldShortTerm);
    EXPECT_EQ(analyzer.integratedCount, count);
    EXPECT_EQ(analyzer.rangeCount, rangeCount);
    EXPECT_NEAR(analyzer.integratedSum,
                sumBefore - oldMomentary + static_cast<double>(analyzer.momentaryBlockPowers[45]), 1e-8);
    EXPECT_EQ(analyzer.rangePowers.size(), stored);
    EXPECT_TRUE(std::is_sorted(analyzer.rangePowers.begin(), analyzer.rangePowers.end()));
    EXPECT_TRUE(std::binary_search(analyzer.rangePowers.begin(), analyzer.rangePowers.end(),
                                   analyzer.shortTermBlockPowers[45]));

    // Block 10 was stored while the short-term window filled, so it was never admitted to the range store.
    analyzer.position = 10 * 4800;
    const std::vector<float> before = analyzer.rangePowers;
    Play(analyzer, {{1 / 48000.0, -20}});
    EXPECT_TRUE(analyzer.shortTermBlockExisted);
    EXPECT_EQ(analyzer.rangePowers.size(), before.size() + 1);
    for (float power : before)
        EXPECT_TRUE(std::binary_search(analyzer.rangePowers.begin(), analyzer.rangePowers.end(), power));
}

TEST(Gating, ASingleAdmittedPowerMakesBothPointsAndARangeOf0) {
    LoudnessAnalyzer analyzer(nullptr);
    Play(Fresh(analyzer), {{3.1 + 1 / 48000.0, -23}});
    ASSERT_EQ(analyzer.rangeCount, 1);
    EXPECT_EQ(analyzer.rangeLowPower, analyzer.rangeHighPower);
    EXPECT_EQ(analyzer.rangeLowPower, static_cast<double>(analyzer.shortTermBlockPowers[31]));
    EXPECT_EQ(analyzer.loudnessRange, 0.0);
}

TEST(Gating, TheFirstAdmittedBlockAfterAResetRewritesTheResetBlock) {
    LoudnessAnalyzer analyzer(nullptr);
    Fresh(analyzer);
    // A loud first sample lifts even the nearly empty momentary window above −70 LUFS.
    const double first = 0.7;
    const double* inputs[] = {&first, &first};
    analyzer.ProcessSample(inputs, 0);
    ASSERT_GT(analyzer.momentaryLoudness, -70);
    // Block 0 existed (the reset's zero), so it rewrote instead of counting: no mean yet.
    EXPECT_TRUE(analyzer.momentaryBlockExisted);
    EXPECT_EQ(analyzer.integratedCount, 0);
    EXPECT_EQ(analyzer.integratedLoudness, -100);
    analyzer.position = 1;
    Play(analyzer, {{0.1, -10}});
    EXPECT_EQ(analyzer.integratedCount, 1);
    EXPECT_NE(analyzer.integratedLoudness, -100);
}

TEST(BlockStores, SetHistoryValueOverwritesAppendsAndFillsGaps) {
    struct Case {
        int64_t index;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {0, {9, 2}},
        {1, {1, 9}},
        {2, {1, 2, 9}},
        {5, {1, 2, -1, -1, -1, 9}},
    };
    for (const Case& c : cases) {
        std::vector<float> store{1, 2};
        SetHistoryValue(store, c.index, 9, -1);
        EXPECT_EQ(store, c.expected) << c.index;
    }
}

TEST(BlockStores, InsertSortedKeepsAscendingOrder) {
    std::vector<float> values;
    for (float v : {3.0f, 1.0f, 2.0f, 3.0f, 0.5f, 4.0f})
        InsertSorted(values, v);
    EXPECT_EQ(values, (std::vector<float>{0.5f, 1, 2, 3, 3, 4}));
}

} // namespace

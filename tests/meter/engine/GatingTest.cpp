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
        {"steady -23", {{10, -23}}, 0.1, -23.0, 0.0, 0.01},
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
    const size_t stored = analyzer.rangePowers.Size();
    analyzer.paused = 1;
    Play(analyzer, {{4, -10}, {4, -50}});
    EXPECT_EQ(analyzer.integratedLoudness, integrated);
    EXPECT_EQ(analyzer.loudnessRange, range);
    EXPECT_EQ(analyzer.integratedSum, sum);
    EXPECT_EQ(analyzer.rangeSum, rangeSum);
    EXPECT_EQ(analyzer.rangePowers.Size(), stored);
    // Paused blocks are stored as 0, and the slots are flagged.
    EXPECT_EQ(analyzer.momentaryBlockPowers.At(analyzer.momentaryBlockPowers.Size() - 1), 0.0f);
    EXPECT_EQ(analyzer.shortTermBlockPowers.At(analyzer.shortTermBlockPowers.Size() - 1), 0.0f);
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
    EXPECT_EQ(analyzer.rangePowers.Size(), 1u + (40 - 31));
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
    const size_t stored = analyzer.rangePowers.Size();
    // Measure block 45 again, louder, without restarting the windows (blockCount stays above 30).
    analyzer.position = 45 * 4800;
    const float oldMomentary = analyzer.momentaryBlockPowers.At(45);
    const float oldShortTerm = analyzer.shortTermBlockPowers.At(45);
    const double sumBefore = analyzer.integratedSum;
    Play(analyzer, {{0.1, -20}}); // exactly one block step, at its first sample
    EXPECT_TRUE(analyzer.momentaryBlockExisted);
    EXPECT_EQ(analyzer.replacedMomentaryPower, oldMomentary);
    EXPECT_EQ(analyzer.replacedShortTermPower, oldShortTerm);
    EXPECT_EQ(analyzer.integratedCount, count);
    EXPECT_EQ(analyzer.rangeCount, rangeCount);
    EXPECT_NEAR(analyzer.integratedSum,
                sumBefore - oldMomentary + static_cast<double>(analyzer.momentaryBlockPowers.At(45)), 1e-8);
    EXPECT_EQ(analyzer.rangePowers.Size(), stored);
    const std::vector<float> range = analyzer.rangePowers.Values();
    EXPECT_TRUE(std::is_sorted(range.begin(), range.end()));
    EXPECT_TRUE(std::binary_search(range.begin(), range.end(), analyzer.shortTermBlockPowers.At(45)));

    // Block 10 was stored while the short-term window filled, so it was never admitted to the range store.
    analyzer.position = 10 * 4800;
    const std::vector<float> before = analyzer.rangePowers.Values();
    Play(analyzer, {{1 / 48000.0, -20}});
    EXPECT_TRUE(analyzer.shortTermBlockExisted);
    EXPECT_EQ(analyzer.rangePowers.Size(), before.size() + 1);
    const std::vector<float> after = analyzer.rangePowers.Values();
    for (float power : before)
        EXPECT_TRUE(std::binary_search(after.begin(), after.end(), power));
}

// A stretch played again while paused takes back every power it admitted: the sums end at exactly 0 (no
// rounding remainder, which a save would keep), and both values read as before anything was admitted. Five
// minutes whose level wanders over 68 dB leave a remainder in a sum taken back block by block.
TEST(Gating, AStretchPlayedAgainWhilePausedTakesBackEverything) {
    for (const double period : {1.3, 1.47, 1.64}) {
        SCOPED_TRACE(period);
        LoudnessAnalyzer analyzer(nullptr);
        Configure(analyzer, 8000, 2, Stereo);
        analyzer.modeElapsed = false;
        analyzer.modeTimeCode = true;
        constexpr int64_t kFrames = 300 * 8000;
        Feed(analyzer, 2, kFrames, [&](int64_t n, double* v) {
            const double db = -34 + 34 * std::sin(static_cast<double>(n) / (8000.0 * period));
            v[0] = v[1] = DbToAmplitude(db) * Sine(997, 8000, n);
        });
        ASSERT_GT(analyzer.integratedCount, 0);
        ASSERT_GT(analyzer.rangeCount, 0);
        ASSERT_NE(analyzer.loudnessRange, 0);
        // From the start again: the blocks kept while the windows fill held 0 from the first pass.
        analyzer.position = 0;
        analyzer.ResetWindows();
        analyzer.paused = 1;
        Feed(analyzer, 2, kFrames + 8000, [](int64_t, double* v) { v[0] = v[1] = 0; });
        EXPECT_EQ(analyzer.integratedCount, 0);
        EXPECT_EQ(analyzer.integratedSum, 0.0);
        EXPECT_EQ(analyzer.rangeCount, 0);
        EXPECT_EQ(analyzer.rangeSum, 0.0);
        EXPECT_EQ(analyzer.integratedLoudness, -100);
        EXPECT_EQ(analyzer.loudnessRange, 0);
        EXPECT_EQ(analyzer.rangePowers.Values(), std::vector<float>{0.0f}); // the reset's 0 alone
    }
}

TEST(Gating, ASingleAdmittedPowerMakesBothPointsAndARangeOf0) {
    LoudnessAnalyzer analyzer(nullptr);
    Play(Fresh(analyzer), {{3.1 + 1 / 48000.0, -23}});
    ASSERT_EQ(analyzer.rangeCount, 1);
    EXPECT_EQ(analyzer.rangeLowPower, analyzer.rangeHighPower);
    EXPECT_EQ(analyzer.rangeLowPower, static_cast<double>(analyzer.shortTermBlockPowers.At(31)));
    EXPECT_EQ(analyzer.loudnessRange, 0.0);
}

TEST(Gating, TheRangeIsReadAtThe10And95PercentPointsAboveTheGate) {
    LoudnessAnalyzer analyzer(nullptr);
    Play(Fresh(analyzer), {{3.2, -23}}); // 32 blocks: the range counts from block 31 on
    ASSERT_EQ(analyzer.blockCount, 32);
    // A store of 22 powers: two at or below the gate the next block will set (0.5 u), then 1 u to 20 u; the
    // next block adds its own power, about 20.5 u, as the 21st above the gate.
    const double power = analyzer.shortTermBlockPowers.At(31);
    const double u = power / 20.5;
    std::vector<float> powers = {0.0f, static_cast<float>(0.25 * u)};
    for (int k = 1; k <= 20; ++k)
        powers.push_back(static_cast<float>(k * u));
    analyzer.rangePowers.AssignSorted(powers.data(), static_cast<int64_t>(powers.size()));
    analyzer.rangeCount = 20;
    analyzer.rangeSum = 21 * 50 * u - power; // with the new power: a mean of 50 u, a gate at 0.5 u
    Play(analyzer, {{1 / 48000.0, -23}});
    ASSERT_EQ(analyzer.rangeCount, 21);
    ASSERT_EQ(analyzer.rangePowers.Size(), 23);
    // 21 powers above the gate: the 10 % point is the third of them (⌊2.1⌋ = 2), the 95 % point the 20th
    // (⌊19.95⌋ = 19).
    EXPECT_EQ(analyzer.rangeLowPower, static_cast<double>(static_cast<float>(3 * u)));
    EXPECT_EQ(analyzer.rangeHighPower, static_cast<double>(static_cast<float>(20 * u)));
    EXPECT_NEAR(analyzer.loudnessRange, 10 * std::log10(20.0 / 3.0), 1e-5);
}

// A gating block is 400 ms of measured signal: the momentary window is full from the 5th 100 ms step after a
// reset or a jump. The steps before it admit nothing, store 0 in a new block and leave a stored block as it
// was; a block that held no admitted power counts as new when a full window rewrites it.
TEST(Gating, IntegratedLoudnessWaitsForAFullMomentaryWindowAfterAResetOrAJump) {
    LoudnessAnalyzer analyzer(nullptr);
    Fresh(analyzer);
    analyzer.modeElapsed = false;
    analyzer.modeTimeCode = true;
    std::vector<double> counts;
    const auto record = [&] {
        if (analyzer.blockSampleCounter == 1)
            counts.push_back(analyzer.integratedCount);
    };
    const auto play = [&](int64_t frames, double amplitude) {
        const int64_t start = analyzer.position;
        Feed(
            analyzer, 2, frames,
            [&](int64_t n, double* v) { v[0] = v[1] = amplitude * Sine(997, 48000, start + n); }, record);
    };
    // A loud start lifts even the nearly empty windows of the first steps above −70 LUFS.
    play(12 * 4800 + 1, 0.7);
    EXPECT_EQ(counts, (std::vector<double>{0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    for (int64_t b = 0; b < 4; ++b)
        EXPECT_EQ(analyzer.momentaryBlockPowers.At(b), 0.0f) << b;
    // The first full window is the whole 400 ms of the tone: its power, read as the integrated loudness.
    EXPECT_NEAR(10 * std::log10(analyzer.momentaryBlockPowers.At(4)), 20 * std::log10(0.7), 0.01);
    EXPECT_NEAR(analyzer.integratedLoudness, 20 * std::log10(0.7), 0.01);

    // A jump back to block 5 and a louder signal: the blocks of the next four steps keep their stored powers
    // and the sums stay; blocks 9 and 10 then replace theirs.
    const std::vector<float> before = analyzer.momentaryBlockPowers.Values();
    const double sum = analyzer.integratedSum;
    analyzer.position = 5 * 4800;
    analyzer.ResetWindows();
    counts.clear();
    play(4 * 4800, 0.9);
    EXPECT_EQ(analyzer.momentaryBlockPowers.Values(), before);
    EXPECT_EQ(analyzer.integratedSum, sum);
    play(2 * 4800, 0.9);
    EXPECT_EQ(counts, (std::vector<double>{9, 9, 9, 9, 9, 9}));
    EXPECT_GT(analyzer.integratedSum, sum);

    // Block 2, which the first steps left at 0, measured again with a full window (the position moves without
    // a jump): it counts as new.
    analyzer.position = 2 * 4800;
    play(1, 0.9);
    EXPECT_GT(analyzer.momentaryBlockPowers.At(2), 0.0f);
    EXPECT_EQ(analyzer.integratedCount, 10);
}

} // namespace

#include "meter/engine/LoudnessAnalyzer.h"
#include "tests/meter/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A 997 Hz sine of amplitude 1.0 in the given channels only; returns the analyzer after `seconds`.
void RunSine(LoudnessAnalyzer& analyzer, int32_t configuration, int32_t channels, uint32_t channelMask,
             double seconds, double rate = 48000) {
    Configure(analyzer, rate, channels, configuration);
    Feed(analyzer, channels, static_cast<int64_t>(seconds * rate), [&](int64_t n, double* v) {
        const double x = Sine(997, rate, n);
        for (int32_t c = 0; c < channels; ++c)
            v[c] = (channelMask >> c) & 1 ? x : 0.0;
    });
}

TEST(LoudnessAnalyzer, WeightsTheChannelsOfEachLayout) {
    struct Case {
        const char* name;
        int32_t configuration;
        int32_t channels;
        uint32_t mask;
        double expected;
    };
    const double surround = -3.0103 + 1.5;
    const Case cases[] = {
        {"Mono, channel 0", Mono, 1, 0b1, -3.0103},
        {"Stereo, both channels", Stereo, 2, 0b11, 0.0},
        {"Stereo, right only", Stereo, 2, 0b10, -3.0103},
        {"5.1 DTS, Ls (2)", Surround51DTS, 6, 1u << 2, surround},
        {"5.1 DTS, C (4)", Surround51DTS, 6, 1u << 4, -3.0103},
        {"5.1 DTS, LFE (5)", Surround51DTS, 6, 1u << 5, -100},
        {"5.1 ITU, C (2)", Surround51ITU, 6, 1u << 2, -3.0103},
        {"5.1 ITU, LFE (3)", Surround51ITU, 6, 1u << 3, -100},
        {"5.1 ITU, Ls (4)", Surround51ITU, 6, 1u << 4, surround},
        {"5.1 ITU, Rs (5)", Surround51ITU, 6, 1u << 5, surround},
        {"5.1 Film, R (2)", Surround51Film, 6, 1u << 2, -3.0103},
        {"5.1 Film, Rs (4)", Surround51Film, 6, 1u << 4, surround},
        {"5.1 Film, LFE (5)", Surround51Film, 6, 1u << 5, -100},
        {"5.1 ITU, all but LFE", Surround51ITU, 6, 0b110111,
         10 * std::log10(3 + 2 * 1.4125375446227544) - 3.0103},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoudnessAnalyzer analyzer(nullptr);
        RunSine(analyzer, c.configuration, c.channels, c.mask, 3.5);
        EXPECT_NEAR(analyzer.momentaryLoudness, c.expected, 0.01);
        EXPECT_NEAR(analyzer.shortTermLoudness, c.expected, 0.01);
    }
}

TEST(LoudnessAnalyzer, ChannelsBeyondTheConfigurationAreNeitherWeightedNorPeakMeasured) {
    LoudnessAnalyzer analyzer(nullptr);
    Configure(analyzer, 48000, 2, Mono);
    Feed(analyzer, 2, 48000, [](int64_t n, double* v) {
        v[0] = 0.5 * Sine(997, 48000, n);
        v[1] = Sine(997, 48000, n);
    });
    EXPECT_NEAR(analyzer.momentaryLoudness, -3.0103 - 6.0206, 0.01);
    EXPECT_NEAR(analyzer.truePeak, -6.0206, 0.01);
    EXPECT_EQ(analyzer.kWeightingFilters[1].lastRate, 0); // never ran
}

TEST(LoudnessAnalyzer, SilenceReadsMinus100) {
    LoudnessAnalyzer analyzer(nullptr);
    Configure(analyzer, 48000, 2, Stereo);
    Feed(analyzer, 2, 48000, [](int64_t, double* v) { v[0] = v[1] = 0; });
    EXPECT_EQ(analyzer.momentaryLoudness, -100);
    EXPECT_EQ(analyzer.shortTermLoudness, -100);
    EXPECT_EQ(analyzer.truePeak, -100);
}

TEST(LoudnessAnalyzer, MomentaryReadsHalfPowerWithHalfTheWindowFilled) {
    LoudnessAnalyzer analyzer(nullptr);
    RunSine(analyzer, Mono, 1, 1, 0.2 + 1 / 48000.0);
    EXPECT_NEAR(analyzer.momentaryLoudness, -3.0103 - 3.0103, 0.02);
    Feed(analyzer, 1, 9600, [](int64_t n, double* v) { v[0] = Sine(997, 48000, n + 9601); });
    EXPECT_NEAR(analyzer.momentaryLoudness, -3.0103, 0.01);
}

TEST(LoudnessAnalyzer, ARateChangeRestartsBothWindowsEmpty) {
    LoudnessAnalyzer analyzer(nullptr);
    RunSine(analyzer, Mono, 1, 1, 3.5);
    ASSERT_NEAR(analyzer.shortTermLoudness, -3.01, 0.01);
    analyzer.SetProcessingConfiguration(44100, 1);
    const auto sine44 = [](int64_t offset) {
        return [offset](int64_t n, double* v) { v[0] = Sine(997, 44100, n + offset); };
    };
    Feed(analyzer, 1, 4410 + 1, sine44(0)); // 100 ms into the new rate
    EXPECT_EQ(analyzer.momentaryWindow.length, 17640);
    EXPECT_EQ(analyzer.shortTermWindow.length, 132300);
    EXPECT_NEAR(analyzer.momentaryLoudness, -3.01 + 10 * std::log10(0.25), 0.05);
    EXPECT_NEAR(analyzer.shortTermLoudness, -3.01 + 10 * std::log10(0.1 / 3), 0.05);
    Feed(analyzer, 1, 3 * 44100, sine44(4411));
    EXPECT_NEAR(analyzer.momentaryLoudness, -3.01, 0.01);
    EXPECT_NEAR(analyzer.shortTermLoudness, -3.01, 0.01);
}

TEST(LoudnessAnalyzer, RastersFallEvery10And100ms) {
    struct Case {
        double rate;
        int32_t slot;
        int32_t block;
    };
    for (const Case c : {Case{48000, 480, 4800}, Case{44100, 441, 4410}, Case{22050, 220, 2205}}) {
        SCOPED_TRACE(c.rate);
        LoudnessAnalyzer analyzer(nullptr);
        Configure(analyzer, c.rate, 1, Mono);
        std::vector<int64_t> slotSteps, blockSteps;
        Feed(
            analyzer, 1, 3 * c.block + 1, [](int64_t, double* v) { v[0] = 0.1; },
            [&] {
                const int64_t sample = analyzer.position - 1;
                if (analyzer.slotSampleCounter == 1 || c.slot == 1)
                    slotSteps.push_back(sample);
                if (analyzer.blockSampleCounter == 1)
                    blockSteps.push_back(sample);
            });
        EXPECT_EQ(blockSteps, (std::vector<int64_t>{0, c.block, 2 * c.block, 3 * c.block}));
        ASSERT_GE(slotSteps.size(), 3u);
        EXPECT_EQ(slotSteps[1], c.slot);
        EXPECT_EQ(slotSteps[2], 2 * c.slot);
        EXPECT_EQ(analyzer.blockCount, 4);
    }
}

TEST(LoudnessAnalyzer, WithoutAConfigurationEverySampleIsAStepAndNothingIsMeasured) {
    LoudnessAnalyzer analyzer(nullptr);
    const double one = 1.0;
    const double* inputs[] = {&one};
    for (int i = 0; i < 5; ++i) {
        analyzer.ProcessSample(inputs, 0);
        EXPECT_EQ(analyzer.slotSampleCounter, 0);
        EXPECT_EQ(analyzer.blockSampleCounter, 0);
    }
    EXPECT_EQ(analyzer.blockCount, 5);
    EXPECT_EQ(analyzer.momentaryLoudness, -100);
    EXPECT_EQ(analyzer.histories.Size(), 1);
    EXPECT_EQ(analyzer.momentaryBlockPowers.size(), 1u);
}

TEST(LoudnessAnalyzer, ARateBelowTheRastersNeverDividesByZero) {
    // 0 Hz and 5 Hz: empty windows, slot and block lengths of 0 (everything lands in index 0).
    for (const double rate : {0.0, 5.0}) {
        SCOPED_TRACE(rate);
        LoudnessAnalyzer analyzer(nullptr);
        Configure(analyzer, rate, 1, Mono);
        Feed(analyzer, 1, 100, [](int64_t n, double* v) { v[0] = n % 2 ? 0.5 : -0.5; });
        analyzer.PrependHistory(1000);
        EXPECT_EQ(analyzer.histories.Size(), 1);
        EXPECT_EQ(analyzer.momentaryBlockPowers.size(), 1u);
        if (rate == 0) {
            // No window and no design for 0 Hz: nothing measured, and no NaN in the filter.
            EXPECT_EQ(analyzer.momentaryLoudness, -100);
            EXPECT_FALSE(std::isnan(analyzer.kWeightingFilters[0].highPassOutput));
        }
    }
}

} // namespace

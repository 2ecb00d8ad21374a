#include "meter/engine/LoudnessAnalyzer.h"
#include "tests/meter/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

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

TEST(LoudnessAnalyzer, MomentaryAndShortTermRecoverFromAnyFiniteBurst) {
    // 1 s of a tone far above full scale, then a -23 dBFS tone in both channels: once the 3 s window has
    // refilled with the quiet tone, both read -23 LUFS as if the burst had never been.
    // 1e153: each power is finite, the running sums of its values overflow to +inf.
    for (const double burstAmplitude : {DbToAmplitude(100), DbToAmplitude(200), 1e30, 1e153}) {
        SCOPED_TRACE(burstAmplitude);
        LoudnessAnalyzer analyzer(nullptr);
        Configure(analyzer, 48000, 2, Stereo);
        const double quiet = DbToAmplitude(-23);
        // The filters' own decay from 1e153 down to the quiet tone takes about 1.5 s.
        Feed(analyzer, 2, 8 * 48000, [&](int64_t n, double* v) {
            v[0] = v[1] = (n < 48000 ? burstAmplitude : quiet) * Sine(997, 48000, n);
        });
        EXPECT_NEAR(analyzer.momentaryLoudness, -23, 0.05);
        EXPECT_NEAR(analyzer.shortTermLoudness, -23, 0.05);
    }
}

TEST(LoudnessAnalyzer, ANonFiniteInputSampleDoesNotStopTheMeasurement) {
    // A host may hand over a stray NaN or infinity; the filters must not keep it in their state, or the
    // loudness reads −100 from then on, through every reset that leaves the filters alone; nor may the
    // true-peak envelope, which would read −100 until the next full reset.
    for (const double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        LoudnessAnalyzer analyzer(nullptr);
        Configure(analyzer, 48000, 2, Stereo);
        Feed(analyzer, 2, 48000 + 1, [&](int64_t n, double* v) {
            v[0] = v[1] = 0.5 * Sine(997, 48000, n);
            if (n == 24000)
                v[0] = bad;
        });
        EXPECT_NEAR(analyzer.momentaryLoudness, -6.0206, 0.01);
        EXPECT_NEAR(analyzer.truePeak, -6.0206, 0.01);
        EXPECT_TRUE(std::isfinite(analyzer.momentaryWindow.sum));
        EXPECT_TRUE(std::isfinite(analyzer.shortTermWindow.sum));
        for (const float power : analyzer.momentaryBlockPowers.Values())
            ASSERT_TRUE(std::isfinite(power));
    }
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
    EXPECT_EQ(analyzer.momentaryBlockPowers.Size(), 1);
}

TEST(LoudnessAnalyzer, ParametersAppliedBeforeAnyProcessingConfigurationMeasureTheDefaultChannel) {
    // The first block may apply the parameters before the host ever configured processing: one channel at
    // the default rate is measured then, with a filter and an oversampler of its own.
    LoudnessAnalyzer analyzer(nullptr);
    analyzer.configurationChannelCount = 2;
    analyzer.channelConfiguration = Stereo;
    const double left = 0.5, right = 0.25;
    const double* inputs[] = {&left, &right};
    analyzer.ProcessSample(inputs, 0);
    ASSERT_EQ(analyzer.kWeightingFilters.size(), 1u);
    EXPECT_EQ(analyzer.kWeightingFilters[0].lastRate, 44100);
    EXPECT_EQ(analyzer.stepPeak, 0.0); // the 10 ms step took it
    EXPECT_NEAR(analyzer.truePeak, 20 * std::log10(0.5), 1e-9);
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
        EXPECT_EQ(analyzer.momentaryBlockPowers.Size(), 1);
        if (rate == 0) {
            // No window and no design for 0 Hz: nothing measured, and no NaN in the filter.
            EXPECT_EQ(analyzer.momentaryLoudness, -100);
            EXPECT_FALSE(std::isnan(analyzer.kWeightingFilters[0].highPassOutput));
        }
    }
}

// The per-sample work waits for runs of samples; measuring each sample at once must give the same results,
// also across changes of the rate, the channel configuration and the measured channel count in mid-run, and
// across resets.
TEST(LoudnessAnalyzer, WaitingSamplesAreMeasuredAsIfEachWereMeasuredAtOnce) {
    struct Change {
        int64_t atFrame;
        const char* what;
    };
    const Change changes[] = {{1000, "5.1 Film"},          {1700, "5.1 DTS"}, {2500, "44.1 kHz"},
                              {2900, "rate field 96 kHz"}, {3100, "Stereo"},  {5000, "reset"},
                              {7777, "windows reset"},     {9000, "Mono"},    {12000, "no channels"},
                              {12345, "5.1 ITU"}};
    LoudnessAnalyzer inRuns(nullptr), atOnce(nullptr);
    for (LoudnessAnalyzer* analyzer : {&inRuns, &atOnce})
        Configure(*analyzer, 48000, 6, Stereo);
    const auto apply = [](LoudnessAnalyzer& analyzer, const std::string& what) {
        if (what == "44.1 kHz")
            analyzer.SetProcessingConfiguration(44100, 6);
        else if (what == "rate field 96 kHz")
            analyzer.sampleRate = 96000; // as a host of the engine may set it, without a configuration
        else if (what == "reset")
            analyzer.Reset();
        else if (what == "windows reset")
            analyzer.ResetWindows();
        else if (what == "no channels")
            analyzer.configurationChannelCount = 0;
        else {
            const int32_t configuration = what == "Mono"       ? Mono
                                          : what == "Stereo"   ? Stereo
                                          : what == "5.1 Film" ? Surround51Film
                                          : what == "5.1 DTS"  ? Surround51DTS
                                                               : Surround51ITU;
            analyzer.channelConfiguration = configuration;
            analyzer.configurationChannelCount = configuration == Mono ? 1 : configuration == Stereo ? 2 : 6;
        }
    };
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0, 0.2);
    std::vector<std::vector<double>> channels(6, std::vector<double>(1));
    std::vector<const double*> inputs;
    for (const auto& channel : channels)
        inputs.push_back(channel.data());
    size_t nextChange = 0;
    for (int64_t frame = 0; frame < 20000; ++frame) {
        if (nextChange < std::size(changes) && changes[nextChange].atFrame == frame) {
            apply(inRuns, changes[nextChange].what);
            apply(atOnce, changes[nextChange].what);
            ++nextChange;
        }
        for (int c = 0; c < 6; ++c)
            channels[c][0] = noise(random) * (c + 1) + (frame == 15000 ? 1e-310 : 0.0);
        inRuns.ProcessSample(inputs.data(), 0);
        atOnce.ProcessSample(inputs.data(), 0);
        atOnce.MeasurePending();
        ASSERT_EQ(atOnce.pendingSamples, 0);
        ++inRuns.position;
        ++atOnce.position;
        ASSERT_EQ(inRuns.momentaryLoudness, atOnce.momentaryLoudness) << "frame " << frame;
        ASSERT_EQ(inRuns.shortTermLoudness, atOnce.shortTermLoudness) << "frame " << frame;
        // Runs are interpolated in single precision, single samples' phases in double: about 1e-5 dB apart.
        ASSERT_NEAR(inRuns.truePeak, atOnce.truePeak, 1e-4) << "frame " << frame;
    }
    inRuns.MeasurePending();
    EXPECT_EQ(inRuns.integratedLoudness, atOnce.integratedLoudness);
    EXPECT_EQ(inRuns.loudnessRange, atOnce.loudnessRange);
    EXPECT_EQ(inRuns.momentaryWindow.sum, atOnce.momentaryWindow.sum);
    EXPECT_EQ(inRuns.shortTermWindow.sum, atOnce.shortTermWindow.sum);
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(inRuns.kWeightingFilters[c].highPassState.y1, atOnce.kWeightingFilters[c].highPassState.y1);
        EXPECT_EQ(inRuns.truePeakOversamplers[c].ring[TruePeakOversampler::earlierSamples - 1],
                  atOnce.truePeakOversamplers[c].ring[TruePeakOversampler::earlierSamples - 1]);
    }
}

// Runs between steps, as the block driver and loudness-measure feed them, against one sample at a time: the
// same results, counters and histories, also across a lowered block length that leaves the counters beyond
// their new limits, a reset and a windows reset between the runs.
TEST(LoudnessAnalyzer, RunsBeforeStepsMeasureAsSampleBySample) {
    LoudnessAnalyzer byRuns(nullptr), bySample(nullptr);
    for (LoudnessAnalyzer* analyzer : {&byRuns, &bySample})
        Configure(*analyzer, 48000, 2, Stereo);
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> runLength(1, 3000);
    std::normal_distribution<double> noise(0, 0.2);
    std::vector<double> left(3000), right(3000);
    const double* inputs[2] = {left.data(), right.data()};
    int64_t frame = 0;
    bool lowered = false;
    for (int32_t block = 0; block < 200; ++block) {
        // 4800 → 4410 samples per block while the 100 ms counter stands beyond 4410.
        const bool lower = !lowered && bySample.blockSampleCounter > 4410;
        lowered = lowered || lower;
        if (lower || block == 70 || block == 90) {
            for (LoudnessAnalyzer* analyzer : {&byRuns, &bySample}) {
                if (lower)
                    analyzer->SetProcessingConfiguration(44100, 2);
                else if (block == 70)
                    analyzer->Reset();
                else
                    analyzer->ResetWindows();
            }
        }
        const int32_t frames = runLength(random);
        for (int32_t i = 0; i < frames; ++i) {
            left[i] = noise(random) * (1 + (frame + i) / 100000);
            right[i] = noise(random);
        }
        for (int32_t i = 0; i < frames; ++i) {
            bySample.position = frame + i;
            bySample.ProcessSample(inputs, i);
        }
        for (int32_t i = 0; i < frames;) {
            const int32_t beforeStep = std::min(frames - i, byRuns.SamplesBeforeStep());
            if (beforeStep > 0) {
                byRuns.ProcessBeforeStep(inputs, i, beforeStep);
                i += beforeStep;
            } else {
                byRuns.position = frame + i;
                byRuns.ProcessSample(inputs, i++);
            }
        }
        frame += frames;
        SCOPED_TRACE(testing::Message() << "block " << block);
        ASSERT_EQ(byRuns.slotSampleCounter, bySample.slotSampleCounter);
        ASSERT_EQ(byRuns.blockSampleCounter, bySample.blockSampleCounter);
        ASSERT_EQ(byRuns.pendingSamples, bySample.pendingSamples);
        ASSERT_EQ(byRuns.momentaryLoudness, bySample.momentaryLoudness);
        ASSERT_EQ(byRuns.shortTermLoudness, bySample.shortTermLoudness);
        ASSERT_EQ(byRuns.truePeak, bySample.truePeak);
        ASSERT_EQ(byRuns.integratedLoudness, bySample.integratedLoudness);
        ASSERT_EQ(byRuns.loudnessRange, bySample.loudnessRange);
        ASSERT_EQ(byRuns.blockCount, bySample.blockCount);
        ASSERT_EQ(byRuns.histories.Size(), bySample.histories.Size());
    }
    EXPECT_TRUE(lowered);
    EXPECT_GT(bySample.blockCount, 30);
    EXPECT_GT(bySample.integratedLoudness, -70);
}

} // namespace

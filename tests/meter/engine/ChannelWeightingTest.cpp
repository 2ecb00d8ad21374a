#include "meter/engine/ChannelWeighting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace {

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0 || (a == 0 && b == 0);
}

void ExpectSameFilter(const KWeightingFilter& actual, const KWeightingFilter& expected) {
    const double actualValues[] = {actual.shelfState.x1,    actual.shelfState.x2,    actual.shelfState.y1,
                                   actual.shelfState.y2,    actual.highPassState.x1, actual.highPassState.x2,
                                   actual.highPassState.y1, actual.highPassState.y2, actual.shelfOutput,
                                   actual.highPassOutput};
    const double expectedValues[] = {expected.shelfState.x1,    expected.shelfState.x2,
                                     expected.shelfState.y1,    expected.shelfState.y2,
                                     expected.highPassState.x1, expected.highPassState.x2,
                                     expected.highPassState.y1, expected.highPassState.y2,
                                     expected.shelfOutput,      expected.highPassOutput};
    for (size_t i = 0; i < std::size(actualValues); ++i)
        EXPECT_TRUE(SameBits(actualValues[i], expectedValues[i]))
            << "value " << i << ": " << actualValues[i] << " vs " << expectedValues[i];
    EXPECT_EQ(actual.lastRate, expected.lastRate);
}

// Every version this processor runs, for channel counts that fill groups of lanes partly, exactly and
// beyond, over several runs: the filters end exactly as KWeightingFilter::Process leaves them, and the
// windows hold the weighted channel sums. The signal carries a NaN, an infinity and subnormal values, which
// the filters turn into 0 at once.
TEST(ChannelWeighting, EveryInstructionSetFiltersLikeTheFilterItself) {
    constexpr int32_t kMaxChannels = 9;
    const double weights[kMaxChannels] = {1, 1, 1, 0, 1.4125375446227544, 1.4125375446227544, 1, 0.5, 2};
    for (const InstructionSet set : kInstructionSets) {
        if (!ProcessorRuns(set))
            continue;
        const ChannelWeighting weigh = ChannelWeightingFor(set);
        for (const int32_t channels : {0, 1, 2, 3, 4, 5, 6, 8, 9}) {
            SCOPED_TRACE(testing::Message()
                         << "instruction set " << static_cast<int>(set) << ", " << channels << " channels");
            std::vector<KWeightingFilter> filters(kMaxChannels), reference(kMaxChannels);
            std::vector<TruePeakOversampler> sources(kMaxChannels);
            MovingAverageWindow momentary, shortTerm;
            double expectedSum = 0;
            std::mt19937 random(static_cast<unsigned>(channels));
            std::uniform_real_distribution<double> uniform(-1, 1);
            int64_t frame = 0;
            for (const int32_t run : {1, 7, 256, 100}) {
                for (int32_t n = 0; n < run; ++n, ++frame) {
                    double power = 0;
                    for (int32_t c = 0; c < channels; ++c) {
                        double x = uniform(random) * (c + 1) / channels;
                        if (frame == 20 && c == channels - 1)
                            x = std::numeric_limits<double>::quiet_NaN();
                        if (frame == 40 && c == 0)
                            x = -std::numeric_limits<double>::infinity();
                        if (frame >= 300 && c == 1)
                            x = 1e-310; // subnormal input, filtered into subnormal outputs
                        sources[c].Stage(n, x);
                        const double y = reference[c].Process(x, 44100);
                        power += weights[c] * (y * y);
                    }
                    expectedSum += power;
                }
                // 3 s at 48 kHz: nothing leaves the windows here, so each holds the running sum.
                weigh(filters.data(), sources.data(), weights, channels, run, 44100, momentary, shortTerm,
                      48000);
                EXPECT_NEAR(momentary.sum, expectedSum, 1e-12 * std::max(1.0, expectedSum))
                    << "frame " << frame;
                EXPECT_EQ(shortTerm.sum, momentary.sum);
                for (int32_t c = 0; c < channels; ++c)
                    sources[c].InterpolateStaged(run);
            }
            for (int32_t c = 0; c < kMaxChannels; ++c) {
                SCOPED_TRACE(testing::Message() << "channel " << c);
                ExpectSameFilter(filters[c], reference[c]); // channels beyond the count stay untouched
            }
            EXPECT_EQ(momentary.length, 19200);
            EXPECT_EQ(shortTerm.length, 144000);
        }
    }
}

// With at most two channels every version adds a sample's weighted squares in channel order, as a reference
// that filters each channel alone and feeds each sample's sum to windows of its own: the windows end holding
// exactly the reference's values, whatever the runs' lengths and wherever within them the rings wrap (at a
// window rate of 25 Hz the rings hold 10 and 75 values; at 2 Hz the momentary window is shorter than one
// value and takes nothing). 8 kHz filters check every output, 44.1 kHz ones run unchecked.
TEST(ChannelWeighting, UpToTwoChannelsFeedTheWindowsExactlyAcrossTheirWraps) {
    const double weights[2] = {1, 1.4125375446227544};
    const int32_t runs[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 64, 255, 256, 31, 100, 12};
    for (const InstructionSet set : kInstructionSets) {
        if (!ProcessorRuns(set))
            continue;
        const ChannelWeighting weigh = ChannelWeightingFor(set);
        for (const int32_t channels : {0, 1, 2}) {
            for (const int32_t filterRate : {44100, 8000}) {
                for (const double windowRate : {25.0, 2.0}) {
                    SCOPED_TRACE(testing::Message() << "instruction set " << static_cast<int>(set) << ", "
                                                    << channels << " channels, " << filterRate
                                                    << " Hz filters, " << windowRate << " Hz windows");
                    KWeightingFilter filters[2], reference[2];
                    TruePeakOversampler sources[2];
                    MovingAverageWindow momentary, shortTerm, expectedMomentary, expectedShortTerm;
                    std::mt19937 random(static_cast<unsigned>(channels));
                    std::uniform_real_distribution<double> uniform(-1, 1);
                    for (const int32_t run : runs) {
                        for (int32_t n = 0; n < run; ++n) {
                            double power = 0;
                            for (int32_t c = 0; c < channels; ++c) {
                                const double x = uniform(random);
                                sources[c].Stage(n, x);
                                const double y = reference[c].Process(x, filterRate);
                                power += weights[c] * (y * y);
                            }
                            expectedMomentary.Process(power, kMomentaryWindowMs, windowRate);
                            expectedShortTerm.Process(power, kShortTermWindowMs, windowRate);
                        }
                        weigh(filters, sources, weights, channels, run, filterRate, momentary, shortTerm,
                              windowRate);
                        for (int32_t c = 0; c < channels; ++c)
                            sources[c].InterpolateStaged(run);
                        for (const auto& [actual, expected] :
                             {std::pair{&momentary, &expectedMomentary}, {&shortTerm, &expectedShortTerm}}) {
                            EXPECT_EQ(actual->length, expected->length);
                            EXPECT_EQ(actual->writeIndex, expected->writeIndex) << "after a run of " << run;
                            EXPECT_TRUE(SameBits(actual->sum, expected->sum)) << "after a run of " << run;
                            EXPECT_EQ(actual->ring, expected->ring) << "after a run of " << run;
                        }
                        if (HasFailure())
                            return;
                    }
                    for (int32_t c = 0; c < channels; ++c)
                        ExpectSameFilter(filters[c], reference[c]);
                    EXPECT_EQ(momentary.length, windowRate > 2 ? 10 : 0);
                }
            }
        }
    }
}

// At low rates the shelf's modes fall fast (by about 1e-93 over a run at 8 kHz): a signal that ends at any
// level decays to silence through states that the filter itself flushes to 0 once they turn subnormal, in
// every version and at every rate, whichever run the decay crosses that range in.
TEST(ChannelWeighting, ADecayToSilenceFlushesLikeTheFilterItselfAtEveryRate) {
    constexpr int32_t kRun = TruePeakOversampler::runCapacity;
    const double weights[2] = {1, 1};
    for (const InstructionSet set : kInstructionSets) {
        if (!ProcessorRuns(set))
            continue;
        const ChannelWeighting weigh = ChannelWeightingFor(set);
        for (const int32_t rate : {8000, 11025, 16000, 22050, 48000}) {
            // Levels a decade apart: the runs start their decay at every level a run's fall spans.
            for (int32_t decade = 0; decade < 100; ++decade) {
                SCOPED_TRACE(testing::Message() << "instruction set " << static_cast<int>(set) << ", " << rate
                                                << " Hz, level 1e-" << decade);
                KWeightingFilter filters[2], reference[2];
                TruePeakOversampler sources[2];
                MovingAverageWindow momentary, shortTerm;
                const double level = std::pow(10.0, -decade);
                for (int32_t run = 0; run < 12; ++run) {
                    for (int32_t n = 0; n < kRun; ++n) {
                        const double x = run < 2 ? level * std::sin(0.3 * n) : 0.0;
                        for (int32_t c = 0; c < 2; ++c) {
                            sources[c].Stage(n, x);
                            reference[c].Process(x, rate);
                        }
                    }
                    weigh(filters, sources, weights, 2, kRun, rate, momentary, shortTerm, rate);
                    for (int32_t c = 0; c < 2; ++c) {
                        ExpectSameFilter(filters[c], reference[c]);
                        sources[c].InterpolateStaged(kRun);
                    }
                    if (HasFailure())
                        return;
                }
            }
        }
    }
}

// Samples that the filters cannot take as they are (NaN, infinities, huge values that overflow the squares,
// subnormal and tiny ones) at every place of runs of every length up to 20, in every version, at every
// rate, with windows whose rings wrap within pairs of samples (5 and 37 values at 12.5 Hz; 1 and 7 at
// 2.5 Hz): the filters end each run and each reset exactly as KWeightingFilter::Process leaves them, and
// with up to two channels the windows hold exactly the reference's values, NaN and infinite sums included.
// Six channels add their sums in another order, so there only the filters must match exactly.
TEST(ChannelWeighting, UnusualSamplesAtEveryPlaceOfShortRunsFilterLikeTheFilterItself) {
    constexpr int32_t kMaxChannels = 6;
    const double weights[kMaxChannels] = {1, 1.4125375446227544, 1, 0, 1.4125375446227544, 0.5};
    const double unusual[] = {std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(), -1e300, 1e-310, 1e-300};
    for (const InstructionSet set : kInstructionSets) {
        if (!ProcessorRuns(set))
            continue;
        const ChannelWeighting weigh = ChannelWeightingFor(set);
        for (const int32_t channels : {1, 2, 6}) {
            for (const int32_t rate : {8000, 11025, 44100, 48000, 96000, 192000}) {
                for (const double windowRate : {12.5, 2.5}) {
                    for (int32_t length = 0; length <= 20; ++length) {
                        for (int32_t at = 0; at < std::max(length, 1); ++at) {
                            for (const double value : unusual) {
                                SCOPED_TRACE(testing::Message() << "instruction set " << static_cast<int>(set)
                                                                << ", " << channels << " channels, " << rate
                                                                << " Hz, windows at " << windowRate << " Hz, "
                                                                << value << " at " << at << " of " << length);
                                KWeightingFilter filters[kMaxChannels], reference[kMaxChannels];
                                TruePeakOversampler sources[kMaxChannels];
                                MovingAverageWindow momentary, shortTerm, expectedMomentary,
                                    expectedShortTerm;
                                std::mt19937 random(static_cast<unsigned>(length * 31 + at));
                                std::uniform_real_distribution<double> uniform(-1, 1);
                                const auto runOf = [&](int32_t run, bool withUnusual) {
                                    for (int32_t n = 0; n < run; ++n) {
                                        double power = 0;
                                        for (int32_t c = 0; c < channels; ++c) {
                                            double x = uniform(random);
                                            if (withUnusual && n == at && c == at % channels)
                                                x = value;
                                            sources[c].Stage(n, x);
                                            const double y = reference[c].Process(x, rate);
                                            power += weights[c] * (y * y);
                                        }
                                        // Taken without reading the mean, which would sum an infinite
                                        // running sum afresh.
                                        MovingAverageWindow::Run(expectedMomentary, kMomentaryWindowMs,
                                                                 windowRate)
                                            .Take(power);
                                        MovingAverageWindow::Run(expectedShortTerm, kShortTermWindowMs,
                                                                 windowRate)
                                            .Take(power);
                                    }
                                    weigh(filters, sources, weights, channels, run, rate, momentary,
                                          shortTerm, windowRate);
                                    for (int32_t c = 0; c < channels; ++c) {
                                        sources[c].InterpolateStaged(run);
                                        ExpectSameFilter(filters[c], reference[c]);
                                    }
                                    for (const auto& [actual, expected] :
                                         {std::pair{&momentary, &expectedMomentary},
                                          {&shortTerm, &expectedShortTerm}}) {
                                        EXPECT_EQ(actual->writeIndex, expected->writeIndex);
                                        for (size_t i = 0; i < expected->ring.size(); ++i) {
                                            if (channels <= 2) {
                                                EXPECT_TRUE(SameBits(actual->ring[i], expected->ring[i]))
                                                    << i;
                                            } else if (std::isfinite(expected->ring[i])) {
                                                EXPECT_NEAR(actual->ring[i], expected->ring[i],
                                                            1e-12 * expected->ring[i]);
                                            }
                                        }
                                        if (channels <= 2) {
                                            EXPECT_TRUE(SameBits(actual->sum, expected->sum));
                                        }
                                    }
                                };
                                runOf(23, false);
                                runOf(length, true);
                                runOf(17, false);
                                for (int32_t c = 0; c < channels; ++c) {
                                    filters[c].ClearState();
                                    reference[c].ClearState();
                                }
                                runOf(length, true);
                                runOf(41, false);
                                if (HasFailure())
                                    return;
                            }
                        }
                    }
                }
            }
        }
    }
}

// A long signal at 48 kHz, in blocks of every size up to 24 and of 255 and 256 samples, through windows of
// their true lengths: with up to two channels every version leaves the windows exactly as a reference fed one
// sample at a time, whichever place of a block the rings wrap at.
TEST(ChannelWeighting, BlocksOfEverySizeFeedTheWindowsAsOneSampleAtATime) {
    constexpr int32_t kSamples = 160000; // past the short-term ring's wrap at 144000
    const double weights[2] = {1, 1.4125375446227544};
    std::vector<int32_t> blockSizes = {255, 256};
    for (int32_t size = 1; size <= 24; ++size)
        blockSizes.push_back(size);
    for (const int32_t channels : {1, 2}) {
        std::vector<double> signal(static_cast<size_t>(kSamples) * channels);
        std::mt19937 random(static_cast<unsigned>(channels));
        std::uniform_real_distribution<double> uniform(-1, 1);
        for (double& x : signal)
            x = uniform(random);
        MovingAverageWindow expectedMomentary, expectedShortTerm;
        KWeightingFilter reference[2];
        for (int32_t n = 0; n < kSamples; ++n) {
            double power = 0;
            for (int32_t c = 0; c < channels; ++c) {
                const double y = reference[c].Process(signal[static_cast<size_t>(n) * channels + c], 48000);
                power += weights[c] * (y * y);
            }
            expectedMomentary.Process(power, kMomentaryWindowMs, 48000);
            expectedShortTerm.Process(power, kShortTermWindowMs, 48000);
        }
        for (const InstructionSet set : kInstructionSets) {
            if (!ProcessorRuns(set))
                continue;
            const ChannelWeighting weigh = ChannelWeightingFor(set);
            for (const int32_t blockSize : blockSizes) {
                SCOPED_TRACE(testing::Message() << "instruction set " << static_cast<int>(set) << ", "
                                                << channels << " channels, blocks of " << blockSize);
                KWeightingFilter filters[2];
                TruePeakOversampler sources[2];
                MovingAverageWindow momentary, shortTerm;
                for (int32_t start = 0; start < kSamples; start += blockSize) {
                    const int32_t run = std::min(blockSize, kSamples - start);
                    for (int32_t n = 0; n < run; ++n) {
                        for (int32_t c = 0; c < channels; ++c)
                            sources[c].Stage(n, signal[static_cast<size_t>(start + n) * channels + c]);
                    }
                    weigh(filters, sources, weights, channels, run, 48000, momentary, shortTerm, 48000);
                    for (int32_t c = 0; c < channels; ++c)
                        sources[c].InterpolateStaged(run);
                }
                for (int32_t c = 0; c < channels; ++c)
                    ExpectSameFilter(filters[c], reference[c]);
                for (const auto& [actual, expected] :
                     {std::pair{&momentary, &expectedMomentary}, {&shortTerm, &expectedShortTerm}}) {
                    EXPECT_EQ(actual->writeIndex, expected->writeIndex);
                    EXPECT_TRUE(SameBits(actual->sum, expected->sum));
                    EXPECT_EQ(actual->ring, expected->ring);
                }
                if (HasFailure())
                    return;
            }
        }
    }
}

} // namespace

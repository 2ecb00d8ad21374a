#include "meter/engine/ChannelPass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kChannels = 6;
constexpr int kFrames = 300; // wraps the 31-sample rings several times
constexpr double kWeights[kChannels] = {1, 1, 1, 0, 1.4125375446227544, 1.4125375446227544};

// Noise with a full-scale first sample, the case where the newest sample outweighs every phase.
std::vector<std::vector<double>> TestSignal() {
    std::mt19937 random(3);
    std::uniform_real_distribution<double> uniform(-1, 1);
    std::vector<std::vector<double>> channels(kChannels, std::vector<double>(kFrames));
    for (int c = 0; c < kChannels; ++c) {
        for (double& value : channels[c])
            value = uniform(random) * (c + 1) / kChannels;
        channels[c][0] = c % 2 ? -1.0 : 1.0;
    }
    return channels;
}

// Phase k at frame n, summed straight from the definition: tap i of phase k times the input i samples back.
double DirectPhase(const TruePeakOversampler& oversampler, const std::vector<double>& input, int n, int k) {
    double sum = 0;
    for (int i = 0; i < TruePeakOversampler::tapsPerPhase && i <= n; ++i)
        sum += oversampler.coefficients[4 * i + k] * input[n - i];
    return sum;
}

// Every version this processor runs, against the K-weighting filter's own Process and the direct phase sums.
TEST(ChannelPass, EveryInstructionSetMatchesTheDirectComputation) {
    const auto signal = TestSignal();
    std::vector<const double*> inputs;
    for (const auto& channel : signal)
        inputs.push_back(channel.data());

    for (const InstructionSet set :
         {InstructionSet::Baseline, InstructionSet::Avx2, InstructionSet::Avx512}) {
        if (!ProcessorRuns(set))
            continue;
        for (const int count : {0, 1, 2, 6}) {
            SCOPED_TRACE(testing::Message()
                         << "instruction set " << static_cast<int>(set) << ", " << count << " channels");
            std::vector<KWeightingFilter> filters(kChannels), referenceFilters(kChannels);
            std::vector<TruePeakOversampler> oversamplers(kChannels);
            const ChannelPass pass = ChannelPassFor(set);
            for (int n = 0; n < kFrames; ++n) {
                const ChannelPassResult result =
                    pass(filters.data(), oversamplers.data(), kWeights, inputs.data(), n, count, 48000);
                double power = 0;
                double peak = 0;
                for (int c = 0; c < count; ++c) {
                    const double y = referenceFilters[c].Process(signal[c][n], 48000);
                    power += kWeights[c] * y * y;
                    peak = std::max(peak, std::fabs(signal[c][n]));
                    for (int k = 0; k < 4; ++k) {
                        const double phase = DirectPhase(oversamplers[c], signal[c], n, k);
                        ASSERT_NEAR(oversamplers[c].phaseOutputs[k], phase, 1e-12)
                            << "frame " << n << " channel " << c << " phase " << k;
                        peak = std::max(peak, std::fabs(phase));
                    }
                }
                ASSERT_NEAR(result.power, power, 1e-12 * std::max(1.0, power)) << "frame " << n;
                ASSERT_NEAR(result.peak, peak, 1e-12) << "frame " << n;
            }
            // Channels beyond the count are left alone.
            for (int c = count; c < kChannels; ++c) {
                EXPECT_EQ(oversamplers[c].writeIndex, 0);
                EXPECT_EQ(filters[c].lastRate, 0);
            }
        }
    }
}

TEST(ChannelPass, TheBaselineAlwaysRuns) {
    EXPECT_TRUE(ProcessorRuns(InstructionSet::Baseline));
}

} // namespace

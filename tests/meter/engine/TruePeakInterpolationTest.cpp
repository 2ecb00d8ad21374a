#include "meter/engine/TruePeakInterpolation.h"
#include "meter/engine/TruePeakOversampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr int32_t kEarlier = TruePeakOversampler::earlierSamples;

// Phase k of samples[at], summed straight from the definition.
double DirectPhase(const double* coefficients, const std::vector<double>& samples, int32_t at, int k) {
    double sum = 0;
    for (int32_t tap = 0; tap < TruePeakOversampler::tapsPerPhase; ++tap)
        sum += coefficients[4 * tap + k] * samples[static_cast<size_t>(at - tap)];
    return sum;
}

struct Signal {
    const char* name;
    int32_t oddSample; // index of the sample replaced by `oddValue`, or -1
    double oddValue;
    double scale;     // of every sample
    double tolerance; // of the largest magnitude, relative to it
};

// Ordinary runs are interpolated in single precision (a few parts in 10^7); runs beyond its range in double.
constexpr double kSingle = 2e-6;
constexpr double kDouble = 1e-12;

// Every version this processor runs, for runs that end inside, at and after whole vectors, against the
// direct sums: the largest finite magnitude of the run (infinite and NaN values never win) and the phases of
// its last sample.
TEST(TruePeakInterpolation, EveryInstructionSetMatchesTheDirectSums) {
    const TruePeakOversampler filter; // for its coefficients
    const double* coefficients = filter.coefficients.interleaved;
    const Signal signals[] = {
        {"noise", -1, 0, 1, kSingle},
        {"full-scale sample first in the run", kEarlier, -1.0, 1, kSingle},
        {"full-scale sample among the earlier ones", 5, 1.0, 1, kSingle},
        {"NaN in the run", kEarlier + 3, std::numeric_limits<double>::quiet_NaN(), 1, kDouble},
        {"infinity in the run", kEarlier + 20, std::numeric_limits<double>::infinity(), 1, kDouble},
        {"infinity among the earlier ones", 3, -std::numeric_limits<double>::infinity(), 1, kDouble},
        {"sample beyond the float range among the earlier ones", 2, 1e39, 1, kDouble},
        {"huge noise", -1, 0, 1e200, kDouble},
        {"noise below the float range", -1, 0, 1e-200, kDouble},
        {"faint noise", -1, 0, 1e-25, kSingle},
        // A single sample below the float range goes the double way too: in float lanes it would be a
        // subnormal (or give subnormal products), which costs the processor dozens of times more. One that
        // becomes a float 0 changes nothing that counts.
        {"sample below the float range among the earlier ones", 7, 1e-40, 1, kDouble},
        {"sample below the float range in the run", kEarlier + 9, -1e-33, 1, kDouble},
        {"subnormal sample in the run", kEarlier + 1, 1e-310, 1, kSingle},
    };
    for (const InstructionSet set : kInstructionSets) {
        if (!ProcessorRuns(set))
            continue;
        const TruePeakInterpolation interpolate = InterpolationFor(set);
        for (const Signal& signal : signals) {
            for (const int32_t count : {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 33, 100, 255, 256}) {
                SCOPED_TRACE(testing::Message() << "instruction set " << static_cast<int>(set) << ", "
                                                << signal.name << ", run of " << count);
                std::mt19937 random(static_cast<unsigned>(count));
                std::uniform_real_distribution<double> uniform(-0.7, 0.7);
                std::vector<double> samples(static_cast<size_t>(kEarlier + count));
                for (double& value : samples)
                    value = signal.scale * uniform(random);
                const bool odd = signal.oddSample < static_cast<int32_t>(samples.size());
                if (odd && signal.oddSample >= 0)
                    samples[static_cast<size_t>(signal.oddSample)] = signal.oddValue;
                // A run that ends before the odd sample is an ordinary one.
                const double tolerance = odd ? signal.tolerance : kSingle;

                double expectedLargest = 0;
                double expectedLast[4] = {};
                const auto take = [&](double value) {
                    if (std::isfinite(value))
                        expectedLargest = std::max(expectedLargest, std::fabs(value));
                };
                for (int32_t at = kEarlier; at < kEarlier + count; ++at) {
                    take(samples[static_cast<size_t>(at)]);
                    for (int k = 0; k < 4; ++k) {
                        expectedLast[k] = DirectPhase(coefficients, samples, at, k);
                        take(expectedLast[k]);
                    }
                }
                double last[4] = {};
                const double largest = interpolate(filter.coefficients, samples.data(), count, last);
                EXPECT_NEAR(largest, expectedLargest, tolerance * expectedLargest);
                for (int k = 0; k < 4; ++k) {
                    if (std::isfinite(expectedLast[k]))
                        EXPECT_NEAR(last[k], expectedLast[k], 1e-12 * signal.scale) << "phase " << k;
                    else
                        EXPECT_FALSE(std::isfinite(last[k])) << "phase " << k;
                }
            }
        }
    }
}

// One loud sample among faint ones at every place of runs of every length up to 40 (whole vectors of every
// set and the samples after them), in single and in double precision: every lane's largest magnitude takes
// part in the run's largest, whichever lane the loud sample and its phases fall in.
TEST(TruePeakInterpolation, EveryInstructionSetFindsOneLoudSampleAtEveryPlace) {
    const TruePeakOversampler filter; // for its coefficients
    const double* coefficients = filter.coefficients.interleaved;
    const struct {
        double faint;
        double tolerance;
    } precisions[] = {{0.01, kSingle}, {1e-200, kDouble}};
    for (const InstructionSet set : kInstructionSets) {
        if (!ProcessorRuns(set))
            continue;
        const TruePeakInterpolation interpolate = InterpolationFor(set);
        for (const auto& [faint, tolerance] : precisions) {
            for (int32_t count = 1; count <= 40; ++count) {
                for (int32_t loud = 0; loud < count; ++loud) {
                    SCOPED_TRACE(testing::Message()
                                 << "instruction set " << static_cast<int>(set) << ", faint " << faint
                                 << ", loud sample " << loud << " of " << count);
                    std::mt19937 random(static_cast<unsigned>(count * 64 + loud));
                    std::uniform_real_distribution<double> uniform(-1, 1);
                    std::vector<double> samples(static_cast<size_t>(kEarlier + count));
                    for (double& value : samples)
                        value = faint * uniform(random);
                    samples[static_cast<size_t>(kEarlier + loud)] = loud % 2 == 0 ? 1.0 : -1.0;
                    double expectedLargest = 0;
                    for (int32_t at = kEarlier; at < kEarlier + count; ++at) {
                        expectedLargest =
                            std::max(expectedLargest, std::fabs(samples[static_cast<size_t>(at)]));
                        for (int k = 0; k < 4; ++k)
                            expectedLargest = std::max(expectedLargest,
                                                       std::fabs(DirectPhase(coefficients, samples, at, k)));
                    }
                    double last[4] = {};
                    EXPECT_NEAR(interpolate(filter.coefficients, samples.data(), count, last),
                                expectedLargest, tolerance * expectedLargest);
                    if (HasFailure())
                        return;
                }
            }
        }
    }
}

// Samples interpolated in runs of any length give what interpolating each at once gives; the earlier samples
// carry over from run to run, and the oldest ones count as 0.
TEST(TruePeakOversampler, RunsOfAnyLengthMatchSampleBySample) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> uniform(-1, 1);
    TruePeakOversampler inRuns, oneByOne;
    int32_t fed = 0;
    for (const int32_t run : {1, 5, 29, 30, 31, 256, 200, 17, 256, 3}) {
        SCOPED_TRACE(testing::Message() << "run of " << run << " after " << fed << " samples");
        double expected = 0;
        for (int32_t n = 0; n < run; ++n) {
            const double x = uniform(random);
            inRuns.Stage(n, x);
            expected = std::max(expected, oneByOne.Process(x));
        }
        EXPECT_NEAR(inRuns.InterpolateStaged(run), expected, kSingle * expected);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(inRuns.phaseOutputs[k], oneByOne.phaseOutputs[k], 1e-12) << "phase " << k;
        fed += run;
    }
    EXPECT_EQ(inRuns.InterpolateStaged(0), 0.0);
}

} // namespace

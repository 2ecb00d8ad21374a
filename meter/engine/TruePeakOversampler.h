#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>

// Four-times oversampling peak detector of one measured channel: a 124-tap interpolating FIR split into four
// phases of 31 taps. Plain value object without heap memory.
class TruePeakOversampler {
public:
    static constexpr int32_t coefficientCount = 124;
    static constexpr int32_t tapsPerPhase = 31;
    static constexpr int32_t ringLength = tapsPerPhase;

    TruePeakOversampler();

    // Takes the next input sample; returns the largest magnitude among it and its four interpolated values.
    double Process(double input) {
        // The ring is stored twice over, newest first, so the last 31 samples are always contiguous.
        writeIndex = writeIndex == 0 ? ringLength - 1 : writeIndex - 1;
        ring[writeIndex] = input;
        ring[writeIndex + ringLength] = input;
        const double* recent = ring + writeIndex;
        // Phases 0 and 1 in one pair of lanes, 2 and 3 in the other: one multiply-add per pair and tap.
        Pair low = {0, 0};
        Pair high = {0, 0};
        for (int32_t tap = 0; tap < tapsPerPhase; ++tap) {
            Pair c01, c23;
            std::memcpy(&c01, coefficients + 4 * tap, sizeof c01);
            std::memcpy(&c23, coefficients + 4 * tap + 2, sizeof c23);
            const Pair x = {recent[tap], recent[tap]};
            low += c01 * x;
            high += c23 * x;
        }
        std::memcpy(phaseOutputs, &low, sizeof low);
        std::memcpy(phaseOutputs + 2, &high, sizeof high);
        const double a = std::max(std::fabs(phaseOutputs[0]), std::fabs(phaseOutputs[1]));
        const double b = std::max(std::fabs(phaseOutputs[2]), std::fabs(phaseOutputs[3]));
        return std::max(std::fabs(input), std::max(a, b));
    }

    // The most recent inputs, twice over (see Process); samples before the first call count as 0.
    alignas(32) double ring[2 * ringLength] = {};
    // Slot of the newest sample in the first half of the ring.
    int32_t writeIndex = 0;
    // Interpolation filter, phase-interleaved: tap i of phase k is element 4·i + k; scaled by 4.
    alignas(32) double coefficients[coefficientCount];
    // The four interpolated values of the last call.
    double phaseOutputs[4] = {};

private:
    // Two phases in one SSE2-sized vector value.
    typedef double Pair __attribute__((vector_size(16)));
};

// Multiplies every element in place by the gain.
void ScaleCoefficients(std::span<double> values, double gain);

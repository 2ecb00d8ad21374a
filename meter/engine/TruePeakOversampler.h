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
        Lanes sums = {0, 0, 0, 0};
        for (int32_t tap = 0; tap < tapsPerPhase; ++tap) {
            Lanes c;
            std::memcpy(&c, coefficients + 4 * tap, sizeof c);
            sums += c * recent[tap];
        }
        std::memcpy(phaseOutputs, &sums, sizeof sums);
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
    // Four phases in one vector value; the compiler maps it onto whatever SIMD width the target has.
    typedef double Lanes __attribute__((vector_size(32)));
};

// Multiplies every element in place by the gain.
void ScaleCoefficients(std::span<double> values, double gain);

#pragma once

#include "meter/engine/TruePeakInterpolation.h"

#include <cstdint>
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
        return PortableInterpolation::Interpolate(coefficients, input, Push(input), phaseOutputs);
    }

    // Stores the next input sample; returns the ring from it on: the 31 latest samples, newest first. The
    // interpolation of TruePeakInterpolation.h for the processor's instruction set then makes the phases.
    const double* Push(double input) {
        // The ring is stored twice over, newest first, so the last 31 samples are always contiguous.
        writeIndex = writeIndex == 0 ? ringLength - 1 : writeIndex - 1;
        ring[writeIndex] = input;
        ring[writeIndex + ringLength] = input;
        return ring + writeIndex;
    }

    // The most recent inputs, twice over (see Push); samples before the first call count as 0.
    alignas(32) double ring[2 * ringLength] = {};
    // Slot of the newest sample in the first half of the ring.
    int32_t writeIndex = 0;
    // Interpolation filter, phase-interleaved: tap i of phase k is element 4·i + k; scaled by 4.
    alignas(32) double coefficients[coefficientCount];
    // The four interpolated values of the last call.
    double phaseOutputs[4] = {};
};

// Multiplies every element in place by the gain.
void ScaleCoefficients(std::span<double> values, double gain);

#pragma once

#include <cstdint>
#include <span>

// Four-times oversampling peak detector of one measured channel: a 124-tap interpolating FIR split into four
// phases of 31 taps. Samples are taken one at a time and interpolated as a run, so that the interpolation
// works on many samples at once. Plain value object without heap memory.
class TruePeakOversampler {
public:
    static constexpr int32_t coefficientCount = 124;
    static constexpr int32_t tapsPerPhase = 31;
    // Samples before the newest one that the taps reach.
    static constexpr int32_t earlierSamples = tapsPerPhase - 1;
    // Samples that can wait for interpolation.
    static constexpr int32_t runCapacity = 256;
    static constexpr int32_t ringLength = earlierSamples + runCapacity;

    TruePeakOversampler();

    // Takes the next input sample; returns the largest magnitude among it and its four interpolated values.
    double Process(double input) {
        Append(input);
        return InterpolatePending();
    }

    // Takes the next input sample without interpolating it yet; at most runCapacity samples can wait.
    void Append(double input) { ring[++writeIndex] = input; }

    // Samples waiting for interpolation, oldest first.
    int32_t PendingCount() const { return writeIndex - (earlierSamples - 1); }
    const double* PendingSamples() const { return ring + earlierSamples; }

    // Interpolates the waiting samples; returns the largest magnitude among them and their interpolated
    // values (0 when none waits) and leaves the phases of the newest one in phaseOutputs.
    double InterpolatePending();

    // The 30 samples before the waiting ones (samples before the first call count as 0), then the waiting
    // ones, oldest first.
    alignas(64) double ring[ringLength] = {};
    // Slot of the newest sample.
    int32_t writeIndex = earlierSamples - 1;
    // Interpolation filter, phase-interleaved: tap i of phase k is element 4·i + k; scaled by 4.
    alignas(64) double coefficients[coefficientCount];
    // The four interpolated values of the newest interpolated sample.
    double phaseOutputs[4] = {};
};

// Multiplies every element in place by the gain.
void ScaleCoefficients(std::span<double> values, double gain);

#pragma once

#include "meter/engine/TruePeakInterpolation.h"

#include <algorithm>
#include <cstdint>
#include <span>

// Four-times oversampling peak detector of one measured channel: a 124-tap interpolating FIR split into four
// phases of 31 taps. Samples are staged one at a time and interpolated as a run, so that the interpolation
// works on many samples at once; the caller counts the staged samples. Plain value object without heap
// memory.
class TruePeakOversampler {
public:
    static constexpr int32_t coefficientCount = 124;
    static constexpr int32_t tapsPerPhase = 31;
    // Samples before the newest one that the taps reach.
    static constexpr int32_t earlierSamples = tapsPerPhase - 1;
    // Samples that can be staged for one run.
    static constexpr int32_t runCapacity = 256;
    static constexpr int32_t ringLength = earlierSamples + runCapacity;

    TruePeakOversampler();

    // Takes the next input sample; returns the largest finite magnitude among it and its four interpolated
    // values (0 when none is finite).
    double Process(double input) {
        Stage(0, input);
        return InterpolateStaged(1);
    }

    // Stages sample `index` of the next run (0 is its oldest sample; index < runCapacity).
    void Stage(int32_t index, double input) { ring[earlierSamples + index] = input; }
    // Stages `count` samples as samples index … index + count − 1 of the next run (index + count ≤
    // runCapacity).
    void StageRun(int32_t index, const double* inputs, int32_t count) {
        std::copy_n(inputs, count, ring + earlierSamples + index);
    }
    // The staged samples, oldest first.
    const double* StagedSamples() const { return ring + earlierSamples; }

    // Interpolates the first `count` staged samples as the samples that follow the earlier ones; returns the
    // largest finite magnitude among them and their interpolated values (only the magnitudes of the first 30
    // samples of a stretch; 0 for a count of 0) and leaves the phases of the newest interpolated one in
    // phaseOutputs. Its last 30 samples become the earlier samples of the next run.
    double InterpolateStaged(int32_t count);

    // Starts a fresh stretch before the staged samples, as construction does: the samples before them are
    // forgotten (they count as 0), and the first 30 samples of the stretch count by their magnitudes only,
    // since their interpolated values would reach back before the stretch.
    void ClearHistory() {
        std::fill_n(ring, earlierSamples, 0.0);
        samplesBeforeInterpolation = earlierSamples;
    }

    // The 30 samples before the staged ones (samples before the first run count as 0), then the staged ones,
    // oldest first.
    alignas(64) double ring[ringLength] = {};
    // Interpolation filter, phase-interleaved (tap i of phase k is element 4·i + k) and folded; scaled by 4.
    InterpolationCoefficients coefficients;
    // The four interpolated values of the newest interpolated sample.
    double phaseOutputs[4] = {};
    // Samples still to come before the taps reach no further back than the stretch: until then only the
    // samples' magnitudes count.
    int32_t samplesBeforeInterpolation = earlierSamples;
};

// Multiplies every element in place by the gain.
void ScaleCoefficients(std::span<double> values, double gain);

#pragma once

#include "meter/engine/InstructionSet.h"

#include <cstdint>

// The coefficients of a symmetric 124-tap prototype as the interpolation takes them: phase-interleaved (tap i
// of phase k is element 4·i + k; element 123 − i equals element i), and folded once (phases 0 and 1 summed
// with and differenced against their mirror taps, see TruePeakInterpolation.cpp) in double and in single
// precision, so that no run folds them again.
struct InterpolationCoefficients {
    static constexpr int32_t kTaps = 31;
    static constexpr int32_t kFolded = kTaps / 2; // taps j < 15 pair with taps 30 − j; tap 15 is the centre

    template <typename Scalar> struct Folded { Scalar sums[kFolded][2], differences[kFolded][2], centre[2]; };

    // Copies and folds the 124 phase-interleaved coefficients.
    explicit InterpolationCoefficients(const double* phaseInterleaved);

    alignas(64) double interleaved[4 * kTaps];
    Folded<double> foldedDoubles;
    Folded<float> foldedFloats;
};

// The four-phase interpolation of TruePeakOversampler over a run of samples, one version per instruction set.
//
// Every version takes the coefficients of a symmetric 124-tap prototype (the vector versions fold phases
// 3 − k onto k) and the samples in time order: 30 earlier samples, then the `count` samples of the run (count
// ≥ 1). For each sample of the run, phase k is the sum over taps i = 0 … 30 of coefficient 4·i + k times the
// sample i steps before it. A version writes the four phases of the run's last sample to `lastPhases` and
// returns the largest finite magnitude among every sample of the run and all their phases: infinite and NaN
// values never win (an infinite sample makes the phases around it infinite or NaN, and the finite values
// beside them still count), so the result is a finite number ≥ 0. Runs whose samples all lie within float's
// range are interpolated in single precision (the result within a few parts in 10^7 of the double sums, about
// 1e-5 dB); the samples' own magnitudes and `lastPhases` are always exact double sums.
using TruePeakInterpolation = double (*)(const InterpolationCoefficients& coefficients, const double* samples,
                                         int32_t count, double* lastPhases);

// The version built for `set`; callable only when ProcessorRuns(set).
TruePeakInterpolation InterpolationFor(InstructionSet set);

// Runs the version chosen for this processor.
double InterpolateRun(const InterpolationCoefficients& coefficients, const double* samples, int32_t count,
                      double* lastPhases);

#pragma once

#include <cstdint>

// The four-phase interpolation of TruePeakOversampler over a run of samples, one version per instruction set.
//
// Every version takes the phase-interleaved coefficients (tap i of phase k is element 4·i + k) of a symmetric
// 124-tap prototype (element 123 − i equals element i: the vector versions fold phases 3 − k onto k) and the
// samples in time order: 30 earlier samples, then the `count` samples of the run (count ≥ 1). For each sample
// of the run, phase k is the sum over taps i = 0 … 30 of coefficient 4·i + k times the sample i steps
// before it. A version writes the four phases of the run's last sample to `lastPhases` and returns the
// largest finite magnitude among every sample of the run and all their phases: infinite and NaN values never
// win (an infinite sample makes the phases around it infinite or NaN, and the finite values beside them
// still count), so the result is a finite number ≥ 0. Runs whose samples all lie within float's range are
// interpolated in single precision (the result within a few parts in 10^7 of the double sums, about 1e-5 dB);
// the samples' own magnitudes and `lastPhases` are always exact double sums.
using TruePeakInterpolation = double (*)(const double* coefficients, const double* samples, int32_t count,
                                         double* lastPhases);

// The instruction sets the vector code (this interpolation, the channel weighting) is built for; the best one
// the processor runs is chosen once.
enum class InstructionSet { Baseline, Avx2, Avx512 };

bool ProcessorRuns(InstructionSet set);
// The version built for `set`; callable only when ProcessorRuns(set).
TruePeakInterpolation InterpolationFor(InstructionSet set);

// Runs the version chosen for this processor.
double InterpolateRun(const double* coefficients, const double* samples, int32_t count, double* lastPhases);

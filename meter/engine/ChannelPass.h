#pragma once

#include "meter/engine/KWeightingFilter.h"
#include "meter/engine/TruePeakOversampler.h"

#include <cstdint>

// What one sample of the measured channels yields: the sum of their weighted squared K-weighted values and
// the largest true-peak magnitude among them.
struct ChannelPassResult {
    double power = 0;
    double peak = 0;
};

// The instruction sets the per-channel work is built for; the best one the processor runs is chosen once.
enum class InstructionSet { Baseline, Avx2, Avx512 };

// Runs sample i of the first `count` channels through their K-weighting filters (at `rate`) and true-peak
// oversamplers, with the instruction set chosen for this processor.
ChannelPassResult MeasureChannels(KWeightingFilter* filters, TruePeakOversampler* oversamplers,
                                  const double* weights, const double* const* inputs, int32_t i,
                                  int32_t count, int32_t rate);

using ChannelPass = ChannelPassResult (*)(KWeightingFilter*, TruePeakOversampler*, const double*,
                                          const double* const*, int32_t, int32_t, int32_t);

bool ProcessorRuns(InstructionSet set);
// The version built for `set`; callable only when ProcessorRuns(set).
ChannelPass ChannelPassFor(InstructionSet set);

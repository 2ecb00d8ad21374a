#pragma once

#include "meter/engine/InstructionSet.h"
#include "meter/engine/KWeightingFilter.h"
#include "meter/engine/MovingAverageWindow.h"
#include "meter/engine/TruePeakOversampler.h"

#include <cstdint>

// The lengths of the momentary and the short-term window, in milliseconds.
constexpr double kMomentaryWindowMs = 400;
constexpr double kShortTermWindowMs = 3000;

// For each of the `count` samples staged in the oversamplers of the first `channels` channels: K-weights the
// sample of each channel with its filter at `rate`, sums the squares weighted by `weights`, and adds the sum
// to the 400 ms and the 3 s window at `windowRate`. The channels' filters run side by side in vector lanes
// with the arithmetic of KWeightingFilter::Process, so their outputs are those of running each alone,
// whatever the instruction set; only the order in which the channel sum is added up differs.
void WeighChannels(KWeightingFilter* filters, const TruePeakOversampler* sources, const double* weights,
                   int32_t channels, int32_t count, int32_t rate, MovingAverageWindow& momentary,
                   MovingAverageWindow& shortTerm, double windowRate);

using ChannelWeighting = void (*)(KWeightingFilter*, const TruePeakOversampler*, const double*, int32_t,
                                  int32_t, int32_t, MovingAverageWindow&, MovingAverageWindow&, double);

// The version built for `set`; callable only when ProcessorRuns(set).
ChannelWeighting ChannelWeightingFor(InstructionSet set);

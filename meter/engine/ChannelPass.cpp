/*
 * Chooses once which build of the per-sample channel measurement suits this processor, then calls
 * it through a function pointer. One template carries the work, and three flattened entry points
 * instantiate it with their set's interpolation, each compiled for that set's target features.
 * While the program loads, a static object's constructor replaces the baseline pointer with the
 * widest set that ProcessorRuns reports. MeasureChannels forwards every call through that pointer,
 * and ChannelPassFor hands out a given set's version for direct calls.
 */
#include "meter/engine/ChannelPass.h"

#include "meter/engine/TruePeakInterpolation.h"

#include <algorithm>

namespace {

// The per-channel work of LoudnessAnalyzer::ProcessSample, inlined into one function per instruction set so
// that the filters and the oversampler compile for that set.
template <typename Interpolation>
[[gnu::always_inline]] inline ChannelPassResult
MeasureChannelsWith(KWeightingFilter* filters, TruePeakOversampler* oversamplers, const double* weights,
                    const double* const* inputs, int32_t i, int32_t count, int32_t rate) {
    ChannelPassResult result;
    for (int32_t c = 0; c < count; ++c) {
        const double x = inputs[c][i];
        // The filter is re-derived inside Process whenever rate differs from its last one, so a
        // rate change costs one redesign at its first sample.
        const double y = filters[c].Process(x, rate);
        // A channel with weight 0, such as the LFE in the 5.1 rows, adds nothing to the power but
        // is still filtered and still counts toward the peak.
        result.power += weights[c] * (y * y);
        TruePeakOversampler& oversampler = oversamplers[c];
        // Push comes before the interpolation, which reads the pointer it returns together with
        // the new sample x.
        const double* recent = oversampler.Push(x);
        // The peak starts at 0, and std::max keeps the running value when Interpolate yields NaN,
        // because any comparison with NaN is false.
        result.peak = std::max(result.peak, Interpolation::Interpolate(oversampler.coefficients, x, recent,
                                                                       oversampler.phaseOutputs));
    }
    return result;
}

[[gnu::flatten]] ChannelPassResult MeasureChannelsBaseline(KWeightingFilter* filters,
                                                           TruePeakOversampler* oversamplers,
                                                           const double* weights, const double* const* inputs,
                                                           int32_t i, int32_t count, int32_t rate) {
    return MeasureChannelsWith<PortableInterpolation>(filters, oversamplers, weights, inputs, i, count, rate);
}

// flatten inlines the template and every call below it, so the filters and the oversampler are
// compiled with the AVX2 and FMA features as well.
[[gnu::target("avx2,fma"), gnu::flatten]] ChannelPassResult
MeasureChannelsAvx2(KWeightingFilter* filters, TruePeakOversampler* oversamplers, const double* weights,
                    const double* const* inputs, int32_t i, int32_t count, int32_t rate) {
    return MeasureChannelsWith<Avx2Interpolation>(filters, oversamplers, weights, inputs, i, count, rate);
}

[[gnu::target("avx512f,avx2,fma"), gnu::flatten]] ChannelPassResult
MeasureChannelsAvx512(KWeightingFilter* filters, TruePeakOversampler* oversamplers, const double* weights,
                      const double* const* inputs, int32_t i, int32_t count, int32_t rate) {
    return MeasureChannelsWith<Avx512Interpolation>(filters, oversamplers, weights, inputs, i, count, rate);
}

// Tried widest first. Baseline needs no check and is the fallback.
ChannelPass BestChannelPass() {
    if (ProcessorRuns(InstructionSet::Avx512))
        return MeasureChannelsAvx512;
    if (ProcessorRuns(InstructionSet::Avx2))
        return MeasureChannelsAvx2;
    return MeasureChannelsBaseline;
}

// The version for this processor. Constant-initialised to the baseline, so that it is valid from the start,
// and upgraded while the program is loaded; no guard on the per-sample call.
ChannelPass activePass = MeasureChannelsBaseline;
// activePass already holds the baseline through constant initialisation, so a call made before
// this constructor runs still has a valid target.
const struct ChannelPassChoice {
    ChannelPassChoice() { activePass = BestChannelPass(); }
} channelPassChoice;

} // namespace

bool ProcessorRuns(InstructionSet set) {
    // Must run before __builtin_cpu_supports, because this function is also reached from a static
    // constructor that may run before the CPU data is set up.
    __builtin_cpu_init();
    switch (set) {
    case InstructionSet::Avx512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx2") &&
               __builtin_cpu_supports("fma");
    case InstructionSet::Avx2:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case InstructionSet::Baseline:
        return true;
    }
    // Reached only for a value outside the three enumerators, which then counts as not runnable.
    return false;
}

ChannelPass ChannelPassFor(InstructionSet set) {
    switch (set) {
    case InstructionSet::Avx512:
        return MeasureChannelsAvx512;
    case InstructionSet::Avx2:
        return MeasureChannelsAvx2;
    case InstructionSet::Baseline:
        // Baseline, and any value outside the enumerators, falls through to the baseline version.
        break;
    }
    return MeasureChannelsBaseline;
}

ChannelPassResult MeasureChannels(KWeightingFilter* filters, TruePeakOversampler* oversamplers,
                                  const double* weights, const double* const* inputs, int32_t i,
                                  int32_t count, int32_t rate) {
    return activePass(filters, oversamplers, weights, inputs, i, count, rate);
}

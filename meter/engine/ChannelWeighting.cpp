#include "meter/engine/ChannelWeighting.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

// The vector helpers are always inlined into versions built for an instruction set; no call passes a vector.
#pragma GCC diagnostic ignored "-Wpsabi"

// A permutation of a vector's lanes (or of two vectors' lanes, the second's numbered on from the first's):
// GCC's builtin takes the lane numbers as a vector, clang's as arguments.
#if defined(__clang__)
#define CORVANE_SHUFFLE8(v, Bits, a, b, c, d, e, f, g, h)                                                    \
    __builtin_shufflevector(v, v, a, b, c, d, e, f, g, h)
#define CORVANE_SHUFFLE4(v, Bits, a, b, c, d) __builtin_shufflevector(v, v, a, b, c, d)
#define CORVANE_SHUFFLE4_OF_TWO(v, w, Bits, a, b, c, d) __builtin_shufflevector(v, w, a, b, c, d)
#else
#define CORVANE_SHUFFLE8(v, Bits, a, b, c, d, e, f, g, h) __builtin_shuffle(v, Bits{a, b, c, d, e, f, g, h})
#define CORVANE_SHUFFLE4(v, Bits, a, b, c, d) __builtin_shuffle(v, Bits{a, b, c, d})
#define CORVANE_SHUFFLE4_OF_TWO(v, w, Bits, a, b, c, d) __builtin_shuffle(v, w, Bits{a, b, c, d})
#endif

namespace {

void PrepareFilters(KWeightingFilter* filters, int32_t channels, int32_t rate) {
    for (int32_t c = 0; c < channels; ++c)
        filters[c].PrepareFor(rate);
}

namespace baseline {
constexpr bool kCompareExponentBits = false;
constexpr int32_t kWidestLanes = 2;
#include "meter/engine/ChannelWeightingLanes.inc"
} // namespace baseline

#pragma GCC push_options
#pragma GCC target("avx2,fma")
namespace avx2 {
constexpr bool kCompareExponentBits = true;
constexpr int32_t kWidestLanes = 4;
#include "meter/engine/ChannelWeightingLanes.inc"
} // namespace avx2
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq,avx512vl,avx512bw,avx2,fma")
namespace avx512 {
constexpr bool kCompareExponentBits = true;
constexpr int32_t kWidestLanes = 8;
#include "meter/engine/ChannelWeightingLanes.inc"
} // namespace avx512
#pragma GCC pop_options

ChannelWeighting activeWeighting = baseline::WeighChannels;
const struct WeightingChoice {
    WeightingChoice() {
        for (const InstructionSet set : {InstructionSet::Avx512, InstructionSet::Avx2}) {
            if (ProcessorRuns(set)) {
                activeWeighting = ChannelWeightingFor(set);
                return;
            }
        }
    }
} weightingChoice;

} // namespace

ChannelWeighting ChannelWeightingFor(InstructionSet set) {
    switch (set) {
    case InstructionSet::Avx512:
        return avx512::WeighChannels;
    case InstructionSet::Avx2:
        return avx2::WeighChannels;
    case InstructionSet::Baseline:
        break;
    }
    return baseline::WeighChannels;
}

void WeighChannels(KWeightingFilter* filters, const TruePeakOversampler* sources, const double* weights,
                   int32_t channels, int32_t count, int32_t rate, MovingAverageWindow& momentary,
                   MovingAverageWindow& shortTerm, double windowRate) {
    activeWeighting(filters, sources, weights, channels, count, rate, momentary, shortTerm, windowRate);
}

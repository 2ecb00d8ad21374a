#include "meter/engine/ChannelWeighting.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

// The vector helpers are always inlined into versions built for an instruction set; no call passes a vector.
#pragma GCC diagnostic ignored "-Wpsabi"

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

CORVANE_BEGIN_TARGET(CORVANE_AVX2_FEATURES)
namespace avx2 {
constexpr bool kCompareExponentBits = true;
constexpr int32_t kWidestLanes = 4;
#include "meter/engine/ChannelWeightingLanes.inc"
} // namespace avx2
CORVANE_END_TARGET

CORVANE_BEGIN_TARGET(CORVANE_AVX512_FEATURES)
namespace avx512 {
constexpr bool kCompareExponentBits = true;
constexpr int32_t kWidestLanes = 8;
#include "meter/engine/ChannelWeightingLanes.inc"
} // namespace avx512
CORVANE_END_TARGET

// The version for this processor, valid from the start and upgraded while the program is loaded.
ChannelWeighting activeWeighting = baseline::WeighChannels;
const struct WeightingChoice {
    WeightingChoice() { activeWeighting = ChannelWeightingFor(BestInstructionSet()); }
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

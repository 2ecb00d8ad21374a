/*
 * Turns a symmetric low-pass prototype into four-phase interpolation coefficients, and for each
 * stretch of buffered samples returns the largest finite magnitude among the samples and their
 * interpolated phases. `ring` holds the earlier samples followed by the stretch. Samples still
 * lacking a full tap history count only by their own magnitude. Afterwards the ring's tail moves
 * to its front for the next call.
 */
#include "meter/engine/TruePeakOversampler.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The largest finite double: an infinite magnitude compares above it, and a NaN compares false.
constexpr double kLargestFinite = 1.7976931348623157e308;

// First half of the symmetric 124-tap low-pass prototype (element 123 − i equals element i).
constexpr double kPrototypeHalf[62] = {
    -0.00010596953952139623, 0.0007195412224476867,  0.001122841174885641,    0.001453870923816645,
    0.001353454738394625,    0.000724302944681282,   -0.00023050786891214557, -0.001063551448041335,
    -0.001303313629267683,   -0.0007424312242663387, 0.000379162120558124,    0.001439088539205532,
    0.001754494043062283,    0.001002935226799133,   -0.000511457394750119,   -0.001947191994704186,
    -0.002376038449355541,   -0.001363951415040096,  0.0006714892704856973,   0.002594331822223102,
    0.003163991069548205,    0.001813840486228476,   -0.0008838352778019492,  -0.003413346206260029,
    -0.004145846439721348,   -0.002358832635925174,  0.001171407070341593,    0.004450563316951303,
    0.005367333914682982,    0.0030141790076749,     -0.001565451079019982,   -0.005775808831368754,
    -0.006900979754610312,   -0.003811190326058767,  0.002108067502080251,    0.007492390952430875,
    0.008859629252785845,    0.004795202827907872,   -0.002872965372829644,   -0.009785102641967082,
    -0.011451328624048678,   -0.006065437812222044,  0.003976730303538601,    0.012982780667156,
    0.015063905781191086,    0.007808996734628935,   -0.005664469599391461,   -0.017789917443607427,
    -0.02056231203776353,    -0.010470527954332098,  0.008510617155925607,    0.025982992207431617,
    0.030278062257499856,    0.015345048766685361,   -0.014308531115174173,   -0.04372199221466878,
    -0.05334814361143801,    -0.028354224340612244,  0.0330545616427983,      0.11664316742297075,
    0.19649199552849106,     0.245155966844678,
};

// The whole prototype, phase-interleaved, scaled by 4.
std::array<double, TruePeakOversampler::coefficientCount> ScaledPrototype() {
    std::array<double, TruePeakOversampler::coefficientCount> prototype;
    // Mirrors the half into the whole: i = 0 fills elements 0 and 123, and i = 61 fills 61 and 62.
    for (int32_t i = 0; i < TruePeakOversampler::coefficientCount / 2; ++i) {
        prototype[i] = kPrototypeHalf[i];
        prototype[TruePeakOversampler::coefficientCount - 1 - i] = kPrototypeHalf[i];
    }
    // The gain of 4 makes up for the three zero-stuffed inputs of every four that a polyphase
    // interpolation by 4 leaves out.
    ScaleCoefficients(prototype, 4.0);
    return prototype;
}

} // namespace

// The temporary array only has to outlive the constructor call, which copies its 124 values into
// `interleaved`.
TruePeakOversampler::TruePeakOversampler() : coefficients(ScaledPrototype().data()) {}

double TruePeakOversampler::InterpolateStaged(int32_t count) {
    if (count <= 0)
        return 0;
    // The first samples of a stretch: their magnitudes, then the interpolation of the rest, whose taps lie
    // within the stretch.
    const int32_t unsupported = std::min(samplesBeforeInterpolation, count);
    // For example, with 5 samples left unsupported and count 8, five magnitudes are taken here and
    // three samples are interpolated from ring + 5.
    samplesBeforeInterpolation -= unsupported;
    double largest = 0;
    for (int32_t n = 0; n < unsupported; ++n) {
        const double magnitude = std::fabs(ring[earlierSamples + n]);
        // Keeps infinite and NaN samples out of the result.
        if (magnitude <= kLargestFinite)
            largest = std::max(largest, magnitude);
    }
    if (count > unsupported)
        largest = std::max(
            largest, InterpolateRun(coefficients, ring + unsupported, count - unsupported, phaseOutputs));
    // The last 30 samples become the earlier samples of the next run.
    std::copy(ring + count, ring + count + earlierSamples, ring);
    return largest;
}

// Scales in place; an empty span is left as it is.
void ScaleCoefficients(std::span<double> values, double gain) {
    for (double& v : values)
        v *= gain;
}

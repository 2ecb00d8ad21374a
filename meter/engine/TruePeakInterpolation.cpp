#include "meter/engine/TruePeakInterpolation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// The vector helpers are always inlined into versions built for an instruction set; no call passes a vector.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

constexpr int32_t kEarlier = 30; // samples before the run that the taps reach
constexpr int32_t kTaps = 31;

constexpr double kLargestFinite = 1.7976931348623157e308;

// The larger of a running maximum and a magnitude, unless the magnitude is infinite or NaN.
[[gnu::always_inline]] inline double LargerFinite(double running, double magnitude) {
    return magnitude > running && magnitude <= kLargestFinite ? magnitude : running;
}

// The phases of samples[at] as straight sums in tap order; returns the largest finite magnitude among the
// sample and its phases (0 when none is finite).
[[gnu::always_inline]] inline double PhasesOfOneSample(const double* coefficients, const double* samples,
                                                       int32_t at, double* phases) {
    double largest = LargerFinite(0.0, std::fabs(samples[at]));
    for (int k = 0; k < 4; ++k) {
        double sum = 0;
        for (int32_t tap = 0; tap < kTaps; ++tap)
            sum += coefficients[4 * tap + k] * samples[at - tap];
        phases[k] = sum;
        largest = LargerFinite(largest, std::fabs(sum));
    }
    return largest;
}

// The largest finite magnitude among the samples of a run and their phases, one sample at a time: for the
// rare run whose largest magnitude is infinite.
double LargestFiniteOfRun(const double* coefficients, const double* samples, int32_t count) {
    double largest = 0;
    double phases[4];
    for (int32_t at = kEarlier; at < kEarlier + count; ++at)
        largest = std::max(largest, PhasesOfOneSample(coefficients, samples, at, phases));
    return largest;
}

// `width` doubles as one generic vector; the functions below inline into versions built for an instruction
// set, which then carry each vector in one register of that set (or several, for the baseline).
template <int32_t width> struct Lanes {
    typedef double Vector __attribute__((vector_size(8 * width)));
    typedef int64_t Bits __attribute__((vector_size(8 * width)));

    [[gnu::always_inline]] static inline Vector Load(const double* p) {
        Vector v;
        __builtin_memcpy(&v, p, sizeof v);
        return v;
    }
    [[gnu::always_inline]] static inline Vector Magnitude(const Vector& v) {
        return reinterpret_cast<Vector>(reinterpret_cast<Bits>(v) & INT64_MAX);
    }
    // Keeps `running` where the candidate is NaN.
    [[gnu::always_inline]] static inline Vector Max(const Vector& candidate, const Vector& running) {
        return candidate > running ? candidate : running;
    }
};

// Two vectors of consecutive samples at a time, so that eight sums (four phases each) are in flight while
// each adds one tap per step; a tap's coefficient for a phase is the same for every sample, so it is spread
// across the lanes. Samples after the last whole pair of vectors are summed one at a time.
template <int32_t width>
[[gnu::always_inline]] inline double InterpolateWith(const double* coefficients, const double* samples,
                                                     int32_t count, double* lastPhases) {
    using L = Lanes<width>;
    using Vector = typename L::Vector;
    constexpr int32_t step = 2 * width;
    Vector largest = {};
    int32_t first = 0;
    for (; first + step <= count; first += step) {
        const double* run = samples + kEarlier + first;
        Vector low = L::Load(run), high = L::Load(run + width);
        largest = L::Max(L::Magnitude(low), largest);
        largest = L::Max(L::Magnitude(high), largest);
        Vector lowSums[4], highSums[4];
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            lowSums[k] = coefficients[k] * low;
            highSums[k] = coefficients[k] * high;
        }
#pragma GCC unroll 30
        for (int32_t tap = 1; tap < kTaps; ++tap) {
            low = L::Load(run - tap);
            high = L::Load(run - tap + width);
#pragma GCC unroll 4
            for (int k = 0; k < 4; ++k) {
                lowSums[k] += coefficients[4 * tap + k] * low;
                highSums[k] += coefficients[4 * tap + k] * high;
            }
        }
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            largest = L::Max(L::Magnitude(lowSums[k]), largest);
            largest = L::Max(L::Magnitude(highSums[k]), largest);
        }
        if (first + step == count) {
#pragma GCC unroll 4
            for (int k = 0; k < 4; ++k)
                lastPhases[k] = highSums[k][width - 1];
        }
    }
    double result = 0;
    for (int32_t lane = 0; lane < width; ++lane)
        result = std::max(result, largest[lane]);
    for (; first < count; ++first)
        result = std::max(result, PhasesOfOneSample(coefficients, samples, kEarlier + first, lastPhases));
    // The vector lanes let an infinite magnitude win (NaN never does); the finite ones are sought only then.
    if (result > kLargestFinite) [[unlikely]]
        return LargestFiniteOfRun(coefficients, samples, count);
    return result;
}

[[gnu::flatten]] double InterpolateBaseline(const double* coefficients, const double* samples, int32_t count,
                                            double* lastPhases) {
    return InterpolateWith<2>(coefficients, samples, count, lastPhases);
}

[[gnu::target("avx2,fma"), gnu::flatten]] double
InterpolateAvx2(const double* coefficients, const double* samples, int32_t count, double* lastPhases) {
    return InterpolateWith<4>(coefficients, samples, count, lastPhases);
}

[[gnu::target("avx512f,avx512dq,avx512vl,avx512bw,avx2,fma"), gnu::flatten]] double
InterpolateAvx512(const double* coefficients, const double* samples, int32_t count, double* lastPhases) {
    return InterpolateWith<8>(coefficients, samples, count, lastPhases);
}

TruePeakInterpolation BestInterpolation() {
    if (ProcessorRuns(InstructionSet::Avx512))
        return InterpolateAvx512;
    if (ProcessorRuns(InstructionSet::Avx2))
        return InterpolateAvx2;
    return InterpolateBaseline;
}

// The version for this processor. Constant-initialised to the baseline, so that it is valid from the start,
// and upgraded while the program is loaded; no guard on the call.
TruePeakInterpolation activeInterpolation = InterpolateBaseline;
const struct InterpolationChoice {
    InterpolationChoice() { activeInterpolation = BestInterpolation(); }
} interpolationChoice;

} // namespace

bool ProcessorRuns(InstructionSet set) {
    __builtin_cpu_init();
    switch (set) {
    case InstructionSet::Avx512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
               __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case InstructionSet::Avx2:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case InstructionSet::Baseline:
        return true;
    }
    return false;
}

TruePeakInterpolation InterpolationFor(InstructionSet set) {
    switch (set) {
    case InstructionSet::Avx512:
        return InterpolateAvx512;
    case InstructionSet::Avx2:
        return InterpolateAvx2;
    case InstructionSet::Baseline:
        break;
    }
    return InterpolateBaseline;
}

double InterpolateRun(const double* coefficients, const double* samples, int32_t count, double* lastPhases) {
    return activeInterpolation(coefficients, samples, count, lastPhases);
}

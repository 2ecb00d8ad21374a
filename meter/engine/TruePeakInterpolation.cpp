#include "meter/engine/TruePeakInterpolation.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

// The vector helpers are always inlined into versions built for an instruction set; no call passes a vector.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

constexpr int32_t kEarlier = 30; // samples before the run that the taps reach
constexpr int32_t kTaps = InterpolationCoefficients::kTaps;

constexpr double kLargestFinite = 1.7976931348623157e308;

// The larger of a running maximum and a magnitude, unless the magnitude is infinite or NaN.
[[gnu::always_inline]] inline double LargerFinite(double running, double magnitude) {
    return magnitude > running && magnitude <= kLargestFinite ? magnitude : running;
}

// `width` values of type `Element` (double or float) as one generic vector; the functions below inline into
// versions built for an instruction set, which then carry each vector in one register of that set (or
// several, for the baseline).
template <int32_t width, typename Element = double> struct Lanes {
    using Scalar = Element;
    using BitsScalar = std::conditional_t<sizeof(Element) == 8, int64_t, int32_t>;
    static constexpr int32_t kWidth = width;
    typedef Element Vector __attribute__((vector_size(sizeof(Element) * width)));
    typedef BitsScalar Bits __attribute__((vector_size(sizeof(Element) * width)));
    typedef std::make_unsigned_t<BitsScalar> UnsignedBits
        __attribute__((vector_size(sizeof(Element) * width)));
    typedef float Narrowed __attribute__((vector_size(4 * width)));

    [[gnu::always_inline]] static inline Vector Load(const Element* p) {
        Vector v;
        __builtin_memcpy(&v, p, sizeof v);
        return v;
    }
    [[gnu::always_inline]] static inline Vector Magnitude(const Vector& v) {
        return reinterpret_cast<Vector>(reinterpret_cast<Bits>(v) & std::numeric_limits<BitsScalar>::max());
    }
    // Keeps `running` where the candidate is NaN.
    [[gnu::always_inline]] static inline Vector Max(const Vector& candidate, const Vector& running) {
        return candidate > running ? candidate : running;
    }
};

// The lanes of a vector combined by `pick` (the larger or the smaller of two, lane by lane), halving the
// vector at each step: a few instructions once per run instead of a chain through every lane.
template <typename Vector, typename Pick>
[[gnu::always_inline]] inline auto CombineLanes(Vector v, Pick pick) {
    constexpr size_t lanes = sizeof(Vector) / sizeof(v[0]);
    if constexpr (lanes == 2) {
        return pick(v[0], v[1]);
    } else {
        const auto half = [&]<size_t... lane>(std::index_sequence<lane...>, auto offset) {
            return __builtin_shufflevector(v, v, (lane + decltype(offset)::value)...);
        };
        return CombineLanes(
            pick(half(std::make_index_sequence<lanes / 2>{}, std::integral_constant<size_t, 0>{}),
                 half(std::make_index_sequence<lanes / 2>{}, std::integral_constant<size_t, lanes / 2>{})),
            pick);
    }
}
constexpr auto kLarger = [](auto a, auto b) { return a > b ? a : b; };
constexpr auto kSmaller = [](auto a, auto b) { return a < b ? a : b; };

// The phases of samples[at] as straight sums in tap order, the four side by side; returns the largest finite
// magnitude among the sample and its phases (0 when none is finite).
[[gnu::always_inline]] inline double PhasesOfOneSample(const double* coefficients, const double* samples,
                                                       int32_t at, double* phases) {
    using L = Lanes<4>;
    L::Vector sums = {};
    for (int32_t tap = 0; tap < kTaps; ++tap)
        sums += L::Load(coefficients + 4 * tap) * samples[at - tap];
    double largest = LargerFinite(0.0, std::fabs(samples[at]));
    for (int k = 0; k < 4; ++k) {
        phases[k] = sums[k];
        largest = LargerFinite(largest, std::fabs(sums[k]));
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

// S_k and D_k (k = 0, 1) of the two vectors of consecutive samples from `run` on: index 0 of `sums` and
// `differences` for the first vector, 1 for the second.
template <typename L>
[[gnu::always_inline]] inline void
FoldedPhases(const InterpolationCoefficients::Folded<typename L::Scalar>& folded,
             const typename L::Scalar* run, typename L::Vector (&sums)[2][2],
             typename L::Vector (&differences)[2][2]) {
    using Vector = typename L::Vector;
    constexpr int32_t width = L::kWidth;
    constexpr int32_t kFolded = InterpolationCoefficients::kFolded;
    const Vector lowCentre = L::Load(run - kFolded), highCentre = L::Load(run - kFolded + width);
#pragma GCC unroll 2
    for (int k = 0; k < 2; ++k) {
        sums[0][k] = folded.centre[k] * lowCentre;
        sums[1][k] = folded.centre[k] * highCentre;
        differences[0][k] = Vector{};
        differences[1][k] = Vector{};
    }
#pragma GCC unroll 15
    for (int32_t j = 0; j < kFolded; ++j) {
        const Vector lowNear = L::Load(run - j), lowFar = L::Load(run - (kTaps - 1) + j);
        const Vector highNear = L::Load(run - j + width), highFar = L::Load(run - (kTaps - 1) + j + width);
        const Vector lowPlus = lowNear + lowFar, lowMinus = lowNear - lowFar;
        const Vector highPlus = highNear + highFar, highMinus = highNear - highFar;
#pragma GCC unroll 2
        for (int k = 0; k < 2; ++k) {
            sums[0][k] += folded.sums[j][k] * lowPlus;
            sums[1][k] += folded.sums[j][k] * highPlus;
            differences[0][k] += folded.differences[j][k] * lowMinus;
            differences[1][k] += folded.differences[j][k] * highMinus;
        }
    }
}

// Two vectors of consecutive samples at a time; a tap's coefficient for a phase is the same for every sample,
// so it is spread across the lanes. Samples after the last whole pair of vectors are summed one at a time.
//
// The prototype is symmetric, so phase 3 − k is phase k with its taps in the opposite time order: with u_j
// the sample j steps back and c_j the coefficient of tap j of phase k, P_k = Σ c_j·u_j and P_(3−k) = Σ
// c_j·u_(30−j). Their sum S_k = Σ (c_j + c_(30−j))·(u_j + u_(30−j)) over j < 15, plus 2·c_15·u_15, and their
// difference D_k = Σ (c_j − c_(30−j))·(u_j − u_(30−j)) take 16 and 15 multiply-adds on the folded samples,
// which phases 0 and 1 share: 62 multiply-adds and 30 additions for the four phases instead of 124
// multiply-adds. The larger magnitude of the pair is (|S_k| + |D_k|) / 2; the lanes keep twice every
// magnitude and the result is halved at the end.
template <int32_t width>
[[gnu::always_inline]] inline double InterpolateInDoubles(const InterpolationCoefficients& coefficients,
                                                          const double* samples, int32_t count,
                                                          double* lastPhases) {
    using L = Lanes<width>;
    using Vector = typename L::Vector;
    constexpr int32_t step = 2 * width;
    const InterpolationCoefficients::Folded<double>& folded = coefficients.foldedDoubles;
    Vector largest = {};
    int32_t first = 0;
    for (; first + step <= count; first += step) {
        const double* run = samples + kEarlier + first;
        Vector low = L::Load(run), high = L::Load(run + width);
        largest = L::Max(L::Magnitude(low + low), largest);
        largest = L::Max(L::Magnitude(high + high), largest);
        Vector sums[2][2], differences[2][2];
        FoldedPhases<L>(folded, run, sums, differences);
#pragma GCC unroll 2
        for (int k = 0; k < 2; ++k) {
            largest = L::Max(L::Magnitude(sums[0][k]) + L::Magnitude(differences[0][k]), largest);
            largest = L::Max(L::Magnitude(sums[1][k]) + L::Magnitude(differences[1][k]), largest);
        }
        if (first + step == count) {
#pragma GCC unroll 2
            for (int k = 0; k < 2; ++k) {
                lastPhases[k] = 0.5 * (sums[1][k][width - 1] + differences[1][k][width - 1]);
                lastPhases[3 - k] = 0.5 * (sums[1][k][width - 1] - differences[1][k][width - 1]);
            }
        }
    }
    largest *= 0.5;
    double result = CombineLanes(largest, kLarger);
    for (; first < count; ++first)
        result = std::max(result,
                          PhasesOfOneSample(coefficients.interleaved, samples, kEarlier + first, lastPhases));
    // The vector lanes let an infinite magnitude win (NaN never does); the finite ones are sought only then.
    if (result > kLargestFinite) [[unlikely]]
        return LargestFiniteOfRun(coefficients.interleaved, samples, count);
    return result;
}

// Single-precision interpolation of a run whose samples (the earlier ones included) have magnitudes within
// [kNarrowLow, kNarrowHigh], or so small that they become 0 as floats: no sum can then leave float's normal
// range (a subnormal float costs the processor dozens of times a normal one), and float lanes take twice as
// many samples per instruction. The phases then differ from the double sums by a few parts in 10^7 (about
// 1e-5 dB), far below what a reading shows; the samples' own magnitudes and the last sample's phases stay in
// double. Other runs (beyond the range, infinite or NaN, or with every sample below it) go the double way.
constexpr double kNarrowLow = 1e-30;
constexpr double kNarrowHigh = 1e30;
// Magnitudes below this (just under 2^-150) become a float 0; that leaves out a share of the sums 15 orders
// below the smallest run maximum that the float lanes take.
constexpr double kNarrowedToZero = 7e-46;
constexpr int32_t kLongestNarrowRun = 256;

// The magnitudes of some samples, as bits (a magnitude's bits order as its value, NaN above infinity): the
// largest, and the smallest of those that floats keep (at least kNarrowedToZero), as its distance above
// kNarrowedToZero (all ones when there is none).
struct MagnitudeBits {
    static constexpr uint64_t kNarrowedToZeroBits = std::bit_cast<uint64_t>(kNarrowedToZero);

    uint64_t largest = 0;
    uint64_t smallestKept = UINT64_MAX;

    void Take(const MagnitudeBits& other) {
        largest = std::max(largest, other.largest);
        smallestKept = std::min(smallestKept, other.smallestKept);
    }
    // Whether the float lanes may take these samples.
    bool Narrowable() const {
        constexpr uint64_t lowBits = std::bit_cast<uint64_t>(kNarrowLow);
        return largest <= std::bit_cast<uint64_t>(kNarrowHigh) && (largest == 0 || largest >= lowBits) &&
               smallestKept >= lowBits - kNarrowedToZeroBits;
    }
};

// Copies samples[from … to) to `narrow` as floats; returns their magnitudes' bits. A tail shorter than a
// vector is taken as the last whole vector before `to`, which repeats some samples: neither the copies nor
// the largest and smallest change by that.
template <int32_t width>
[[gnu::always_inline]] inline MagnitudeBits Narrow(const double* samples, int32_t from, int32_t to,
                                                   float* narrow) {
    using L = Lanes<width>;
    using Unsigned = typename L::UnsignedBits;
    using Half = typename L::Narrowed;
    Unsigned largest = {};
    Unsigned smallestKept = ~Unsigned{};
    const auto take = [&](int32_t at) {
        const typename L::Vector v = L::Load(samples + at);
        const Unsigned bits = reinterpret_cast<Unsigned>(v) & INT64_MAX;
        largest = bits > largest ? bits : largest;
        // Magnitudes below kNarrowedToZero wrap around to the top.
        const Unsigned kept = bits - MagnitudeBits::kNarrowedToZeroBits;
        smallestKept = kept < smallestKept ? kept : smallestKept;
        const Half n = __builtin_convertvector(v, Half);
        __builtin_memcpy(narrow + at, &n, sizeof n);
    };
    int32_t at = from;
    for (; at + width <= to; at += width)
        take(at);
    if (at < to && to - from >= width) {
        take(to - width);
        at = to;
    }
    MagnitudeBits result{CombineLanes(largest, kLarger), CombineLanes(smallestKept, kSmaller)};
    for (; at < to; ++at) {
        const uint64_t bits = std::bit_cast<uint64_t>(std::fabs(samples[at]));
        result.Take({bits, bits - MagnitudeBits::kNarrowedToZeroBits});
        narrow[at] = static_cast<float>(samples[at]);
    }
    return result;
}

// The interpolation in float lanes of `2 · width` (the same registers as `width` doubles), folded as
// InterpolateInDoubles; a run of count ≤ kLongestNarrowRun samples.
template <int32_t width>
[[gnu::always_inline]] inline double InterpolateNarrowRun(const InterpolationCoefficients& coefficients,
                                                          const double* samples, int32_t count,
                                                          double* lastPhases) {
    constexpr int32_t lanes = 2 * width;
    constexpr int32_t step = 2 * lanes;
    static_assert(kLongestNarrowRun % step == 0);
    // A run of one sample (TruePeakOversampler::Process, or a step right after another) costs less without
    // the run's set-up.
    if (count == 1)
        return PhasesOfOneSample(coefficients.interleaved, samples, kEarlier, lastPhases);
    using L = Lanes<lanes, float>;
    using Vector = typename L::Vector;
    using Bits = typename L::Bits;

    // The run as floats, padded with zeros to whole steps; the phases of the padding are left out below.
    alignas(64) float narrow[kEarlier + kLongestNarrowRun];
    MagnitudeBits magnitudes = Narrow<width>(samples, 0, kEarlier, narrow);
    const MagnitudeBits runMagnitudes = Narrow<width>(samples, kEarlier, kEarlier + count, narrow);
    magnitudes.Take(runMagnitudes);
    if (!magnitudes.Narrowable())
        return InterpolateInDoubles<width>(coefficients, samples, count, lastPhases);
    const int32_t padded = (count + step - 1) / step * step;
    std::fill(narrow + kEarlier + count, narrow + kEarlier + padded, 0.0f);

    const InterpolationCoefficients::Folded<float>& folded = coefficients.foldedFloats;
    Bits laneIndex;
    for (int32_t lane = 0; lane < lanes; ++lane)
        laneIndex[lane] = lane;
    Vector largest = {};
    for (int32_t first = 0; first < padded; first += step) {
        const float* run = narrow + kEarlier + first;
        Vector sums[2][2], differences[2][2];
        FoldedPhases<L>(folded, run, sums, differences);
        Vector low = L::Magnitude(sums[0][0]) + L::Magnitude(differences[0][0]);
        Vector high = L::Magnitude(sums[1][0]) + L::Magnitude(differences[1][0]);
        const Vector low1 = L::Magnitude(sums[0][1]) + L::Magnitude(differences[0][1]);
        const Vector high1 = L::Magnitude(sums[1][1]) + L::Magnitude(differences[1][1]);
        low = low1 > low ? low1 : low;
        high = high1 > high ? high1 : high;
        if (first + step > count) {
            // Lanes past the run's end hold the phases of the padding.
            const int32_t remaining = count - first;
            low = reinterpret_cast<Vector>(reinterpret_cast<Bits>(low) & (laneIndex < remaining));
            high = reinterpret_cast<Vector>(reinterpret_cast<Bits>(high) & (laneIndex + lanes < remaining));
        }
        largest = low > largest ? low : largest;
        largest = high > largest ? high : largest;
    }
    const float phases = CombineLanes(largest, kLarger);
    const double result = std::max(0.5 * phases, std::bit_cast<double>(runMagnitudes.largest));
    return std::max(result,
                    PhasesOfOneSample(coefficients.interleaved, samples, kEarlier + count - 1, lastPhases));
}

// Runs longer than kLongestNarrowRun in pieces; every piece's earlier samples are those before it.
template <int32_t width>
[[gnu::always_inline]] inline double InterpolateWith(const InterpolationCoefficients& coefficients,
                                                     const double* samples, int32_t count,
                                                     double* lastPhases) {
    double result = 0;
    for (int32_t first = 0; first < count; first += kLongestNarrowRun) {
        const int32_t piece = std::min(kLongestNarrowRun, count - first);
        result =
            std::max(result, InterpolateNarrowRun<width>(coefficients, samples + first, piece, lastPhases));
    }
    return result;
}

[[gnu::flatten]] double InterpolateBaseline(const InterpolationCoefficients& coefficients,
                                            const double* samples, int32_t count, double* lastPhases) {
    return InterpolateWith<2>(coefficients, samples, count, lastPhases);
}

[[gnu::target(CORVANE_AVX2_FEATURES), gnu::flatten]] double
InterpolateAvx2(const InterpolationCoefficients& coefficients, const double* samples, int32_t count,
                double* lastPhases) {
    return InterpolateWith<4>(coefficients, samples, count, lastPhases);
}

[[gnu::target(CORVANE_AVX512_FEATURES), gnu::flatten]] double
InterpolateAvx512(const InterpolationCoefficients& coefficients, const double* samples, int32_t count,
                  double* lastPhases) {
    return InterpolateWith<8>(coefficients, samples, count, lastPhases);
}

// The version for this processor. Constant-initialised to the baseline, so that it is valid from the start,
// and upgraded while the program is loaded; no guard on the call.
TruePeakInterpolation activeInterpolation = InterpolateBaseline;
const struct InterpolationChoice {
    InterpolationChoice() { activeInterpolation = InterpolationFor(BestInstructionSet()); }
} interpolationChoice;

} // namespace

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

InterpolationCoefficients::InterpolationCoefficients(const double* phaseInterleaved) {
    std::copy_n(phaseInterleaved, 4 * kTaps, interleaved);
    for (int k = 0; k < 2; ++k) {
        for (int32_t j = 0; j < kFolded; ++j) {
            const double near = interleaved[4 * j + k], far = interleaved[4 * (kTaps - 1 - j) + k];
            foldedDoubles.sums[j][k] = near + far;
            foldedDoubles.differences[j][k] = near - far;
            foldedFloats.sums[j][k] = static_cast<float>(near + far);
            foldedFloats.differences[j][k] = static_cast<float>(near - far);
        }
        foldedDoubles.centre[k] = 2 * interleaved[4 * kFolded + k];
        foldedFloats.centre[k] = static_cast<float>(2 * interleaved[4 * kFolded + k]);
    }
}

double InterpolateRun(const InterpolationCoefficients& coefficients, const double* samples, int32_t count,
                      double* lastPhases) {
    return activeInterpolation(coefficients, samples, count, lastPhases);
}

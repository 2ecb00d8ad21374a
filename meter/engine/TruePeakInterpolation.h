#pragma once

#include <algorithm>
#include <cmath>
#include <immintrin.h>

// The four-phase interpolation of TruePeakOversampler, one version per instruction set. Each takes the
// phase-interleaved coefficients (tap i of phase k is element 4·i + k), the newest sample and the ring from
// the newest sample on (recent[0] is the newest, recent[30] the oldest tap); writes the four phase values and
// returns the largest magnitude among them and the newest sample.
//
// The newest sample comes in a register: it has just been stored, and a wide load over a fresh narrow store
// stalls until the store completes. The wide loads therefore only cover samples stored in earlier calls.

// Baseline x86-64 (SSE2): phases 0–1 and 2–3 in pairs, even and odd taps in separate sums.
struct PortableInterpolation {
    static double Interpolate(const double* coefficients, double newest, const double* recent,
                              double* phaseOutputs) {
        typedef double Pair __attribute__((vector_size(16)));
        auto pairAt = [coefficients](int element) {
            Pair pair;
            __builtin_memcpy(&pair, coefficients + element, sizeof pair);
            return pair;
        };
        Pair lowEven = pairAt(0) * newest, highEven = pairAt(2) * newest;
        Pair lowOdd = {0, 0}, highOdd = {0, 0};
        for (int tap = 1; tap < 31; tap += 2) {
            lowOdd += pairAt(4 * tap) * recent[tap];
            highOdd += pairAt(4 * tap + 2) * recent[tap];
            lowEven += pairAt(4 * tap + 4) * recent[tap + 1];
            highEven += pairAt(4 * tap + 6) * recent[tap + 1];
        }
        const Pair low = lowEven + lowOdd, high = highEven + highOdd;
        phaseOutputs[0] = low[0];
        phaseOutputs[1] = low[1];
        phaseOutputs[2] = high[0];
        phaseOutputs[3] = high[1];
        return std::max({std::fabs(newest), std::fabs(low[0]), std::fabs(low[1]), std::fabs(high[0]),
                         std::fabs(high[1])});
    }
};

namespace true_peak_detail {

// Stores the four phases and returns the largest magnitude among them and the newest sample.
[[gnu::always_inline, gnu::target("avx2,fma")]] inline double FinishPhases(__m256d phases, double newest,
                                                                           double* phaseOutputs) {
    _mm256_storeu_pd(phaseOutputs, phases);
    const __m256d magnitudes = _mm256_andnot_pd(_mm256_set1_pd(-0.0), phases);
    __m128d largest = _mm_max_pd(_mm256_castpd256_pd128(magnitudes), _mm256_extractf128_pd(magnitudes, 1));
    largest = _mm_max_sd(largest, _mm_unpackhi_pd(largest, largest));
    return std::max(std::fabs(newest), _mm_cvtsd_f64(largest));
}

// Spreads two of the eight samples into [sample a × 4, sample b × 4], as `pair` selects.
[[gnu::always_inline, gnu::target("avx512f,avx2,fma")]] inline __m512d SpreadPair(__m512i pair,
                                                                                  __m512d samples) {
    return _mm512_mask_permutexvar_pd(samples, 0xFF, pair, samples);
}

} // namespace true_peak_detail

// AVX2 with FMA: the four phases of one tap in one vector, four independent sums.
struct Avx2Interpolation {
    [[gnu::target("avx2,fma")]] static inline double Interpolate(const double* coefficients, double newest,
                                                                 const double* recent, double* phaseOutputs) {
        const double* c = coefficients;
        __m256d sum0 = _mm256_mul_pd(_mm256_loadu_pd(c), _mm256_set1_pd(newest));
        __m256d sum1 = _mm256_setzero_pd(), sum2 = _mm256_setzero_pd(), sum3 = _mm256_setzero_pd();
#pragma GCC unroll 7
        for (int tap = 1; tap < 29; tap += 4) {
            sum1 = _mm256_fmadd_pd(_mm256_loadu_pd(c + 4 * tap), _mm256_broadcast_sd(recent + tap), sum1);
            sum2 = _mm256_fmadd_pd(_mm256_loadu_pd(c + 4 * tap + 4), _mm256_broadcast_sd(recent + tap + 1),
                                   sum2);
            sum3 = _mm256_fmadd_pd(_mm256_loadu_pd(c + 4 * tap + 8), _mm256_broadcast_sd(recent + tap + 2),
                                   sum3);
            sum0 = _mm256_fmadd_pd(_mm256_loadu_pd(c + 4 * tap + 12), _mm256_broadcast_sd(recent + tap + 3),
                                   sum0);
        }
        sum1 = _mm256_fmadd_pd(_mm256_loadu_pd(c + 116), _mm256_broadcast_sd(recent + 29), sum1);
        sum2 = _mm256_fmadd_pd(_mm256_loadu_pd(c + 120), _mm256_broadcast_sd(recent + 30), sum2);
        const __m256d phases = _mm256_add_pd(_mm256_add_pd(sum0, sum1), _mm256_add_pd(sum2, sum3));
        return true_peak_detail::FinishPhases(phases, newest, phaseOutputs);
    }
};

// AVX-512: taps 0–6 as in the AVX2 version (their samples were stored in this or the last few calls, and a
// wide load over a store that has not completed stalls); taps 7–30 two per vector, [tap a × 4 phases, tap b ×
// 4 phases], a permute spreading the eight samples of one wide load into four such pairs.
struct Avx512Interpolation {
    [[gnu::target("avx512f,avx2,fma")]] static inline double
    Interpolate(const double* coefficients, double newest, const double* recent, double* phaseOutputs) {
        using true_peak_detail::SpreadPair;
        const double* c = coefficients;
        __m256d near0 = _mm256_mul_pd(_mm256_loadu_pd(c), _mm256_set1_pd(newest));
        __m256d near1 = _mm256_mul_pd(_mm256_loadu_pd(c + 4), _mm256_broadcast_sd(recent + 1));
        near0 = _mm256_fmadd_pd(_mm256_loadu_pd(c + 8), _mm256_broadcast_sd(recent + 2), near0);
        near1 = _mm256_fmadd_pd(_mm256_loadu_pd(c + 12), _mm256_broadcast_sd(recent + 3), near1);
        near0 = _mm256_fmadd_pd(_mm256_loadu_pd(c + 16), _mm256_broadcast_sd(recent + 4), near0);
        near1 = _mm256_fmadd_pd(_mm256_loadu_pd(c + 20), _mm256_broadcast_sd(recent + 5), near1);
        near0 = _mm256_fmadd_pd(_mm256_loadu_pd(c + 24), _mm256_broadcast_sd(recent + 6), near0);

        const __m512i pair0 = _mm512_set_epi64(1, 1, 1, 1, 0, 0, 0, 0);
        const __m512i pair1 = _mm512_set_epi64(3, 3, 3, 3, 2, 2, 2, 2);
        const __m512i pair2 = _mm512_set_epi64(5, 5, 5, 5, 4, 4, 4, 4);
        const __m512i pair3 = _mm512_set_epi64(7, 7, 7, 7, 6, 6, 6, 6);
        // Taps 7–14, 15–22 and 23–30; tap t's coefficients start at element 4·t.
        __m512d samples = _mm512_loadu_pd(recent + 7);
        __m512d sum0 = _mm512_mul_pd(SpreadPair(pair0, samples), _mm512_loadu_pd(c + 28));
        __m512d sum1 = _mm512_mul_pd(SpreadPair(pair1, samples), _mm512_loadu_pd(c + 36));
        __m512d sum2 = _mm512_mul_pd(SpreadPair(pair2, samples), _mm512_loadu_pd(c + 44));
        __m512d sum3 = _mm512_mul_pd(SpreadPair(pair3, samples), _mm512_loadu_pd(c + 52));
        for (int first = 15; first < 31; first += 8) {
            samples = _mm512_loadu_pd(recent + first);
            sum0 = _mm512_fmadd_pd(SpreadPair(pair0, samples), _mm512_loadu_pd(c + 4 * first), sum0);
            sum1 = _mm512_fmadd_pd(SpreadPair(pair1, samples), _mm512_loadu_pd(c + 4 * first + 8), sum1);
            sum2 = _mm512_fmadd_pd(SpreadPair(pair2, samples), _mm512_loadu_pd(c + 4 * first + 16), sum2);
            sum3 = _mm512_fmadd_pd(SpreadPair(pair3, samples), _mm512_loadu_pd(c + 4 * first + 24), sum3);
        }

        // Each half holds phases 0–3 of every other tap.
        const __m512d sum = _mm512_add_pd(_mm512_add_pd(sum0, sum1), _mm512_add_pd(sum2, sum3));
        const __m256d phases = _mm256_add_pd(_mm256_add_pd(_mm512_mask_extractf64x4_pd(near0, 0xF, sum, 0),
                                                           _mm512_mask_extractf64x4_pd(near1, 0xF, sum, 1)),
                                             _mm256_add_pd(near0, near1));
        return true_peak_detail::FinishPhases(phases, newest, phaseOutputs);
    }
};

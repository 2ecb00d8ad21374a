#pragma once

#include <cstdint>

// How a curve stored in an array is read between two neighbouring elements. Kinds ending in X are
// evaluated in powers of the fraction, kinds ending in Z in powers of (fraction - 1/2) from symmetric
// pair sums and differences; the optimal kinds are tuned for 2x to 32x oversampled data. Any number
// outside 0 to 55 is accepted and reads as 0.
enum class InterpolationKind : int32_t {
    DropSample = 0,
    Nearest = 1,
    Linear = 2,
    Cosine = 3,
    Optimal2x2p3oZ = 4,
    Optimal4x2p3oZ = 5,
    Optimal8x2p3oZ = 6,
    Optimal16x2p3oZ = 7,
    Optimal32x2p3oZ = 8,
    Cubic4p = 9,
    BSpline4p3oX = 10,
    BSpline4p3oZ = 11,
    Lagrange4p3oX = 12,
    Lagrange4p3oZ = 13,
    Hermite4p3oX = 14,
    Hermite4p3oZ = 15,
    Osculating4p5oX = 16,
    Osculating4p5oZ = 17,
    Watte4p2oX = 18,
    Watte4p2oZ = 19,
    Parabolic2x4p2oX = 20,
    Parabolic2x4p2oZ = 21,
    Optimal2x4p2oZ = 22,
    Optimal4x4p2oZ = 23,
    Optimal8x4p2oZ = 24,
    Optimal16x4p2oZ = 25,
    Optimal32x4p2oZ = 26,
    Optimal2x4p3oZ = 27,
    Optimal4x4p3oZ = 28,
    Optimal8x4p3oZ = 29,
    Optimal16x4p3oZ = 30,
    Optimal32x4p3oZ = 31,
    Optimal2x4p4oZ = 32,
    Optimal4x4p4oZ = 33,
    Optimal8x4p4oZ = 34,
    Optimal16x4p4oZ = 35,
    Optimal32x4p4oZ = 36,
    BSpline6p5oX = 37,
    Lagrange6p5oX = 38,
    Lagrange6p5oZ = 39,
    Hermite6p3oX = 40,
    Hermite6p3oZ = 41,
    Hermite6p5oX = 42,
    Hermite6p5oZ = 43,
    Osculating6p5oX = 44,
    Osculating6p5oZ = 45,
    Optimal2x6p4oZ = 46,
    Optimal4x6p4oZ = 47,
    Optimal8x6p4oZ = 48,
    Optimal16x6p4oZ = 49,
    Optimal32x6p4oZ = 50,
    Optimal2x6p5oZ = 51,
    Optimal4x6p5oZ = 52,
    Optimal8x6p5oZ = 53,
    Optimal16x6p5oZ = 54,
    Optimal32x6p5oZ = 55,
};

// Value of the curve between values[index] and values[index + 1], at fraction x (0 <= x < 1).
// Neighbours are read at indices clamped into [0, lastIndex]; nothing beyond lastIndex is read.
// Callers keep 0 <= index <= lastIndex.
double InterpolateArray(const double* values, int32_t index, double x, int32_t lastIndex,
                        InterpolationKind kind);
float InterpolateArray(const float* values, int32_t index, double x, int32_t lastIndex,
                       InterpolationKind kind);

#pragma once

#include "meter/engine/Biquad.h"

#include <cmath>
#include <cstdint>

// The K-weighting of one measured channel: a high-frequency shelf followed by a high-pass, both biquads.
// The stages are designed at 48 kHz and re-derived for any other rate at the first sample of that rate.
// Plain value object without heap memory.
class KWeightingFilter {
public:
    // One stage's delay line.
    struct StageState {
        double x1 = 0;
        double x2 = 0;
        double y1 = 0;
        double y2 = 0;
    };

    KWeightingFilter() = default;

    // K-weights one sample at the given rate (the analyzer passes its rate truncated to an integer).
    double Process(double input, int32_t sampleRate) {
        PrepareFor(sampleRate);
        shelfOutput = RunStage(shelf, shelfState, input);
        highPassOutput = RunStage(highPass, highPassState, shelfOutput);
        return highPassOutput;
    }

    // Re-derives the running coefficients when the rate differs from the one they belong to.
    void PrepareFor(int32_t sampleRate) {
        if (sampleRate != lastRate)
            Redesign(sampleRate);
    }

    // Zeroes the ten state values; the running coefficients stay valid.
    void ClearState();

    // A stage's output is kept when its magnitude lies within these (or is 0), else it becomes 0.
    static constexpr double kSmallestNormal = 2.2250738585072014e-308;
    static constexpr double kLargestFinite = 1.7976931348623157e308;

    StageState shelfState;
    double shelfOutput = 0;
    StageState highPassState;
    double highPassOutput = 0;
    int32_t lastRate = 0;
    BiquadCoefficients shelfDesign{48000.0,          -1.69065929318241, 0.73248077421585,
                                   1.53512485958697, -2.69169618940638, 1.19839281085285};
    BiquadCoefficients shelf;
    BiquadCoefficients highPassDesign{48000.0, -1.99004745483398, 0.99007225036621, 1.0, -2.0, 1.0};
    BiquadCoefficients highPass;

private:
    void Redesign(int32_t sampleRate);

    static double RunStage(const BiquadCoefficients& c, StageState& s, double x) {
        // The newest output's term comes last: the next sample then waits for one multiplication and one
        // subtraction only.
        double y = (c.b0 * x + c.b1 * s.x1 + c.b2 * s.x2 - c.a2 * s.y2) - c.a1 * s.y1;
        // Zero or subnormal results become exactly 0, so silence never leaves the state subnormal. So do
        // NaN and infinite ones: a stray non-finite input leaves the state within two samples instead of
        // circulating in the feedback for good. Magnitude compares rather than a branch on the sign.
        const double magnitude = std::fabs(y);
        y = magnitude >= kSmallestNormal && magnitude <= kLargestFinite ? y : 0.0;
        s.x2 = s.x1;
        s.x1 = x;
        s.y2 = s.y1;
        s.y1 = y;
        return y;
    }
};

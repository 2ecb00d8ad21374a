/*
 * Moves a biquad stage from one sample rate to another through its analogue prototype.
 * DecomposeBiquad inverts the bilinear-transform formulas, and RedesignBiquad applies them again
 * with a new prewarped frequency, keeping Q and the three gains.
 */
#include "meter/engine/Biquad.h"

#include <cmath>

void DecomposeBiquad(const BiquadCoefficients& stage, BiquadPrototype& prototype) {
    const double a1 = stage.a1;
    const double a2 = stage.a2;
    // Multiplied by a0 = 1 + K/Q + K², a1 and a2 are linear in K² and K/Q. These lines solve that
    // two-by-two system by Cramer's rule, and c is its determinant.
    const double c = (a2 + 1) * (a1 - 2) - (a2 - 1) * a1;
    const double kSquared = ((a2 + 1) * (-a1 - 2) - (1 - a2) * a1) / c;
    const double kOverQ = ((1 - a2) * (a1 - 2) - (a2 - 1) * (-a1 - 2)) / c;
    const double k = std::sqrt(kSquared);
    const double a0 = kOverQ + 1 + kSquared;
    prototype.K = k;
    prototype.Q = k / kOverQ;
    // Each gain comes from one combination of the numerator. b0+b1+b2 leaves 4·Vl·K²/a0, b0−b1+b2
    // leaves 4·Vh/a0, and b0−b2 leaves 2·Vb·(K/Q)/a0.
    prototype.Vb = (stage.b0 - stage.b2) * (a0 / 2) / kOverQ;
    prototype.Vl = (stage.b0 + stage.b1 + stage.b2) * (a0 / 4) / kSquared;
    prototype.Vh = (stage.b0 - stage.b1 + stage.b2) * (a0 / 4);
}

BiquadCoefficients& RedesignBiquad(const BiquadCoefficients& source, BiquadCoefficients& target) {
    if (source.rate == target.rate || !(target.rate > 0)) {
        target.a1 = source.a1;
        target.a2 = source.a2;
        target.b0 = source.b0;
        target.b1 = source.b1;
        target.b2 = source.b2;
        return target;
    }
    BiquadPrototype p;
    DecomposeBiquad(source, p);
    // The arctangent of K is the prewarped angle, and it scales with the rate ratio so the
    // analogue frequency stays put. Going from 48000 to 96000 halves the angle.
    const double k = std::tan(std::atan(p.K) * source.rate / target.rate);
    const double kOverQ = k / p.Q;
    const double kSquared = k * k;
    const double a0 = 1 + kOverQ + kSquared;
    target.a1 = 2 * (kSquared - 1) / a0;
    target.a2 = (1 - kOverQ + kSquared) / a0;
    target.b0 = (p.Vh + p.Vb * kOverQ + p.Vl * kSquared) / a0;
    target.b1 = 2 * (p.Vl * kSquared - p.Vh) / a0;
    target.b2 = (p.Vh - p.Vb * kOverQ + p.Vl * kSquared) / a0;
    return target;
}

/*
 * Smooths the magnitude of its input with separate exponential attack and release. The two factors
 * are recomputed only when a time or the rate changes.
 */
#include "meter/engine/EnvelopeFollower.h"

#include <cmath>

namespace {

double SmoothingFactor(double ms, int32_t rate) {
    // e^(−1/(rate·ms/1000)). At rate 100 and 100 ms this is e^(−0.1) ≈ 0.905, and a time below
    // 1e-7 ms gives 0.
    return ms < 1e-7 ? 0.0 : std::exp(-1.0 / (rate * ms * 0.001));
}

} // namespace

double EnvelopeFollower::Process(double value, int32_t rate, double attackMs, double releaseMs) {
    const double magnitude = std::fabs(value);
    if (!(std::fabs(attackMs - lastAttackMs) < 1e-7 && std::fabs(releaseMs - lastReleaseMs) < 1e-7 &&
          rate == lastRate)) {
        attackFactor = SmoothingFactor(attackMs, rate);
        releaseFactor = SmoothingFactor(releaseMs, rate);
        lastAttackMs = attackMs;
        lastReleaseMs = releaseMs;
        lastRate = rate;
    }
    const double factor = magnitude > envelope ? attackFactor : releaseFactor;
    // A factor of 0 jumps straight to the magnitude.
    envelope = (envelope - magnitude) * factor + magnitude;
    return envelope;
}

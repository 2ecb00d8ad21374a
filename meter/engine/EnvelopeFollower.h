#pragma once

#include <cstdint>

// Envelope with exponential attack and release; the analyzer runs it once per 10 ms step as true-peak hold.
struct EnvelopeFollower {
    // Follows |value| at `rate` calls per second with the attack and release times in ms; returns the
    // envelope.
    double Process(double value, int32_t rate, double attackMs, double releaseMs);

    double envelope = 0;
    double attackFactor = 0;
    double releaseFactor = 0;
    double lastAttackMs = 0;
    double lastReleaseMs = 0;
    int32_t lastRate = 0;
};

#pragma once

// One biquad stage: y = b0·x + b1·x1 + b2·x2 − a1·y1 − a2·y2 (a0 is 1), valid at `rate` Hz.
struct BiquadCoefficients {
    double rate = 0;
    double a1 = 0;
    double a2 = 0;
    double b0 = 0;
    double b1 = 0;
    double b2 = 0;
};

// The analogue prototype of a stage: prewarped frequency, quality and the band, low and high gains.
struct BiquadPrototype {
    double K = 0;
    double Q = 0;
    double Vb = 0;
    double Vl = 0;
    double Vh = 0;
};

// Recovers the prototype of a stage from its five coefficients (the rate is not used).
void DecomposeBiquad(const BiquadCoefficients& stage, BiquadPrototype& prototype);

// Fills the coefficients of `target` for the rate already stored in target.rate, from `source` designed at
// its own rate. Equal rates copy the coefficients bit for bit; target.rate is never written. A target rate
// that is not positive has no design, so the source coefficients are copied then as well.
BiquadCoefficients& RedesignBiquad(const BiquadCoefficients& source, BiquadCoefficients& target);

/*
 * Synthesises one stereo frame per call from a frame counter. The gain steps through kLevels every
 * three seconds, so the six levels repeat every 18 s.
 */
#include "Programme.h"

#include <cmath>
#include <numbers>

namespace {

// dBFS of the tone's peak in each three-second step.
constexpr double kLevels[] = {-26.0, -18.0, -14.0, -22.0, -32.0, -20.0};

} // namespace

void Programme::Next(double& left, double& right) {
    const double t = static_cast<double>(frame_++) / rate_;
    const auto step = static_cast<size_t>(t / 3.0) % std::size(kLevels);
    const double gain = std::pow(10.0, kLevels[step] / 20.0);
    const double syllables = 0.55 + 0.45 * std::sin(2 * std::numbers::pi * 4.0 * t);
    // A one-pole low-pass of white noise: each frame moves 8% of the way toward a new uniform
    // value.
    noise_ += 0.08 * (uniform_(random_) - noise_);
    const double tone = std::sin(2 * std::numbers::pi * 997.0 * t);
    const double sample = gain * syllables * (0.7 * tone + 2.0 * noise_);
    left = sample;
    right = 0.8 * sample + 0.2 * gain * noise_;
}

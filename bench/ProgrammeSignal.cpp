/*
 * Generates the test signal frame by frame. For each frame, every channel draws one uniform value
 * from the shared xorshift state, runs it through that channel's four one-pole stages and scales
 * it by the channel's gain. Gains are recomputed only when the frame counter enters a new 2.5 s
 * step. The state, filters and frame counter persist across Fill calls, so consecutive blocks
 * continue one signal.
 */
#include "bench/ProgrammeSignal.h"

#include <cmath>

namespace {

// Level steps in dBFS, taken in turn every 2.5 s; each channel starts at a different step.
constexpr double kLevels[] = {-18, -24, -12, -30, -21, -45, -15, -27, -36, -20};
constexpr int kLevelCount = sizeof kLevels / sizeof kLevels[0];

} // namespace

ProgrammeSignal::ProgrammeSignal(int channelCount, int sampleRate, std::uint64_t seed)
    : channelCount(channelCount), sampleRate(sampleRate), state(seed | 1), smoothing(4 * channelCount, 0.0),
      gains(channelCount, 0.0) {}

double ProgrammeSignal::NextUniform() {
    // xorshift64*: fast and good enough for test noise.
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    // Shifting by 11 keeps 53 bits, and the scale maps them into [-1, 1).
    return static_cast<double>((state * 0x2545F4914F6CDD1DULL) >> 11) * (2.0 / 9007199254740992.0) - 1.0;
}

void ProgrammeSignal::Fill(double* const* channels, int frames) {
    const std::int64_t stepFrames = sampleRate * 5 / 2;
    for (int i = 0; i < frames; ++i, ++frame) {
        // levelStep starts at -1, so the first frame always computes the gains.
        if (frame / stepFrames != levelStep) {
            levelStep = frame / stepFrames;
            for (int c = 0; c < channelCount; ++c)
                gains[c] = 5 * std::pow(10.0, kLevels[(levelStep + 3 * c) % kLevelCount] / 20);
        }
        for (int c = 0; c < channelCount; ++c) {
            double x = NextUniform();
            for (int s = 0; s < 4; ++s)
                x = smoothing[4 * c + s] += 0.4 * (x - smoothing[4 * c + s]);
            channels[c][i] = gains[c] * x;
        }
    }
}

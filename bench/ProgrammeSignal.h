#pragma once

#include <cstdint>
#include <vector>

// A reproducible programme-like test signal: band-limited noise per channel whose level steps every 2.5 s
// through a sequence between about -45 and -12 dBFS (so gating and loudness range have work), the channels
// at different levels. The same seed always gives the same samples, block after block.
class ProgrammeSignal {
public:
    ProgrammeSignal(int channelCount, int sampleRate, std::uint64_t seed);

    // Writes the next `frames` frames, one array per channel.
    void Fill(double* const* channels, int frames);

private:
    double NextUniform();

    int channelCount;
    int sampleRate;
    std::uint64_t state;
    std::int64_t frame = 0;
    std::vector<double> smoothing; // four one-pole stages per channel
    std::int64_t levelStep = -1;
    std::vector<double> gains; // per channel, for the current level step
};

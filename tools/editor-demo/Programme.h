#pragma once
// A generated stereo programme for the demo: a 997 Hz tone over low-passed noise, shaped into syllables of
// about 4 per second, stepping through levels every three seconds so that the meter has something to show.

#include <cstdint>
#include <random>

class Programme {
public:
    explicit Programme(double sampleRate) : rate_(sampleRate) {}
    // The next frame's left and right samples.
    void Next(double& left, double& right);

private:
    double rate_;
    int64_t frame_ = 0;
    double noise_ = 0.0;
    std::minstd_rand random_{1770};
    std::uniform_real_distribution<double> uniform_{-1.0, 1.0};
};

#pragma once

#include <cstdint>
#include <vector>

// Sliding mean over the last `length` values. The ring is divided into chunks of kChunk values, and the sum
// over the window is formed, when it is read, from the sums of the chunks, each worked out afresh from the
// values it holds once its values have changed. A running sum that adds each value and subtracts it again
// when it leaves would keep the rounding residue of a loud passage (1e30 leaves a residue far above any
// following signal) for as long as the window runs; these sums hold nothing of a value once it has left.
// Each value costs a copy; reading costs about a chunk's sum per chunk written since the last reading
// and one addition per chunk of the window. The window restarts empty when its length changes.
class MovingAverageWindow {
public:
    // Values per chunk.
    static constexpr int32_t kChunk = 256;

    // Takes the next value; returns the mean over a window of `ms` milliseconds at `rate` Hz.
    double Process(double value, double ms, double rate) {
        Take(&value, 1, ms, rate);
        return Mean();
    }

    // Takes a run of `count` values of a window of `ms` milliseconds at `rate` Hz without forming the mean,
    // for callers that read the mean on a coarser raster.
    void Take(const double* values, int32_t count, double ms, double rate);

    // The sum of the values in the window, 0 when it is zero or subnormal.
    double Sum();
    // The mean over the window as of the last value; 0 for a window shorter than one value, which holds
    // nothing to average.
    double Mean() { return length < 1 ? 0 : Sum() / exactLength; }

    // Sets every value in the ring to 0; the write position and the length stay.
    void Clear();

    // Reserves the ring for a window of `ms` at `rate`, so that the restart at that rate's first value
    // does not allocate on the audio thread.
    void Reserve(double ms, double rate);

    std::vector<double> ring;
    int32_t writeIndex = 0;
    int32_t length = 0;
    double exactLength = 0;

private:
    void Restart(int32_t newLength);
    // Sum of each chunk of the ring; the chunk that holds the write position is summed at each reading.
    std::vector<double> chunkSums;
    // Where the values written since the chunk sums were brought up to date begin, and how many there are
    // (up to the length: more wrote every chunk).
    int32_t changedFrom = 0;
    int64_t changedCount = 0;
};

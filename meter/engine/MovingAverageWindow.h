#pragma once

#include <cstdint>
#include <vector>

// Sliding mean over the last `length` values. The ring is divided into chunks of kChunk values, and the sum
// over the window is formed, when it is read, from the sums of the chunks, each worked out afresh from the
// values it holds once its values have changed. A running sum that adds each value and subtracts it again
// when it leaves would keep the rounding residue of a loud passage (1e30 leaves a residue far above any
// following signal) for as long as the window runs; these sums hold nothing of a value once it has left.
// Each value costs one store; reading costs about a chunk's sum per chunk written since the last reading
// and one addition per chunk of the window. The window restarts empty when its length changes.
class MovingAverageWindow {
public:
    // Values per chunk.
    static constexpr int32_t kChunk = 256;

    // Takes the next value; returns the mean over a window of `ms` milliseconds at `rate` Hz.
    double Process(double value, double ms, double rate) {
        Run(*this, ms, rate).Take(value);
        return Mean();
    }

    // Adds a run of values of a window of `ms` milliseconds at `rate` Hz without forming the mean, for
    // callers that read the mean on a coarser raster. The write position stays in a local so that it need
    // not go through memory between the values: the constructor restarts the window when its length
    // changes, Take adds one value, the destructor stores the position back.
    class Run {
    public:
        Run(MovingAverageWindow& window, double ms, double rate) : window(window) {
            window.exactLength = ms * rate * 0.001;
            const int32_t n = static_cast<int32_t>(window.exactLength);
            if (n != window.length)
                window.Restart(n);
            ring = window.ring.data();
            writeIndex = window.writeIndex;
            length = window.length;
        }
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;
        ~Run() { window.Advance(writeIndex, taken); }

        void Take(double value) {
            if (length < 1)
                return;
            ring[writeIndex] = value;
            writeIndex = writeIndex + 1 == length ? 0 : writeIndex + 1;
            ++taken;
        }

    private:
        MovingAverageWindow& window;
        double* ring;
        int32_t writeIndex;
        int32_t length;
        int64_t taken = 0;
    };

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
    // Moves the write position on to `newIndex` after `written` values were written from the old one on.
    void Advance(int32_t newIndex, int64_t written);

    // Sum of each chunk of the ring; the chunk that holds the write position is summed at each reading.
    std::vector<double> chunkSums;
    // Where the values written since the chunk sums were brought up to date begin, and how many there are
    // (up to the length: more wrote every chunk).
    int32_t changedFrom = 0;
    int64_t changedCount = 0;
};

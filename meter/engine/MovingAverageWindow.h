#pragma once

#include <cstdint>
#include <vector>

// Sliding mean over the last `length` values with a running sum, so each value costs one addition and one
// subtraction whatever the window length. The window restarts empty when its length changes.
class MovingAverageWindow {
public:
    // Takes the next value; returns the mean over a window of `ms` milliseconds at `rate` Hz.
    double Process(double value, double ms, double rate) {
        exactLength = ms * rate * 0.001;
        const int32_t n = static_cast<int32_t>(exactLength);
        if (n != length)
            Restart(n);
        if (length < 1)
            return 0; // a window shorter than one value holds nothing to average
        sum = sum + value - ring[writeIndex];
        ring[writeIndex] = value;
        if (++writeIndex == length)
            writeIndex = 0;
        if (sum < kSmallestNormal && sum > -kSmallestNormal)
            sum = 0;
        return sum / exactLength;
    }

    // Sets every value in the ring and the sum to 0; the write position and the length stay.
    void Clear();

    // Reserves the ring for a window of `ms` at `rate`, so that the restart at that rate's first value
    // does not allocate on the audio thread.
    void Reserve(double ms, double rate);

    std::vector<double> ring;
    int32_t writeIndex = 0;
    int32_t length = 0;
    double exactLength = 0;
    double sum = 0;

private:
    void Restart(int32_t newLength);

    static constexpr double kSmallestNormal = 2.2250738585072014e-308;
};

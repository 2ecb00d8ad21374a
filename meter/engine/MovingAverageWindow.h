#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// Sliding mean over the last `length` values with a running sum, so each value costs one addition and one
// subtraction whatever the window length. A running sum keeps the rounding residue of every value it held:
// after a loud passage (1e30, or +100 dBFS) the residue would outweigh the quiet signal that follows for as
// long as the window runs. So the mean, read on a coarser raster, sums the ring afresh when the running sum
// has fallen far below the largest it was read at since it was last summed afresh (or is not finite), so a
// reading carries at most kResidueRange times the rounding of a running sum that stayed at its level. The
// window restarts empty when its length changes.
class MovingAverageWindow {
public:
    // Takes the next value; returns the mean over a window of `ms` milliseconds at `rate` Hz.
    double Process(double value, double ms, double rate) {
        Run(*this, ms, rate).Take(value);
        return Mean();
    }

    // Adds a run of values of a window of `ms` milliseconds at `rate` Hz without forming the mean, for
    // callers that read the mean on a coarser raster. The running values stay in locals so that they need
    // not go through memory between the values: the constructor restarts the window when its length
    // changes, Take adds one value, the destructor stores the running values back.
    class Run {
    public:
        Run(MovingAverageWindow& window, double ms, double rate) : window(window) {
            window.exactLength = ms * rate * 0.001;
            const int32_t n = static_cast<int32_t>(window.exactLength);
            if (n != window.length)
                window.Restart(n);
            // A window shorter than one value takes nothing: its values go to a slot of their own and its
            // sum is not kept, so that taking a value asks nothing of the length.
            takes = window.length >= 1;
            ring = takes ? window.ring.data() : &window.discarded;
            writeIndex = takes ? window.writeIndex : 0;
            ringLength = takes ? window.length : 1;
            sum = window.sum;
        }
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;
        ~Run() {
            if (!takes)
                return;
            window.writeIndex = writeIndex;
            window.sum = sum;
        }

        void Take(double value) {
            TakeAhead(0, value);
            Advance(1);
        }

        // For runs of values taken in a loop: how many values can follow before the write position wraps to
        // the ring's start.
        int32_t BeforeWrap() const { return ringLength - writeIndex; }
        // Takes a value `ahead` places after the write position (ahead < BeforeWrap()); Advance then moves
        // the write position past the values taken so.
        void TakeAhead(int32_t ahead, double value) {
            double* const slot = ring + writeIndex + ahead;
            double updated = sum + value - *slot;
            *slot = value;
            // Compared as a branch, which almost never turns: a select would lengthen the chain of sums.
            if (updated < kSmallestNormal && updated > -kSmallestNormal)
                updated = 0;
            sum = updated;
        }
        void Advance(int32_t taken) {
            writeIndex += taken;
            if (writeIndex == ringLength)
                writeIndex = 0;
        }

    private:
        MovingAverageWindow& window;
        double* ring;
        int32_t writeIndex;
        int32_t ringLength;
        bool takes;
        double sum;
    };

    // The mean over the window as of the last value; 0 for a window shorter than one value, which holds
    // nothing to average.
    double Mean() {
        if (length < 1)
            return 0;
        // An infinite sum stays infinite while finite values leave it: it is summed afresh at every reading
        // until the values that overflowed it have left.
        if (!(sum * kResidueRange >= largestSum && sum <= kLargestFinite)) [[unlikely]]
            Resum();
        largestSum = std::max(largestSum, sum);
        return sum / exactLength;
    }

    // Sets every value in the ring and the sum to 0; the write position and the length stay.
    void Clear();

    // The length in values of a window of `ms` milliseconds at `rate` Hz.
    static int32_t LengthFor(double ms, double rate) { return static_cast<int32_t>(ms * rate * 0.001); }
    // Hands over `ring`, a ring of zeros made where the host prepares processing, for the next restart: the
    // restart to its length takes it as it is, so that the audio thread neither allocates nor first writes a
    // fresh ring of up to megabytes. A ring of the current length is not kept (the window runs on). What is
    // no longer wanted (a ring handed over before, the storage that a restart replaced, or `ring` itself when
    // not kept) comes back in `ring` and `retired`, for the caller to free without the plug-in lock.
    void Prepare(std::vector<double>& ring, std::vector<double>& retired);

    std::vector<double> ring;
    int32_t writeIndex = 0;
    int32_t length = 0;
    double exactLength = 0;
    double sum = 0;
    // The largest sum read since the ring was last summed afresh.
    double largestSum = 0;
    // The ring of zeros handed over for the next restart (empty when none waits); after the restart it keeps
    // the replaced ring's storage, which the next Prepare gives back rather than the audio thread freeing it.
    std::vector<double> prepared;

private:
    void Restart(int32_t newLength);
    // Sums the ring afresh.
    void Resum();

    // How far the sum may fall below the largest read before it is summed afresh. Each value rounds the sum
    // by at most 2^-53 of the largest sum: a whole 3 s window at 192 kHz leaves under 1e-6 of the current
    // sum.
    static constexpr double kResidueRange = 1e4;

    static constexpr double kSmallestNormal = 2.2250738585072014e-308;
    static constexpr double kLargestFinite = 1.7976931348623157e308;

    // Where a window shorter than one value puts the values that it does not keep.
    double discarded = 0;
};

#include "meter/engine/MovingAverageWindow.h"

#include <algorithm>

void MovingAverageWindow::Clear() {
    std::fill(ring.begin(), ring.end(), 0.0);
    sum = 0;
    largestSum = 0;
}

void MovingAverageWindow::Resum() {
    // Eight interleaved partial sums, so that the additions need not wait for each other.
    double partial[8] = {};
    size_t i = 0;
    for (; i + 8 <= ring.size(); i += 8) {
        for (size_t k = 0; k < 8; ++k)
            partial[k] += ring[i + k];
    }
    for (; i < ring.size(); ++i)
        partial[0] += ring[i];
    const double total = ((partial[0] + partial[1]) + (partial[2] + partial[3])) +
                         ((partial[4] + partial[5]) + (partial[6] + partial[7]));
    sum = total < kSmallestNormal && total > -kSmallestNormal ? 0.0 : total;
    largestSum = sum;
}

void MovingAverageWindow::Prepare(std::vector<double>& ring, std::vector<double>& retired) {
    retired.swap(prepared);
    if (!ring.empty() && ring.size() != static_cast<size_t>(std::max(length, 0)))
        prepared.swap(ring);
}

void MovingAverageWindow::Restart(int32_t newLength) {
    if (newLength > 0 && prepared.size() == static_cast<size_t>(newLength)) {
        ring.swap(prepared);
        // The replaced ring's values are no ring of zeros: only its storage waits.
        prepared.clear();
    } else {
        ring.assign(static_cast<size_t>(std::max(newLength, 0)), 0.0);
    }
    length = newLength;
    writeIndex = 0;
    sum = 0;
    largestSum = 0;
}

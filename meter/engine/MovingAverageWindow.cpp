#include "meter/engine/MovingAverageWindow.h"

#include <algorithm>

void MovingAverageWindow::Clear() {
    std::fill(ring.begin(), ring.end(), 0.0);
    sum = 0;
}

void MovingAverageWindow::Reserve(double ms, double rate) {
    const int32_t n = static_cast<int32_t>(ms * rate * 0.001);
    if (n > 0)
        ring.reserve(static_cast<size_t>(n));
}

void MovingAverageWindow::Restart(int32_t newLength) {
    ring.assign(static_cast<size_t>(std::max(newLength, 0)), 0.0);
    length = newLength;
    writeIndex = 0;
    sum = 0;
}

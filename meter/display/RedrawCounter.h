#pragma once

#include <algorithm>
#include <cstdint>

// The displays' redraw counter, advanced by `calls` feeding calls at once. One call: a counter at 1 fires
// and moves to 2; one at or beyond the period goes back to 1 (so a period that shrinks below the count, or
// is 0, keeps redrawing); any other counts up by one. Returns whether any of the calls fired; the counter
// ends where the calls one by one would have left it.
template <typename Counter> bool AdvanceRedrawCounter(Counter& counter, Counter period, int64_t calls) {
    bool fired = false;
    // From 2, every max(period, 2) calls come back to 2 and fire once on the way.
    const int64_t cycle = std::max<int64_t>(period, 2);
    while (calls > 0) {
        if (counter == 1) {
            counter = 2;
            fired = true;
            calls = (calls - 1) % cycle;
        } else if (counter >= period) {
            counter = 1;
            --calls;
        } else {
            // Counting up stops at the period, or at 1 (which fires) when it starts below 1.
            const int64_t target = counter < 1 ? std::min<int64_t>(period, 1) : static_cast<int64_t>(period);
            const int64_t steps = std::min<int64_t>(calls, target - static_cast<int64_t>(counter));
            counter = static_cast<Counter>(counter + steps);
            calls -= steps;
        }
    }
    return fired;
}

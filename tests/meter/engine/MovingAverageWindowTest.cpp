#include "meter/engine/MovingAverageWindow.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

TEST(MovingAverageWindow, AveragesTheLastValuesCountingMissingOnesAsZero) {
    MovingAverageWindow window;
    // 400 ms at 10 Hz: 4 values.
    EXPECT_DOUBLE_EQ(window.Process(4, 400, 10), 1.0);
    EXPECT_DOUBLE_EQ(window.Process(4, 400, 10), 2.0);
    EXPECT_DOUBLE_EQ(window.Process(4, 400, 10), 3.0);
    EXPECT_DOUBLE_EQ(window.Process(4, 400, 10), 4.0);
    EXPECT_DOUBLE_EQ(window.Process(0, 400, 10), 3.0);
    EXPECT_EQ(window.length, 4);
    EXPECT_DOUBLE_EQ(window.sum, 12.0);
}

TEST(MovingAverageWindow, DividesByTheExactLength) {
    MovingAverageWindow window;
    // 400 ms at 12.5 Hz: 5 values in the ring, divisor 5.0; at 11 Hz: 4 values, divisor 4.4.
    for (int i = 0; i < 10; ++i)
        window.Process(1, 400, 11);
    EXPECT_EQ(window.length, 4);
    EXPECT_DOUBLE_EQ(window.Process(1, 400, 11), 4 / 4.4);
}

TEST(MovingAverageWindow, RestartsEmptyWhenTheLengthChanges) {
    MovingAverageWindow window;
    for (int i = 0; i < 8; ++i)
        window.Process(1, 400, 10);
    EXPECT_DOUBLE_EQ(window.Process(1, 400, 20), 1.0 / 8);
    EXPECT_EQ(window.length, 8);
    EXPECT_EQ(window.writeIndex, 1);
}

TEST(MovingAverageWindow, ClearKeepsPositionAndLength) {
    MovingAverageWindow window;
    for (int i = 0; i < 6; ++i)
        window.Process(1, 400, 10);
    window.Clear();
    EXPECT_EQ(window.sum, 0.0);
    EXPECT_EQ(window.length, 4);
    EXPECT_EQ(window.writeIndex, 2);
    EXPECT_DOUBLE_EQ(window.Process(2, 400, 10), 0.5);
}

TEST(MovingAverageWindow, FlushesASubnormalSumToZero) {
    MovingAverageWindow window;
    window.Process(DBL_MIN / 4, 400, 10);
    EXPECT_EQ(window.sum, 0.0);
}

TEST(MovingAverageWindow, AWindowShorterThanOneValueAveragesNothing) {
    MovingAverageWindow window;
    EXPECT_EQ(window.Process(1, 400, 2), 0.0);
    EXPECT_EQ(window.Process(1, 400, 0), 0.0);
    EXPECT_EQ(window.length, 0);
}

TEST(MovingAverageWindow, ReservedRingDoesNotMoveWhenTheRateArrives) {
    MovingAverageWindow window;
    window.Reserve(3000, 48000);
    const double* before = window.ring.data();
    window.Process(1, 3000, 48000);
    EXPECT_EQ(window.ring.data(), before);
    EXPECT_EQ(window.length, 144000);
}

} // namespace

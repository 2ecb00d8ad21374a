#include "meter/engine/MovingAverageWindow.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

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

// A running sum that adds each value and later subtracts it keeps the rounding residue of a loud value long
// after it has left; the window must read the values it holds, whatever came before, however it is read.
TEST(MovingAverageWindow, ReadsTheFollowingValuesExactlyOnceALoudPassageHasLeft) {
    // 1e307: 400 of them overflow the sum to +inf, which finite values leaving it never bring back.
    for (const double loud : {1e10, 1e20, 1e60, 1e300, 1e307}) {
        for (const int32_t run : {1, 7, 256, 1000}) {
            SCOPED_TRACE(testing::Message() << "loud " << loud << ", runs of " << run);
            MovingAverageWindow window;
            constexpr double kRate = 1000; // 400 ms: 400 values
            const auto feed = [&](double value, int32_t count) {
                for (int32_t done = 0; done < count;) {
                    MovingAverageWindow::Run values(window, 400, kRate);
                    for (int32_t n = 0; n < run && done < count; ++n, ++done)
                        values.Take(value);
                    window.Mean(); // read at the end of each run, as the analyzer reads at its steps
                }
            };
            feed(0.3, 150);
            feed(loud, 500);
            EXPECT_GT(window.Mean(), loud / 2);
            feed(5e-3, 399);
            EXPECT_GT(window.Mean(), loud / 1000); // one loud value left
            feed(5e-3, 1);
            EXPECT_NEAR(window.Mean(), 5e-3, 5e-3 * 1e-12);
            feed(1e-9, 400);
            EXPECT_NEAR(window.Mean(), 1e-9, 1e-9 * 1e-12);
        }
    }
}

// A ring handed over where the host prepares processing is the one the next restart runs in, so the audio
// thread neither allocates nor first writes it; what it replaced, or what was not wanted, comes back to the
// caller instead of being freed on the audio thread.
TEST(MovingAverageWindow, RestartRunsInTheRingHandedOverForItsLength) {
    MovingAverageWindow window;
    for (int i = 0; i < 8; ++i)
        window.Process(1, 400, 20);
    const double* running = window.ring.data();
    std::vector<double> ring(4, 0.0);
    std::vector<double> retired;
    const double* handedOver = ring.data();
    window.Prepare(ring, retired);
    EXPECT_TRUE(ring.empty());
    EXPECT_TRUE(retired.empty());
    EXPECT_EQ(window.length, 8) << "the window runs on until its next value";
    EXPECT_DOUBLE_EQ(window.Process(2, 400, 10), 0.5) << "restarted empty at 4 values";
    EXPECT_EQ(window.ring.data(), handedOver);

    // Back at 8 values without a ring handed over: a fresh ring of zeros, not the replaced one's values.
    EXPECT_DOUBLE_EQ(window.Process(1, 400, 20), 1.0 / 8);
    // The replaced ring's storage waited for the next hand-over.
    std::vector<double> none;
    window.Prepare(none, retired);
    EXPECT_EQ(retired.data(), running);
    EXPECT_TRUE(window.prepared.empty());
}

TEST(MovingAverageWindow, RingOfTheCurrentLengthOrOfALengthLeftAgainIsGivenBack) {
    MovingAverageWindow window;
    window.Process(1, 400, 10);
    std::vector<double> retired;
    std::vector<double> same(4, 0.0);
    window.Prepare(same, retired);
    EXPECT_EQ(same.size(), 4u) << "not kept";
    EXPECT_TRUE(window.prepared.empty());

    std::vector<double> longer(8, 0.0);
    const double* longerRing = longer.data();
    window.Prepare(longer, retired);
    EXPECT_TRUE(longer.empty());
    // The rate comes back before any value: the waiting ring goes back, the window runs on with its value.
    std::vector<double> back(4, 0.0);
    window.Prepare(back, retired);
    EXPECT_EQ(retired.data(), longerRing);
    EXPECT_EQ(back.size(), 4u);
    EXPECT_DOUBLE_EQ(window.Process(1, 400, 10), 0.5);
}

} // namespace

#include "ControlTestSupport.h"
#include "DisplayTestFixture.h"

#include "meter/display/DistributionDisplay.h"
#include "meter/display/MeterParameters.h"
#include "meter/engine/SlotHistory.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr IRECT kRect{320, 85, 430, 455};

TEST(DistributionBins, ValuesLandInTheirBinOrNowhere) {
    struct Case {
        double value;
        int32_t bin;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {-23.4, 46},
        {-30.2, 39},
        {-70.9, 0},
        {-69.1, 0},
        {-70.0, 0},
        {29.99, 99},
        {-71.0, -1},
        {-100, -1},
        {30.0, -1},
        {nan, -1},
        {inf, -1},
        {-inf, -1},
        {1e300, -1},
        {-1e300, -1},
        // Beyond the int range: no undefined conversion.
        {3e9, -1},
        {-3e9, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DistributionDisplay::BinOf(c.value), c.bin) << c.value;
    }
}

class DistributionTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        distribution =
            Attach(new DistributionDisplay(&plug, &holder, kRect, kLightGrey, kBrickRed, kLightBlue, kBlack));
    }
    // A 10 ms step as the analyzer takes it: writes the short-term value of a slot and hands the step to the
    // distribution.
    void Record(int64_t slot, float shortTerm) {
        const bool existed = slot < history.Size();
        const double replaced = existed ? history.At(slot).shortTerm : -100.0;
        SlotValues values;
        values.shortTerm = shortTerm;
        history.Write(slot, values);
        distribution->UpdateHistogram(++steps, slot, history, existed, replaced);
    }
    double Total() const { return BinTotal(*distribution); }
    // Sets the bins to `counts` (bin, count) through updates of fresh slots.
    void Fill(const std::vector<std::pair<int32_t, int32_t>>& counts) {
        for (const auto& [bin, count] : counts) {
            for (int32_t i = 0; i < count; ++i) {
                Record(history.Size(), static_cast<float>(bin - 69.5));
            }
        }
    }
    // Leftmost drawn column in the rows [top, bottom); R when the rows hold no ink.
    int32_t LeftmostInk(int32_t top, int32_t bottom) const {
        const IRECT ink = Ink(IRECT{kRect.L, top, kRect.R, bottom});
        return ink.IsEmpty() ? kRect.R : ink.L;
    }
    // Whether a pixel is tinted towards red (above the split) or blue (below it).
    bool Reddish(int32_t x, int32_t y) const {
        const uint32_t p = Pixel(x, y);
        return ((p >> 16) & 0xFF) > (p & 0xFF) + 20;
    }
    bool Bluish(int32_t x, int32_t y) const {
        const uint32_t p = Pixel(x, y);
        return (p & 0xFF) > ((p >> 16) & 0xFF) + 20;
    }
    // The pixel row where a bin is drawn when bins first … first + count - 1 span the height, the first at
    // the bottom and the last at the top (Offset 0 and Zoom 60: bins 10 to 68).
    static int32_t RowOfBin(int32_t bin, int32_t first = 10, int32_t count = 59) {
        return static_cast<int32_t>(kRect.B - (bin - first) / (count - 1.0) * (kRect.B - kRect.T));
    }
    // The pixel row of a loudness level on the meter's scale at Offset 0 and Zoom 60.
    static int32_t RowOf(double loudness) { return static_cast<int32_t>(kRect.T - loudness / 60.0 * 370.0); }

    SlotHistory history;
    int64_t steps = 0;
    DistributionDisplay* distribution = nullptr;
};

TEST_F(DistributionTest, EveryStepCountsOnceAndRewrittenSlotsMoveTheirCount) {
    // The first step, which writes slot 0, counts.
    Record(0, -23.4f);
    EXPECT_EQ(distribution->Bin(46), 1);
    // The samples after a step hand it again: nothing changes.
    distribution->UpdateHistogram(steps, 0, history, false, -100);
    EXPECT_EQ(Total(), 1);
    Record(1, -100.0f); // not counted
    // Time Code re-recording, or a jump back over slot 0: slot 0 written again with -30.2 moves the count
    // from bin 46 to bin 39.
    Record(0, -30.2f);
    EXPECT_EQ(distribution->Bin(46), 0);
    EXPECT_EQ(distribution->Bin(39), 1);
    // A short jump back: the next step writes the same slot again and moves its count once more.
    Record(0, -25.5f);
    EXPECT_EQ(distribution->Bin(39), 0);
    EXPECT_EQ(distribution->Bin(44), 1);
    EXPECT_EQ(Total(), 1);

    // Replaced values from a loaded state that lie outside every bin take nothing back; a slot beyond the
    // history is not read.
    distribution->UpdateHistogram(++steps, 3, history, true, std::numeric_limits<double>::quiet_NaN());
    distribution->UpdateHistogram(++steps, 4, history, true, 1e300);
    distribution->UpdateHistogram(++steps, 1 << 20, history, false, -100);
    EXPECT_EQ(Total(), 1);

    distribution->ClearHistogram();
    EXPECT_EQ(Total(), 0);
}

TEST_F(DistributionTest, MarkedDirtyOncePerSlotOfAudio) {
    // Calls (1-based) at which the control is marked dirty.
    const auto dirtyCalls = [&](int32_t calls, const std::function<void(int32_t)>& before) {
        std::vector<int32_t> marks;
        for (int32_t call = 1; call <= calls; ++call) {
            before(call);
            distribution->SetClean();
            distribution->UpdateHistogram(0, 0, history, false, -100);
            if (distribution->IsDirty()) {
                marks.push_back(call);
            }
        }
        return marks;
    };
    distribution->SetSampleRate(48000);
    EXPECT_EQ(distribution->RedrawPeriod(), 480);
    EXPECT_EQ(dirtyCalls(1000, [](int32_t) {}), (std::vector<int32_t>{1, 481, 961}));

    // A period that shrinks below the count keeps redrawing.
    distribution =
        Attach(new DistributionDisplay(&plug, &holder, kRect, kLightGrey, kBrickRed, kLightBlue, kBlack));
    distribution->SetSampleRate(48000);
    const std::vector<int32_t> marks = dirtyCalls(300, [&](int32_t call) {
        if (call == 200) {
            distribution->SetSampleRate(8000);
        }
    });
    EXPECT_EQ(marks, (std::vector<int32_t>{1, 201, 281}));

    // Below 100 Hz there is no 10 ms of samples: every second call; nothing divides by zero.
    for (const double rate : {50.0, 0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        distribution->SetSampleRate(rate);
        EXPECT_EQ(distribution->RedrawPeriod(), 0) << rate;
    }
    distribution->SetSampleRate(1e300);
    EXPECT_EQ(distribution->RedrawPeriod(), std::numeric_limits<int32_t>::max());
}

TEST_F(DistributionTest, VisibleBinsSpanTheHeight) {
    // Offset 0 and Zoom 60: bins 10 to 68 fill the height, bin 10 at the bottom and bin 68 at the top.
    struct Case {
        int32_t bin;
        int32_t top;
        int32_t bottom;
        bool wide;
    };
    const Case cases[] = {
        {10, kRect.B - 12, kRect.B, true},
        {68, kRect.T, kRect.T + 12, true},
        {9, kRect.T, kRect.B, false},
        {69, kRect.T, kRect.B, false},
    };
    for (const Case& c : cases) {
        distribution->ClearHistogram();
        Fill({{c.bin, 50}});
        DrawAll();
        EXPECT_EQ(distribution->coarseCurve.size(), 74u);
        EXPECT_EQ(distribution->fineCurve.size(), 370u);
        if (c.wide) {
            EXPECT_LE(LeftmostInk(c.top, c.bottom), kRect.L + 2) << c.bin;
        } else {
            // No count in view: the empty curve is a vertical line along x = R - 1.
            EXPECT_GE(LeftmostInk(c.top, c.bottom), kRect.R - 3) << c.bin;
        }
    }
}

TEST_F(DistributionTest, SilhouetteIsSplitAtTheSplitLevel) {
    // A spread around bin 47 (-23 to -22 LUFS): widest there, red above Split (-20, row 208), blue below.
    SetParameter(kParamSplit, -20);
    Fill({{44, 10}, {45, 30}, {46, 60}, {47, 100}, {48, 60}, {49, 30}, {50, 10}});
    DrawAll();
    EXPECT_LE(LeftmostInk(RowOfBin(47) - 3, RowOfBin(47) + 3), kRect.L + 2);
    EXPECT_GE(LeftmostInk(kRect.T, RowOfBin(54)), kRect.R - 3);
    EXPECT_GE(LeftmostInk(RowOfBin(40), kRect.B), kRect.R - 3);
    const int32_t x = kRect.R - 20;
    EXPECT_TRUE(Reddish(x, RowOf(-20) - 5));
    EXPECT_TRUE(Bluish(x, RowOf(-20) + 5));
    EXPECT_TRUE(Bluish(x, RowOfBin(47)));

    // Split above the Offset level: the split height is negative and the whole silhouette is blue.
    SetParameter(kParamOffset, -10);
    SetParameter(kParamSplit, 0);
    DrawAll();
    for (int32_t y = kRect.T; y < kRect.B; ++y) {
        for (int32_t px = kRect.L; px < kRect.R; ++px) {
            ASSERT_FALSE(Reddish(px, y)) << px << "," << y;
        }
    }
}

TEST_F(DistributionTest, ViewBelowTheLowestBinReadsEmpty) {
    // Offset -60 and Zoom 70 reach down to -130 LUFS: bins -60 to 8 span the height, and the 60 below bin 0
    // read as empty (never before the bins), so the lower part of the silhouette lies on the right edge.
    SetParameter(kParamOffset, -60);
    SetParameter(kParamZoom, 70);
    Fill({{0, 40}, {5, 40}});
    DrawAll();
    EXPECT_LE(LeftmostInk(RowOfBin(5, -60, 69) - 2, RowOfBin(0, -60, 69) + 2), kRect.L + 4);
    EXPECT_GE(LeftmostInk(RowOfBin(-8, -60, 69), kRect.B), kRect.R - 3);
}

TEST_F(DistributionTest, FedByAProgrammeThroughTheAnalyzer) {
    // Two minutes of a sine at -19.5 dBFS for the first minute and -29.5 dBFS for the second: the short-term
    // values sit near -22.5 and -32.5 LUFS (a sine's mean square is half its peak's), and each minute brings
    // about 6000 slots.
    LoudnessAnalyzer analyzer(nullptr);
    FeedProgramme(analyzer, distribution, 120.0, [](double seconds) { return seconds < 60 ? -19.5 : -29.5; });
    EXPECT_GT(distribution->Bin(DistributionDisplay::BinOf(-22.5)), 5000);
    EXPECT_GT(distribution->Bin(DistributionDisplay::BinOf(-32.5)), 5000);
    EXPECT_NEAR(Total(), 12000, 10);
}

} // namespace

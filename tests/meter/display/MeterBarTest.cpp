#include "DisplayTestFixture.h"

#include "meter/display/MainMeter.h"
#include "meter/display/MeterLines.h"
#include "meter/display/MeterScaleMarks.h"
#include "meter/display/MeterTextScale.h"
#include "meter/display/MeterTriangle.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

namespace {

// The meter column of the layout: bar 370 pixels high from y = 85.
constexpr IRECT kBarRect{70, 85, 95, 455};
constexpr IRECT kMarkerRect{125, 78, 140, 462};
constexpr IRECT kScaleRect{15, 76, 40, 464};
constexpr IRECT kLinesRect{50, 85, 60, 455};

struct Mark {
    int32_t level;
    int32_t unitsBelowTop;
    bool operator==(const Mark&) const = default;
};

std::vector<Mark> Marks(int32_t top, int32_t zoom, int32_t marker) {
    std::vector<Mark> marks;
    ForEachScaleMark(top, zoom, marker, [&](int32_t level, int32_t index, int32_t step) {
        marks.push_back({level, index * step + top % step});
    });
    return marks;
}

std::vector<int32_t> Levels(const std::vector<Mark>& marks, bool visibleOnly) {
    std::vector<int32_t> levels;
    for (const Mark& m : marks) {
        if (!visibleOnly || m.unitsBelowTop >= 0) {
            levels.push_back(m.level);
        }
    }
    std::sort(levels.rbegin(), levels.rend());
    return levels;
}

// Levels from 0 down to `lowest` in steps of `step` (without -24 in the 3- and 6-unit steps), with the
// extra levels added; sorted from the top down.
std::vector<int32_t> Every(int32_t step, int32_t lowest, std::vector<int32_t> extra) {
    for (int32_t v = 0; v >= lowest; v -= step) {
        if (v != -24 || step == 1) {
            extra.push_back(v);
        }
    }
    std::sort(extra.rbegin(), extra.rend());
    return extra;
}

// Each Zoom threshold (20, 45, 60) is checked on both of its sides.
TEST(MeterScaleMarks, LevelsLabelledAtEachZoom) {
    struct Case {
        const char* name;
        int32_t top;
        int32_t zoom;
        int32_t marker;
        std::vector<int32_t> levels;
    };
    const Case cases[] = {
        {"zoom 60, absolute", 0, 60, -23, {0, -3, -6, -9, -18, -23, -27, -36, -45, -54}},
        {"zoom 60, relative", 23, 60, kNoScaleMarker, {18, 9, 6, 3, 0, -3, -6, -9, -18, -27, -36}},
        {"zoom 70, target -24", 0, 70, -24, {0, -3, -6, -9, -18, -24, -27, -36, -45, -54, -63}},
        {"zoom 59", 0, 59, -23, Every(6, -59, {-3, -23})},
        {"zoom 50", 0, 50, -23, {0, -3, -6, -12, -18, -23, -30, -36, -42, -48}},
        {"zoom 45", 0, 45, -23, Every(6, -45, {-3, -23})},
        {"zoom 44", 0, 44, -23, Every(3, -44, {-23})},
        {"zoom 30, absolute", 0, 30, -23, Every(3, -30, {-23})},
        {"zoom 20, target below the scale", 0, 20, -23, Every(3, -20, {})},
        {"zoom 19", 0, 19, -23, Every(1, -19, {})},
        {"zoom 15, absolute", 0, 15, -23, Every(1, -15, {})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Levels(Marks(c.top, c.zoom, c.marker), true), c.levels) << c.name;
    }
}

TEST(MeterScaleMarks, EachLevelLiesItsDistanceBelowTheTop) {
    for (int32_t top : {0, -5, 23, 7, -60, 30}) {
        for (const Mark& m : Marks(top, 60, -23)) {
            EXPECT_EQ(m.unitsBelowTop, top - m.level) << "top " << top << " level " << m.level;
        }
    }
    // Offset -5: the first candidate of the 9-unit pass, 0, lies above the top; -9 lies 4 units below.
    const auto marks = Marks(-5, 60, -23);
    EXPECT_EQ(marks.front(), (Mark{0, -5}));
    EXPECT_EQ(marks[1], (Mark{-9, 4}));
}

using MeterBarTest = DisplayTest;

TEST_F(MeterBarTest, BarFillsUpToSplitAndAboveItInTheSecondColour) {
    auto* bar = Attach(new MainMeter(&plug, &holder, kBarRect, kLightGrey, kBrickRed));
    const double unit = 370.0 / 60.0;
    const int32_t x = 82;
    struct Case {
        double value;
        double splitTop; // pixels below T where the below-split part starts
        double valueTop; // pixels below T where the above-split band starts (== splitTop: none)
    };
    const Case cases[] = {
        {-23.0, 23 * unit, 23 * unit},
        {-40.0, 40 * unit, 40 * unit},
        {-10.0, 23 * unit, 10 * unit},
        {5.0, 23 * unit, 0.0}, // above the Offset: reaches the top edge, clipped there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("value " + std::to_string(c.value));
        bar->SetMeterValue(c.value);
        DrawAll();
        const int32_t splitRow = kBarRect.T + static_cast<int32_t>(std::ceil(c.splitTop));
        const int32_t valueRow = kBarRect.T + static_cast<int32_t>(std::ceil(c.valueTop));
        EXPECT_TRUE(IsColour(x, splitRow + 1, kLightGrey));
        EXPECT_TRUE(IsColour(x, kBarRect.B - 3, kLightGrey));
        if (valueRow < splitRow) {
            EXPECT_TRUE(IsColour(x, valueRow + 1, kBrickRed));
            EXPECT_TRUE(IsColour(x, splitRow - 2, kBrickRed));
        }
        if (valueRow > kBarRect.T) {
            EXPECT_TRUE(IsColour(x, valueRow - 2, kBackgroundColour));
        }
        EXPECT_TRUE(IsColour(x, kBarRect.T - 1, kBackgroundColour)) << "nothing above the rectangle";
        EXPECT_TRUE(IsColour(kBarRect.R, 300, kBackgroundColour)) << "nothing right of it";
    }
}

TEST_F(MeterBarTest, BarFollowsOffsetZoomAndSplitParameters) {
    auto* bar = Attach(new MainMeter(&plug, &holder, kBarRect, kLightGrey, kBrickRed));
    SetParameter(0, -10); // Offset
    SetParameter(2, 20);  // Zoom
    SetParameter(1, -18); // Split
    bar->SetMeterValue(-14.0);
    DrawAll();
    const double unit = 370.0 / 20.0;
    EXPECT_TRUE(IsColour(82, kBarRect.T + static_cast<int32_t>(4 * unit) + 2, kBrickRed));
    EXPECT_TRUE(IsColour(82, kBarRect.T + static_cast<int32_t>(8 * unit) + 2, kLightGrey));
    EXPECT_TRUE(IsColour(82, kBarRect.T + static_cast<int32_t>(4 * unit) - 2, kBackgroundColour));
}

TEST_F(MeterBarTest, BarBelowTheScaleOrNotANumber) {
    auto* bar = Attach(new MainMeter(&plug, &holder, kBarRect, kLightGrey, kBrickRed));
    bar->SetMeterValue(-100.0);
    DrawAll();
    // Only the base line along the bottom edge remains.
    EXPECT_EQ(Ink(kBarRect).T, kBarRect.B - 1);

    bar->SetMeterValue(std::numeric_limits<double>::quiet_NaN());
    DrawAll();
    const int32_t splitRow = kBarRect.T + static_cast<int32_t>(std::ceil(23 * 370.0 / 60.0));
    EXPECT_TRUE(IsColour(82, splitRow + 1, kLightGrey));
    EXPECT_TRUE(IsColour(82, splitRow - 2, kBackgroundColour));
    EXPECT_NEAR(Ink(kBarRect).T, kBarRect.T + 23 * 370.0 / 60.0, 1.0);
}

// Until the first measurement the bar and the marker show no value (their initial values would read 0 LUFS).
TEST_F(MeterBarTest, BarAndMarkerShowNoValueBeforeTheFirstMeasurement) {
    auto* bar = Attach(new MainMeter(&plug, &holder, kBarRect, kLightGrey, kBrickRed));
    auto* marker = Attach(new MeterTriangle(&plug, &holder, kMarkerRect, kWhite));
    EXPECT_EQ(bar->MeterValue(), 1e-11) << "the initial values stay as they were";
    EXPECT_EQ(marker->MeterValue(), 0.0);
    EXPECT_FALSE(bar->HasMeterValue());
    DrawAll();
    EXPECT_EQ(Ink(kBarRect).T, kBarRect.B - 1) << "only the base line";
    // The marker rests on the bottom edge, as for a value below the scale, not at 0 LUFS at the top.
    EXPECT_EQ(Ink(kMarkerRect).B, kMarkerRect.B);
    EXPECT_NEAR(Ink(kMarkerRect).T, kMarkerRect.B - 14, 1.0);
    EXPECT_TRUE(IsColour(82, kBarRect.T + 10, kBackgroundColour));
    EXPECT_TRUE(IsColour(82, kBarRect.B - 3, kBackgroundColour));

    bar->SetMeterValue(-10.0);
    DrawAll();
    EXPECT_TRUE(bar->HasMeterValue());
    EXPECT_TRUE(IsColour(82, kBarRect.B - 3, kLightGrey));
    EXPECT_TRUE(IsColour(82, kBarRect.T + static_cast<int32_t>(std::ceil(10 * 370.0 / 60.0)) + 1, kBrickRed));
    marker->SetMeterValue(-23.0);
    DrawAll();
    EXPECT_NEAR(Ink(kMarkerRect).T, kMarkerRect.T + 23 * (kMarkerRect.B - kMarkerRect.T) / 60.0 - 7, 1.0);
}

TEST_F(MeterBarTest, MarkerPointsLeftAtTheShortTermLevel) {
    auto* marker = Attach(new MeterTriangle(&plug, &holder, kMarkerRect, kWhite));
    const double height = kMarkerRect.B - kMarkerRect.T;
    marker->SetMeterValue(-23.0);
    DrawAll();
    const double y = kMarkerRect.T + 23 * height / 60;
    IRECT ink = Ink(kMarkerRect);
    EXPECT_NEAR(ink.T, y - 7, 1.0);
    EXPECT_NEAR(ink.B, y + 7, 1.0);
    EXPECT_EQ(ink.L, kMarkerRect.L);
    EXPECT_EQ(ink.R, kMarkerRect.R);
    // The tip is at the left edge, the base at the right.
    EXPECT_FALSE(IsColour(kMarkerRect.R - 1, static_cast<int32_t>(y) - 5, kBackgroundColour));
    EXPECT_TRUE(IsColour(kMarkerRect.L, static_cast<int32_t>(y) - 5, kBackgroundColour));

    // Far below the scale it rests on the bottom edge, tip at B - 7.
    marker->SetMeterValue(-100.0);
    DrawAll();
    ink = Ink(kMarkerRect);
    EXPECT_EQ(ink.B, kMarkerRect.B);
    EXPECT_NEAR(ink.T, kMarkerRect.B - 14, 1.0);
}

// The numbers hang from their levels: each visible label's ink starts just below its level's height.
TEST_F(MeterBarTest, ScaleNumbersStandAtTheirLevels) {
    Attach(new MeterTextScale(&plug, &holder, kScaleRect, kWhite, 13.5, &targetLevel));
    struct Case {
        const char* name;
        double offset;
        double zoom;
        bool relative;
        size_t labels;
    };
    const Case cases[] = {
        {"zoom 60", 0, 60, false, 10},
        {"zoom 60, relative", 0, 60, true, 11},
        {"zoom 30", 0, 30, false, 11},
        {"offset -5", -5, 60, false, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetParameter(0, c.offset);
        SetParameter(2, c.zoom);
        SetParameter(16, c.relative ? 1 : 0);
        DrawAll();
        const auto rows = InkRows(kScaleRect);
        const double p = (kScaleRect.B - kScaleRect.T - 13.5 - 4) / c.zoom;
        const int32_t top = static_cast<int32_t>(c.offset) - (c.relative ? targetLevel.load() : 0);
        std::vector<Mark> visible;
        for (const Mark& m : Marks(top, static_cast<int32_t>(c.zoom), c.relative ? kNoScaleMarker : -23)) {
            if (m.unitsBelowTop >= 0) {
                visible.push_back(m);
            }
        }
        std::sort(visible.begin(), visible.end(),
                  [](const Mark& a, const Mark& b) { return a.level > b.level; });
        ASSERT_EQ(rows.size(), c.labels);
        ASSERT_EQ(visible.size(), c.labels);
        for (size_t i = 0; i < rows.size(); ++i) {
            const double y = kScaleRect.T + static_cast<int32_t>(visible[i].unitsBelowTop * p);
            // Digits are about 10 pixels tall and start a little below the label's top.
            EXPECT_GE(rows[i].first, y) << "level " << visible[i].level;
            EXPECT_LE(rows[i].first, y + 5) << "level " << visible[i].level;
            EXPECT_NEAR(rows[i].second - rows[i].first, 9, 2) << "level " << visible[i].level;
        }
        // Right-aligned to the right edge.
        EXPECT_NEAR(Ink(kScaleRect).R, kScaleRect.R, 1);
    }
}

TEST_F(MeterBarTest, TickLinesAtTheLabelledLevels) {
    Attach(new MeterLines(&plug, &holder, kLinesRect, kWhite, 1.0, &targetLevel));
    for (const bool relative : {false, true}) {
        SCOPED_TRACE(relative ? "relative" : "absolute");
        SetParameter(16, relative ? 1 : 0);
        DrawAll();
        const auto rows = InkRows(kLinesRect);
        const double p = (370.0 - 1.0) / 60.0;
        const int32_t top = relative ? 23 : 0;
        std::vector<double> expected;
        for (const Mark& m : Marks(top, 60, relative ? kNoScaleMarker : -23)) {
            const double y = kLinesRect.T + m.unitsBelowTop * p + 0.5;
            if (y > kLinesRect.T) {
                expected.push_back(y);
            }
        }
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(rows.size(), expected.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            // A line one pixel wide centred on y covers at most the two rows around it.
            EXPECT_LE(rows[i].first, expected[i]);
            EXPECT_GE(rows[i].second + 1, expected[i]);
            EXPECT_LE(rows[i].second - rows[i].first, 1);
        }
        EXPECT_EQ(Ink(kLinesRect).L, kLinesRect.L);
        EXPECT_EQ(Ink(kLinesRect).R, kLinesRect.R);
    }
}

} // namespace

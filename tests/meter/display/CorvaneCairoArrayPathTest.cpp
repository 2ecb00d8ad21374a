#include "meter/display/CorvaneCairoArrayPath.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

struct PathElement {
    cairo_path_data_type_t type;
    double x;
    double y;
};

// cairo keeps coordinates in 24.8 fixed point. It also merges a line that continues the previous one
// in the same direction, so the fixtures avoid three collinear points in a row.
constexpr double kTolerance = 1.0 / 128;

class ArrayPathTest : public ::testing::Test {
protected:
    ArrayPathTest()
        : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 400, 300)), context(cairo_create(surface)) {
        // A rectangle of 300 by 200 pixels from (50, 40) to (350, 240).
        path.x1 = 50.0;
        path.y1 = 40.0;
        path.x2 = 350.0;
        path.y2 = 240.0;
    }
    ~ArrayPathTest() override {
        cairo_destroy(context);
        cairo_surface_destroy(surface);
    }

    std::vector<PathElement> Elements() const {
        std::vector<PathElement> elements;
        cairo_path_t* copy = cairo_copy_path(context);
        for (int i = 0; i < copy->num_data; i += copy->data[i].header.length) {
            const cairo_path_data_t& header = copy->data[i];
            if (header.header.type == CAIRO_PATH_CLOSE_PATH) {
                elements.push_back({header.header.type, 0.0, 0.0});
            } else {
                elements.push_back(
                    {header.header.type, copy->data[i + 1].point.x, copy->data[i + 1].point.y});
            }
        }
        cairo_path_destroy(copy);
        return elements;
    }

    // y of a value's fraction on a horizontal curve.
    double YAt(double fraction) const { return (1.0 - fraction) * path.y2 + fraction * path.y1; }

    cairo_surface_t* surface;
    cairo_t* context;
    CorvaneCairoArrayPath path;
};

TEST_F(ArrayPathTest, NoValuesAddNothingAndOneValueOnlyMoves) {
    const double values[] = {0.5};
    path.DrawArrayPath(context, values, 0, 10);
    EXPECT_TRUE(Elements().empty());
    path.DrawArrayPath(context, values, 1, 10);
    const auto elements = Elements();
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0].type, CAIRO_PATH_MOVE_TO);
    EXPECT_NEAR(elements[0].x, 50.0, kTolerance);
    EXPECT_NEAR(elements[0].y, YAt(0.5), kTolerance);
}

TEST_F(ArrayPathTest, SkipsValuesAtEvenStepsAndEndsOnTheFarEdge) {
    std::vector<double> values(500);
    for (int32_t i = 0; i < 500; ++i) {
        values[i] = 0.5 + 0.4 * std::sin(i * 0.1);
    }
    path.DrawArrayPath(context, values.data(), 500, 100);
    const auto elements = Elements();
    ASSERT_EQ(elements.size(), 101u);
    EXPECT_EQ(elements[0].type, CAIRO_PATH_MOVE_TO);
    const double step = 300.0 / (499.0 / 5.0);
    for (int32_t k = 0; k < 100; ++k) {
        if (k > 0) {
            EXPECT_EQ(elements[k].type, CAIRO_PATH_LINE_TO);
        }
        EXPECT_NEAR(elements[k].x, 50.0 + k * step, kTolerance) << k;
        EXPECT_NEAR(elements[k].y, YAt(values[5 * k]), kTolerance) << k;
    }
    EXPECT_EQ(elements[100].type, CAIRO_PATH_LINE_TO);
    EXPECT_NEAR(elements[100].x, 350.0, kTolerance);
    EXPECT_NEAR(elements[100].y, YAt(values[499]), kTolerance);
}

TEST_F(ArrayPathTest, EachCallStartsANewSubPath) {
    const float values[] = {0.0f, 1.0f};
    path.DrawArrayPath(context, values, 2, 10);
    path.DrawArrayPath(context, values, 2, 10);
    const auto elements = Elements();
    ASSERT_EQ(elements.size(), 4u);
    EXPECT_EQ(elements[2].type, CAIRO_PATH_MOVE_TO);
    EXPECT_NEAR(elements[2].x, 50.0, kTolerance);
    EXPECT_NEAR(elements[3].y, 40.0, kTolerance);
}

TEST_F(ArrayPathTest, ValueRanges) {
    struct Case {
        const char* name;
        bool autoRange;
        bool rangeFromZero;
        bool symmetricRange;
        double low;
        double high;
        std::vector<double> values;
        std::vector<double> fractions;
    };
    const Case cases[] = {
        {"auto, equal values", true, false, false, 0, 1, {3, 3, 3}, {0, 0, 0}},
        {"auto from zero", true, true, false, 0, 1, {0, 30, 10, 40, 20}, {0, 0.75, 0.25, 1, 0.5}},
        {"auto from zero, all above", true, true, false, 0, 1, {20, 40}, {0.5, 1}},
        {"auto from the smallest", true, false, false, 0, 1, {-20, -30, -10}, {0.5, 0, 1}},
        {"auto symmetric", true, false, true, 0, 1, {-1, -2, 1, 0}, {0.25, 0, 0.75, 0.5}},
        {"auto symmetric, all zero", true, false, true, 0, 1, {0, 0}, {0, 0}},
        {"fixed, flipped", false, false, false, 1, 0, {1, 0, 0.5, 2, -1}, {0, 1, 0.5, -1, 2}},
        {"fixed", false, false, false, -60, 0, {-60, 0, -15}, {0, 1, 0.75}},
        // An empty fixed range puts every point on the fraction-0 edge rather than at infinity.
        {"fixed, empty", false, false, false, -23, -23, {-23, 0, -40}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        cairo_new_path(context);
        path.autoRange = c.autoRange;
        path.rangeFromZero = c.rangeFromZero;
        path.symmetricRange = c.symmetricRange;
        path.rangeLow = c.low;
        path.rangeHigh = c.high;
        path.DrawArrayPath(context, c.values.data(), static_cast<int32_t>(c.values.size()), 100);
        const auto elements = Elements();
        const bool flat =
            std::all_of(c.fractions.begin(), c.fractions.end(), [](double f) { return f == 0.0; });
        if (!flat) {
            ASSERT_EQ(elements.size(), c.values.size()) << c.name;
        }
        for (std::size_t i = 0; i < elements.size(); ++i) {
            EXPECT_NEAR(elements[i].y, YAt(c.fractions[i]), kTolerance) << c.name << ", value " << i;
        }
        EXPECT_NEAR(elements.back().x, 350.0, kTolerance) << c.name;
    }
}

TEST_F(ArrayPathTest, AutoRangeIncludesTheLastValueWhenItIsSkipped) {
    // 7 values at 3 points: indices 0, 2, 4 (stride 7/3) and the skipped last value 6 on the far edge.
    const int32_t values[] = {0, 100, 10, 100, 20, 100, 40};
    path.autoRange = true;
    path.DrawArrayPath(context, values, 7, 3);
    const auto elements = Elements();
    ASSERT_EQ(elements.size(), 4u);
    EXPECT_NEAR(elements[0].y, YAt(0.0), kTolerance);
    EXPECT_NEAR(elements[1].y, YAt(0.25), kTolerance);
    EXPECT_NEAR(elements[2].y, YAt(0.5), kTolerance);
    EXPECT_NEAR(elements[3].x, 350.0, kTolerance);
    EXPECT_NEAR(elements[3].y, YAt(1.0), kTolerance);
}

TEST_F(ArrayPathTest, VerticalCurvesRunDownAndMapValuesToX) {
    const double values[] = {0.0, 1.0, 0.25};
    path.vertical = true;
    path.DrawArrayPath(context, values, 3, 10);
    const auto elements = Elements();
    ASSERT_EQ(elements.size(), 3u);
    const double expected[][2] = {{50.0, 40.0}, {350.0, 140.0}, {125.0, 240.0}};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(elements[i].x, expected[i][0], kTolerance) << i;
        EXPECT_NEAR(elements[i].y, expected[i][1], kTolerance) << i;
    }
}

TEST_F(ArrayPathTest, OnePointStillEndsOnTheFarEdge) {
    const double values[] = {0.0, 0.2, 0.4, 0.6, 0.8, 1.0};
    for (int32_t maxPoints : {1, 0, -4}) {
        cairo_new_path(context);
        path.DrawArrayPath(context, values, 6, maxPoints);
        const auto elements = Elements();
        ASSERT_EQ(elements.size(), 2u) << maxPoints;
        EXPECT_NEAR(elements[0].x, 50.0, kTolerance);
        EXPECT_NEAR(elements[0].y, YAt(0.0), kTolerance);
        EXPECT_NEAR(elements[1].x, 350.0, kTolerance);
        EXPECT_NEAR(elements[1].y, YAt(1.0), kTolerance);
    }
}

TEST_F(ArrayPathTest, UnplaceableValuesStayOutOfView) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A value that lands at y = 2^24 + 100, which cairo's fixed point would wrap to 100, inside the
    // rectangle.
    const double wraps = (16777216.0 + 100.0 - 240.0) / -200.0;
    const double values[] = {0.5, nan, wraps, inf, -inf, 0.25};
    for (bool autoRange : {false, true}) {
        cairo_new_path(context);
        path.autoRange = autoRange;
        path.DrawArrayPath(context, values, 6, 10);
        const auto elements = Elements();
        EXPECT_EQ(cairo_status(context), CAIRO_STATUS_SUCCESS);
        if (!autoRange) {
            ASSERT_EQ(elements.size(), 6u);
            EXPECT_NEAR(elements[0].y, YAt(0.5), kTolerance);
            EXPECT_NEAR(elements[1].y, path.y2, kTolerance) << "NaN sits on the fraction-0 edge";
            EXPECT_GT(elements[2].y, 1000.0);
            EXPECT_LT(elements[3].y, -1000.0);
            EXPECT_GT(elements[4].y, 1000.0);
            EXPECT_NEAR(elements[5].y, YAt(0.25), kTolerance);
        }
        for (const PathElement& e : elements) {
            EXPECT_TRUE(std::isfinite(e.x) && std::isfinite(e.y));
        }
    }
}

TEST_F(ArrayPathTest, ClosePathToBaseFollowsTheBaseEdge) {
    const double values[] = {0.5, 1.0};
    path.DrawArrayPath(context, values, 2, 10);
    path.ClosePathToBase(context);
    auto elements = Elements();
    ASSERT_GE(elements.size(), 5u);
    EXPECT_EQ(elements[2].type, CAIRO_PATH_LINE_TO);
    EXPECT_NEAR(elements[2].x, 350.0, kTolerance);
    EXPECT_NEAR(elements[2].y, 240.0, kTolerance);
    EXPECT_EQ(elements[3].type, CAIRO_PATH_LINE_TO);
    EXPECT_NEAR(elements[3].x, 50.0, kTolerance);
    EXPECT_NEAR(elements[3].y, 240.0, kTolerance);
    EXPECT_EQ(elements[4].type, CAIRO_PATH_CLOSE_PATH);

    cairo_new_path(context);
    path.vertical = true;
    path.DrawArrayPath(context, values, 2, 10);
    path.ClosePathToBase(context);
    elements = Elements();
    ASSERT_GE(elements.size(), 5u);
    EXPECT_NEAR(elements[2].x, 50.0, kTolerance);
    EXPECT_NEAR(elements[2].y, 240.0, kTolerance);
    EXPECT_NEAR(elements[3].x, 50.0, kTolerance);
    EXPECT_NEAR(elements[3].y, 40.0, kTolerance);
    EXPECT_EQ(elements[4].type, CAIRO_PATH_CLOSE_PATH);
}

TEST_F(ArrayPathTest, ClosedAreaFillsUnderTheCurve) {
    const double values[] = {0.5, 0.5};
    cairo_set_source_rgb(context, 0, 0, 0);
    cairo_paint(context);
    path.DrawArrayPath(context, values, 2, 10);
    path.ClosePathToBase(context);
    cairo_set_source_rgb(context, 1, 1, 1);
    cairo_fill(context);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    auto pixel = [&](int x, int y) {
        return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF;
    };
    EXPECT_EQ(pixel(200, 200), 0xFFFFFFu) << "below the curve";
    EXPECT_EQ(pixel(200, 100), 0u) << "above the curve";
    EXPECT_EQ(pixel(20, 200), 0u) << "left of the rectangle";
}

TEST_F(ArrayPathTest, CoverageTracesThePointsOfThePath) {
    // A line of width 2 through the points DrawArrayPath draws covers the rows around each of them; the
    // area under it reaches down to the base.
    const float values[] = {0.5f, 0.8f, 0.2f, 0.6f};
    CurveCoverage coverage;
    const IRECT area{50, 40, 350, 240};
    path.DrawArrayCoverage(coverage, area, {2.0, 1.0, 0.5, 240.0}, values, 4);
    // Points at x 50, 150, 250 and 350; y 140, 80, 200 and 120 (159.6 at x 300).
    EXPECT_EQ(coverage.At(150, 80), 255) << "on the line";
    EXPECT_EQ(coverage.At(150, 76), 0) << "above it";
    EXPECT_NEAR(coverage.At(150, 160), 128, 1) << "the area under it";
    EXPECT_NEAR(coverage.At(250, 239), 128, 1) << "down to the base";
    EXPECT_EQ(coverage.At(300, 159), 255) << "between points, on the line";
}

TEST_F(ArrayPathTest, FlaggedColumnsArePaintedAtFullHeight) {
    // Seven flags over a 6-pixel-wide rectangle, a point at each column's edge: a column between two flagged
    // points (1 here, 0 for the second curve) is covered at full height, one between two others not at all,
    // and one between a flagged point and another half, by the slope between them.
    cairo_set_source_rgb(context, 0, 0, 0);
    cairo_paint(context);
    const std::vector<int32_t> flags = {0, 1, 1, 0, 0, 1, 0};
    const IRECT area{100, 50, 106, 90};
    path.x1 = 100.0;
    path.x2 = 106.0;
    auto red = [&](int x, int y) {
        cairo_surface_flush(surface);
        const unsigned char* row =
            cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        return static_cast<int32_t>((reinterpret_cast<const uint32_t*>(row)[x] >> 16) & 0xFF);
    };
    cairo_set_source_rgb(context, 1, 0, 0);
    path.PaintFlaggedColumns(context, area, flags, 1);
    EXPECT_EQ(red(101, 50), 255) << "between flagged points";
    EXPECT_EQ(red(101, 89), 255);
    EXPECT_NEAR(red(100, 70), 128, 8) << "a rising slope";
    EXPECT_NEAR(red(102, 70), 128, 8) << "a falling slope";
    EXPECT_EQ(red(99, 70), 0) << "left of the area";
    EXPECT_EQ(red(103, 70), 0) << "between points not flagged";
    cairo_set_source_rgb(context, 0, 0, 0);
    cairo_paint(context);
    cairo_set_source_rgb(context, 1, 0, 0);
    path.PaintFlaggedColumns(context, area, flags, 0);
    EXPECT_EQ(red(103, 60), 255) << "between points flagged 0";
    EXPECT_EQ(red(101, 60), 0);
    EXPECT_NEAR(red(100, 70), 128, 8) << "a slope";
}

} // namespace

TEST_F(ArrayPathTest, BandUnderCurveCoversWhatTheAreaClippedToTheBandCovers) {
    // Marks at full height or none, as the true-peak bands have them, over the 300-pixel rectangle with its
    // fraction-0 edge on top: a point to a pixel, several to a pixel and one to ten pixels. The band of the
    // top 6 rows painted as column boxes against cairo's fill of the area under the marks clipped to the
    // band: the same pixels, within cairo's rounding of edge coverage.
    path.y1 = 240.0;
    path.y2 = 40.0;
    path.rangeLow = 0.0;
    path.rangeHigh = 1.0;
    const IRECT band{50, 40, 350, 46};
    auto red = [&](int32_t x, int32_t y) {
        const unsigned char* row =
            cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        return static_cast<int32_t>((reinterpret_cast<const uint32_t*>(row)[x] >> 16) & 0xFF);
    };
    for (const int32_t count : {301, 1500, 31}) {
        SCOPED_TRACE(count);
        std::vector<float> marks(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            marks[static_cast<size_t>(i)] = (i * 300 / count) % 50 < 12 || i * 7 % count == 3 ? 1.0f : 0.0f;
        std::vector<int32_t> theirs;
        std::vector<int32_t> ours;
        for (const bool boxes : {false, true}) {
            cairo_reset_clip(context);
            cairo_set_source_rgb(context, 0, 0, 0);
            cairo_paint(context);
            cairo_set_source_rgb(context, 1, 0, 0);
            if (boxes) {
                path.PaintBandUnderCurve(context, band, marks.data(), count);
            } else {
                cairo_rectangle(context, band.L, band.T, band.R - band.L, band.B - band.T);
                cairo_clip(context);
                path.DrawArrayPath(context, marks.data(), count, count);
                path.ClosePathToBase(context);
                cairo_fill(context);
            }
            cairo_surface_flush(surface);
            std::vector<int32_t>& picture = boxes ? ours : theirs;
            for (int32_t y = band.T - 2; y < band.B + 2; ++y) {
                for (int32_t x = band.L - 2; x < band.R + 2; ++x)
                    picture.push_back(red(x, y));
            }
        }
        int32_t inked = 0;
        int32_t largest = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            inked += theirs[i] > 0 ? 1 : 0;
            largest = std::max(largest, std::abs(ours[i] - theirs[i]));
        }
        EXPECT_GT(inked, 300);
        EXPECT_LE(largest, 2);
    }
}

TEST_F(ArrayPathTest, ABandPaintsWhatItsRowsPaintOneByOne) {
    // A curve that reaches into the band's rows to every depth, each stretch ending beyond some rows' middles
    // and short of others': painted as one band or as bands of one row each, the same pixels. (A stretch that
    // reaches no row's middle is left out once for all rows; only those may be.) The band lies along the
    // fraction-0 edge, on top or at the bottom.
    path.rangeLow = 0.0;
    path.rangeHigh = 1.0;
    constexpr int32_t kCount = 301;
    std::vector<float> values(kCount);
    for (int32_t i = 0; i < kCount; ++i)
        values[static_cast<size_t>(i)] = 0.0025f * static_cast<float>((i * 7) % 13);
    struct Case {
        double y1;
        double y2;
        IRECT band;
    };
    for (const Case c : {Case{240.0, 40.0, {50, 40, 350, 46}}, Case{40.0, 240.0, {50, 234, 350, 240}}}) {
        SCOPED_TRACE(c.band.T);
        path.y1 = c.y1;
        path.y2 = c.y2;
        const IRECT& band = c.band;
        auto paint = [&](bool rowByRow) {
            cairo_set_source_rgb(context, 0, 0, 0);
            cairo_paint(context);
            cairo_set_source_rgb(context, 1, 0, 0);
            if (rowByRow) {
                for (int32_t row = band.T; row < band.B; ++row)
                    path.PaintBandUnderCurve(context, {band.L, row, band.R, row + 1}, values.data(), kCount);
            } else {
                path.PaintBandUnderCurve(context, band, values.data(), kCount);
            }
            cairo_surface_flush(surface);
            // The red of every pixel of the band and a row around it.
            std::vector<int32_t> reds;
            for (int32_t y = band.T - 1; y <= band.B; ++y) {
                const unsigned char* row =
                    cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
                for (int32_t x = band.L - 1; x <= band.R; ++x)
                    reds.push_back(
                        static_cast<int32_t>((reinterpret_cast<const uint32_t*>(row)[x] >> 16) & 0xFF));
            }
            return reds;
        };
        const std::vector<int32_t> rows = paint(true);
        const std::vector<int32_t> whole = paint(false);
        EXPECT_GT(std::count_if(rows.begin(), rows.end(), [](int32_t red) { return red > 0; }), 300);
        EXPECT_EQ(whole, rows);
    }
}

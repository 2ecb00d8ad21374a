#include "meter/display/CurveCoverage.h"

#include "meter/display/corvane_cairo_gui.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct Point {
    double x;
    double y;
};

constexpr IRECT kArea{30, 20, 130, 100};

void Trace(CurveCoverage& coverage, const std::vector<Point>& points, const CurveCoverage::Style& style,
           const IRECT& area = kArea) {
    coverage.Begin(area, style);
    for (const Point& p : points)
        coverage.AddPoint(p.x, p.y);
    coverage.End();
}

// What cairo draws for the same curve into an 8-bit surface over the area: the area under the polyline closed
// along the base, filled at its opacity, then the polyline stroked (round joins, butt ends) at its own.
std::vector<int32_t> Reference(const std::vector<Point>& points, const CurveCoverage::Style& style,
                               const IRECT& area = kArea) {
    const int32_t width = area.R - area.L;
    const int32_t height = area.B - area.T;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    cairo_t* context = cairo_create(surface);
    cairo_translate(context, -area.L, -area.T);
    auto polyline = [&] {
        cairo_new_path(context);
        for (const Point& p : points)
            cairo_line_to(context, p.x, p.y);
    };
    if (style.areaOpacity > 0.0 && points.size() > 1) {
        polyline();
        cairo_line_to(context, points.back().x, style.base);
        cairo_line_to(context, points.front().x, style.base);
        cairo_close_path(context);
        cairo_set_source_rgba(context, 0, 0, 0, style.areaOpacity);
        cairo_fill(context);
    }
    if (style.lineWidth > 0.0) {
        polyline();
        cairo_set_line_width(context, style.lineWidth);
        cairo_set_line_join(context, CAIRO_LINE_JOIN_ROUND);
        cairo_set_source_rgba(context, 0, 0, 0, style.lineOpacity);
        cairo_stroke(context);
    }
    cairo_surface_flush(surface);
    std::vector<int32_t> values(static_cast<size_t>(width * height));
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int32_t stride = cairo_image_surface_get_stride(surface);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            values[static_cast<size_t>(y * width + x)] = data[y * stride + x];
    cairo_destroy(context);
    cairo_surface_destroy(surface);
    return values;
}

std::vector<int32_t> MaskValues(const CurveCoverage& coverage, const IRECT& area = kArea) {
    std::vector<int32_t> values;
    for (int32_t y = area.T; y < area.B; ++y)
        for (int32_t x = area.L; x < area.R; ++x)
            values.push_back(coverage.At(x, y));
    return values;
}

struct Comparison {
    int32_t inked = 0;     // pixels either picture covers
    int32_t differing = 0; // pixels outside the other picture's range around them by more than 16 of 255
    double inkRatio = 0.0; // total coverage, ours over cairo's
};

// Per pixel, how far each picture lies outside the range of the other's pixels around it (one pixel each
// way), so that an edge moved by less than a pixel does not count.
Comparison Compare(const std::vector<int32_t>& ours, const std::vector<int32_t>& cairo, int32_t width) {
    const auto height = static_cast<int32_t>(ours.size()) / width;
    auto distance = [&](const std::vector<int32_t>& a, const std::vector<int32_t>& b, int32_t x, int32_t y) {
        int32_t low = 255;
        int32_t high = 0;
        for (int32_t ny = std::max(y - 1, 0); ny <= std::min(y + 1, height - 1); ++ny) {
            for (int32_t nx = std::max(x - 1, 0); nx <= std::min(x + 1, width - 1); ++nx) {
                low = std::min(low, b[static_cast<size_t>(ny * width + nx)]);
                high = std::max(high, b[static_cast<size_t>(ny * width + nx)]);
            }
        }
        const int32_t v = a[static_cast<size_t>(y * width + x)];
        return std::max({0, low - v, v - high});
    };
    Comparison result;
    double ourInk = 0;
    double cairoInk = 0;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const auto i = static_cast<size_t>(y * width + x);
            ourInk += ours[i];
            cairoInk += cairo[i];
            result.inked += ours[i] > 0 || cairo[i] > 0 ? 1 : 0;
            result.differing +=
                std::max(distance(ours, cairo, x, y), distance(cairo, ours, x, y)) > 16 ? 1 : 0;
        }
    }
    result.inkRatio = cairoInk > 0 ? ourInk / cairoInk : (ourInk > 0 ? 2.0 : 1.0);
    return result;
}

std::vector<Point> Wave(double x0, double x1, int32_t count, double centre, double amplitude, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> jitter(-1.0, 1.0);
    std::vector<Point> points;
    for (int32_t i = 0; i < count; ++i) {
        const double x = count > 1 ? x0 + (x1 - x0) * i / (count - 1) : x0;
        points.push_back({x, centre + amplitude * (0.6 * std::sin(i * 0.3) + 0.4 * jitter(random))});
    }
    return points;
}

TEST(CurveCoverage, CoversWhatCairoFillsAndStrokes) {
    const double base = kArea.B;
    std::vector<Point> steps;
    for (int32_t i = 0; i <= 50; ++i)
        steps.push_back({31.0 + 2 * i, i % 10 < 5 ? 35.0 : 85.5});
    std::vector<Point> spikes;
    for (int32_t i = 0; i <= 100; ++i)
        spikes.push_back({30.0 + i, i % 17 == 3 || i % 29 == 0 ? 20.0 : 100.0});
    const struct {
        const char* name;
        std::vector<Point> points;
        CurveCoverage::Style style;
    } cases[] = {
        {"a level line between rows", {{35.5, 60.3}, {120.25, 60.3}}, {3.0, 1.0, 0.0, base}},
        {"a line with a point to each pixel", Wave(30, 130, 101, 60, 25, 1), {3.0, 1.0, 0.0, base}},
        {"a thinner line", Wave(30, 130, 101, 60, 25, 2), {2.0, 1.0, 0.0, base}},
        {"a line of 1.5 with a point to every two pixels",
         Wave(40.3, 120.8, 41, 50, 15, 3),
         {1.5, 1.0, 0.0, base}},
        {"twenty points to a pixel", Wave(80.2, 95.7, 310, 60, 20, 4), {3.0, 1.0, 0.0, base}},
        {"steps up and down", steps, {2.0, 1.0, 0.0, base}},
        {"the area under a line", Wave(30, 130, 101, 50, 20, 5), {3.0, 1.0, 100.0 / 255.0, base}},
        {"the area under crowded points", Wave(60.4, 75.1, 300, 50, 20, 6), {3.0, 1.0, 100.0 / 255.0, base}},
        {"a translucent line over its area", Wave(45, 110, 66, 70, 10, 7), {3.0, 0.6, 0.4, base}},
        {"an area down to a base within a row",
         Wave(30, 130, 101, 74, 12, 9),
         {3.0, 1.0, 100.0 / 255.0, base - 10.5}},
        {"flagged columns at full height", spikes, {0.0, 0.0, 1.0, base}},
        {"a curve beyond the top and the bottom",
         Wave(30, 130, 101, 60, 90, 8),
         {3.0, 1.0, 100.0 / 255.0, base}},
    };
    const int32_t width = kArea.R - kArea.L;
    for (const auto& c : cases) {
        CurveCoverage coverage;
        Trace(coverage, c.points, c.style);
        const Comparison result = Compare(MaskValues(coverage), Reference(c.points, c.style), width);
        EXPECT_GT(result.inked, 30) << c.name;
        EXPECT_LE(result.differing, result.inked / 100)
            << c.name << ": " << result.differing << " of " << result.inked;
        EXPECT_NEAR(result.inkRatio, 1.0, 0.03) << c.name;
    }
}

TEST(CurveCoverage, LevelLineAndItsAreaCoverTheirRowsExactly) {
    // Width 3 about y 60.3: rows 58 to 61 covered 0.2, 1, 1, 0.8, exactly. The ends are cut square at x 35.5
    // and 120.25, which cover half and a quarter of their columns, to within the stretch of a column that one
    // sample position stands for (a quarter of it each way).
    CurveCoverage coverage;
    Trace(coverage, {{35.5, 60.3}, {120.25, 60.3}}, {3.0, 1.0, 0.0, kArea.B});
    const struct {
        int32_t x;
        int32_t y;
        int32_t value;
        int32_t tolerance;
    } pixels[] = {{80, 57, 0, 0},   {80, 58, 51, 1},   {80, 59, 255, 0}, {80, 60, 255, 0},
                  {80, 61, 204, 1}, {80, 62, 0, 0},    {34, 60, 0, 0},   {35, 60, 128, 64},
                  {36, 60, 255, 0}, {120, 60, 64, 64}, {121, 60, 0, 0},  {35, 61, 102, 52}};
    for (const auto& p : pixels)
        EXPECT_NEAR(coverage.At(p.x, p.y), p.value, p.tolerance) << p.x << ", " << p.y;
    // The area under it down to a base at y 80.5: row 60 covered 0.7, the rows to 79 wholly, row 80 half.
    Trace(coverage, {{35.5, 60.3}, {120.25, 60.3}}, {0.0, 0.0, 1.0, 80.5});
    const struct {
        int32_t y;
        int32_t value;
    } column[] = {{59, 0}, {60, 179}, {61, 255}, {79, 255}, {80, 128}, {81, 0}};
    for (const auto& p : column)
        EXPECT_NEAR(coverage.At(80, p.y), p.value, 1) << p.y;
}

TEST(CurveCoverage, EachCurveReplacesTheLastOne) {
    // Curves traced one after the other into one mask leave exactly what each traced alone would: nothing of
    // an earlier, longer, higher or wider curve remains, and the rows kept from one curve to the next hold
    // the same values.
    const int32_t width = kArea.R - kArea.L;
    CurveCoverage reused;
    for (uint32_t round = 0; round < 12; ++round) {
        const double x0 = 30 + (round * 7) % 40;
        const double x1 = 130 - (round * 11) % 50;
        const CurveCoverage::Style style{round % 3 == 0 ? 0.0 : 2.0 + round % 2, 1.0,
                                         round % 4 == 1 ? 0.0 : 100.0 / 255.0, kArea.B - (round % 2) * 10.5};
        const auto points = Wave(x0, x1, 40 + 20 * static_cast<int32_t>(round), 40 + 4.0 * round, 15, round);
        Trace(reused, points, style);
        CurveCoverage fresh;
        Trace(fresh, points, style);
        EXPECT_EQ(MaskValues(reused), MaskValues(fresh)) << round;
        // The same curve again leaves the mask as it is.
        Trace(reused, points, style);
        EXPECT_EQ(MaskValues(reused), MaskValues(fresh)) << round;
        // A curve that changes only at its end rewrites only the columns there, and leaves what it would
        // alone.
        auto moved = points;
        for (size_t i = moved.size() - 3; i < moved.size(); ++i)
            moved[i].y += 7.5;
        // So does one that gains or loses points at its end.
        auto longer = moved;
        longer.push_back({longer.back().x + 0.7, longer.back().y - 9.0});
        auto shorter = longer;
        shorter.resize(shorter.size() - 4);
        for (const auto& changed : {moved, longer, shorter, moved}) {
            Trace(reused, changed, style);
            CurveCoverage freshChanged;
            Trace(freshChanged, changed, style);
            EXPECT_EQ(MaskValues(reused), MaskValues(freshChanged)) << round;
        }
    }
    // A curve of no points covers nothing.
    Trace(reused, {}, {3.0, 1.0, 0.5, kArea.B});
    EXPECT_EQ(MaskValues(reused), std::vector<int32_t>(static_cast<size_t>(width * (kArea.B - kArea.T)), 0));
}

TEST(CurveCoverage, PaintsTheSourceThroughTheMaskUnderClipAndTranslation) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 100, 80);
    cairo_t* context = cairo_create(surface);
    cairo_set_source_rgb(context, 0, 0, 0);
    cairo_paint(context);
    // The editor's coordinates moved so that the area starts at the surface's origin, and clipped to its
    // upper half.
    cairo_translate(context, -kArea.L, -kArea.T);
    cairo_rectangle(context, kArea.L, kArea.T, 100, 40);
    cairo_clip(context);
    CurveCoverage coverage;
    Trace(coverage, {{kArea.L + 10.0, kArea.T + 20.5}, {kArea.L + 90.0, kArea.T + 60.5}},
          {0.0, 0.0, 1.0, kArea.B});
    cairo_set_source_rgb(context, 1, 0, 0);
    coverage.Paint(context);
    cairo_destroy(context);
    cairo_surface_flush(surface);
    auto red = [&](int32_t x, int32_t y) {
        const auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        return static_cast<int32_t>((reinterpret_cast<const uint32_t*>(row)[x] >> 16) & 0xFF);
    };
    EXPECT_EQ(red(15, 35), 255) << "under the curve, inside the clip";
    EXPECT_EQ(red(15, 10), 0) << "above the curve";
    EXPECT_EQ(red(15, 60), 0) << "under the curve, outside the clip";
    EXPECT_EQ(red(5, 35), 0) << "left of the curve";
    cairo_surface_destroy(surface);
}

TEST(CurveCoverage, SplitPaintsAsClipsToBothSidesWould) {
    // An area covering the whole mask painted red above y 60.25 and blue below it, beside cairo's paint of
    // the same two colours clipped to the two sides: the same pixels, the crossed row included.
    CurveCoverage coverage;
    Trace(coverage, {{kArea.L, kArea.T + 0.0}, {kArea.R, kArea.T + 0.0}}, {0.0, 0.0, 1.0, kArea.B});
    const double split = 60.25;
    const IARGB red{255, 200, 30, 30};
    const IARGB blue{128, 30, 30, 200};
    auto paint = [&](bool clips) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 200, 150);
        cairo_t* context = cairo_create(surface);
        cairo_set_source_rgb(context, 0.1, 0.1, 0.1);
        cairo_paint(context);
        if (clips) {
            for (const auto& [top, bottom, colour] :
                 {std::tuple{static_cast<double>(kArea.T), split, red},
                  std::tuple{split, static_cast<double>(kArea.B), blue}}) {
                cairo_reset_clip(context);
                cairo_rectangle(context, kArea.L, top, kArea.R - kArea.L, bottom - top);
                cairo_clip(context);
                SetSourceColour(context, colour);
                cairo_paint(context);
            }
        } else {
            coverage.PaintSplit(context, split, red, red.A / 255.0, blue, blue.A / 255.0);
        }
        cairo_destroy(context);
        cairo_surface_flush(surface);
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < 150; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                                                y * cairo_image_surface_get_stride(surface));
            pixels.insert(pixels.end(), row, row + 200);
        }
        cairo_surface_destroy(surface);
        return pixels;
    };
    const std::vector<uint32_t> ours = paint(false);
    const std::vector<uint32_t> theirs = paint(true);
    for (size_t i = 0; i < ours.size(); ++i) {
        for (const int32_t shift : {16, 8, 0}) {
            ASSERT_NEAR(static_cast<int32_t>((ours[i] >> shift) & 0xFF),
                        static_cast<int32_t>((theirs[i] >> shift) & 0xFF), 2)
                << "x " << i % 200 << ", y " << i / 200;
        }
    }
}

// The masks of many random curves, traced one after another into one coverage as the displays do (new curves,
// curves that gain and lose points at their end, shifted and redrawn ones), folded into one checksum per kind
// of curve. The values were taken from masks that the pixel tests above accept, so that faster ways of
// writing them must keep every byte. Only arithmetic on the generator's integers makes the curves, so the
// checksums do not depend on the maths library.
uint64_t MaskChecksum(uint32_t seed, int32_t kind) {
    std::mt19937 random(seed);
    auto uniform = [&](double low, double high) { return low + (high - low) * (random() / 4294967296.0); };
    constexpr IRECT kAreas[] = {{440, 85, 915, 455}, {440, 490, 915, 520}, {30, 20, 130, 100}, {0, 0, 17, 9}};
    uint64_t hash = 14695981039346656037ull;
    for (int32_t round = 0; round < 40; ++round) {
        const IRECT area = kAreas[random() % 4];
        const double width = area.R - area.L;
        const double height = area.B - area.T;
        constexpr double kWidths[] = {1.0, 1.5, 2.0, 3.0};
        CurveCoverage::Style style{random() % 5 == 0 ? uniform(0.3, 6.0) : kWidths[random() % 4],
                                   random() % 4 == 0 ? uniform(0.1, 1.0) : 1.0, 0.0,
                                   static_cast<double>(area.B)};
        if (kind == 1) {
            style.areaOpacity = random() % 2 == 0 ? 100.0 / 255.0 : uniform(0.05, 1.0);
            style.base = random() % 2 == 0 ? area.B : area.T + uniform(0.0, height + 2.0);
        }
        // Points per pixel: a point to each (the displays' full width), crowded, or sparse.
        const double density = kind == 2 ? (random() % 2 == 0 ? uniform(3.0, 20.0) : uniform(0.1, 0.6)) : 1.0;
        const double x0 = area.L + uniform(-3.0, width / 3);
        const double x1 = area.L + uniform(width / 2, width + 3.0);
        const auto count = std::max(static_cast<int32_t>((x1 - x0) * density), 2);
        // Beyond the mask: curves that leave it at the top or bottom, or lie wholly outside it.
        const double spread = kind == 3 ? 1.5 * height : uniform(0.0, height / 2);
        const double middle =
            kind == 3 ? area.T + uniform(-height, 2 * height) : area.T + uniform(0.0, height);
        std::vector<Point> points;
        for (int32_t i = 0; i < count; ++i)
            points.push_back({x0 + (x1 - x0) * i / (count - 1), middle + uniform(-spread, spread)});
        CurveCoverage coverage;
        for (int32_t step = 0; step < 4; ++step) {
            Trace(coverage, points, style, area);
            for (const int32_t value : MaskValues(coverage, area))
                hash = (hash ^ static_cast<uint64_t>(value)) * 1099511628211ull;
            switch (random() % 3) {
            case 0: { // live: the last points replaced and more added
                points.resize(points.size() - std::min<size_t>(points.size(), random() % 3));
                double x = points.empty() ? x0 : points.back().x;
                for (uint32_t i = random() % 5; i > 0; --i)
                    points.push_back({x += uniform(0.0, 1.5), middle + uniform(-spread, spread)});
                break;
            }
            case 1: { // dragged sideways
                const double shift = uniform(-5.0, 5.0);
                for (Point& p : points)
                    p.x += shift;
                break;
            }
            default: // new values at the same positions
                for (Point& p : points)
                    p.y = middle + uniform(-spread, spread);
            }
        }
    }
    return hash;
}

TEST(CurveCoverage, MasksKeepTheirRecordedChecksums) {
    const struct {
        const char* name;
        int32_t kind;
        uint64_t checksum;
    } cases[] = {
        {"lines", 0, 1141238767182883641ull},
        {"lines over their areas", 1, 3116209304426487370ull},
        {"crowded and sparse points", 2, 8878308710841313169ull},
        {"curves beyond the mask", 3, 17654763308459616960ull},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskChecksum(17 + c.kind, c.kind), c.checksum) << c.name;
}

} // namespace

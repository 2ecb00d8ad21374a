#include "meter/display/ColumnBoxes.h"

#include "meter/display/MaskBlend.h"

#include "tests/meter/display/DirectPaintSupport.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kWidth = 80;
constexpr int32_t kHeight = 40;
constexpr IRECT kArea{10, 5, 70, 35};

// A background of stripes of one colour down each column, changing every few rows, and random pixels in
// some rows.
cairo_surface_t* Background() {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    std::mt19937 random(5);
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint32_t pixel = y % 9 == 4 ? random() : 0xFF000000u | (0x141414u * (1 + y / 6));
            PixelAt(surface, x, y) = pixel;
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

// Boxes with edges within pixels, two sharing a column, overlapping and touching ones, and ones reaching
// past the area, in order and out of order (as a slope's box may lie left of the box before it), painted
// translucent: the pixels of cairo's fill of the same rectangles clipped to the area, blended straight into
// the image or, on a target the blend does not serve, filled by cairo.
TEST(ColumnBoxes, PaintAsCairoFillsTheBoxesWithinTheArea) {
    const std::vector<std::pair<double, double>> inOrder{{4.0, 12.5},  {14.25, 14.75}, {15.5, 20.2},
                                                         {20.6, 22.0}, {21.0, 30.3},   {30.3, 33.0},
                                                         {40.1, 41.9}, {50.0, 51.0},   {66.4, 90.0}};
    const std::vector<std::pair<double, double>> outOfOrder{{40.1, 41.9}, {14.25, 14.75}, {66.4, 90.0},
                                                            {4.0, 12.5},  {30.3, 33.0},   {15.5, 20.2},
                                                            {50.0, 51.0}, {20.6, 22.0},   {21.0, 30.3}};
    for (const auto* boxes : {&inOrder, &outOfOrder}) {
        SCOPED_TRACE(boxes == &inOrder ? "in order" : "out of order");
        auto paint = [&](cairo_t* context) {
            ColumnBoxes columns;
            columns.Begin(kArea);
            for (const auto& [left, right] : *boxes)
                columns.Add(left, right);
            cairo_set_source_rgba(context, 1.0, 0.9, 0.2, 30.0 / 255.0);
            MaskBlend blend(context);
            columns.Paint(context, blend);
        };
        cairo_surface_t* direct = Background();
        cairo_t* context = cairo_create(direct);
        paint(context);
        cairo_destroy(context);

        cairo_surface_t* throughCairo = Background();
        PaintThroughCairo(throughCairo, paint);

        cairo_surface_t* reference = Background();
        context = cairo_create(reference);
        cairo_rectangle(context, kArea.L, kArea.T, kArea.R - kArea.L, kArea.B - kArea.T);
        cairo_clip(context);
        for (const auto& [left, right] : *boxes)
            cairo_rectangle(context, left, kArea.T, right - left, kArea.B - kArea.T);
        cairo_set_source_rgba(context, 1.0, 0.9, 0.2, 30.0 / 255.0);
        cairo_fill(context);
        cairo_destroy(context);

        EXPECT_LE(LargestDifference(direct, reference), 1);
        EXPECT_LE(LargestDifference(throughCairo, reference), 1);
        cairo_surface_flush(direct);
        EXPECT_NE(PixelAt(direct, 25, 20), PixelAt(direct, 36, 20)) << "inside and outside the boxes";
        EXPECT_EQ(PixelAt(direct, 5, 20), 0xFF000000u | 0x141414u * 4) << "left of the area";
        for (cairo_surface_t* s : {direct, throughCairo, reference})
            cairo_surface_destroy(s);
    }
}

// Boxes of random widths, edges on and within pixels, apart (two may share a column, one may lie within a
// column) and reaching past the area: each column is blended through the sum of the boxes' overlaps with it,
// added in the boxes' order, exactly (a column wholly inside a box and one an edge crosses alike).
TEST(ColumnBoxes, EachColumnTakesTheSumOfTheBoxesOverlapsWithIt) {
    std::mt19937 random(11);
    auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    for (int32_t round = 0; round < 200; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        std::vector<std::pair<double, double>> boxes;
        for (double left = kArea.L - 6.0 + uniform(0.0, 4.0); left < kArea.R + 4;) {
            // Whole pixels now and then, else within one.
            auto edge = [&](double x) { return random() % 3 == 0 ? std::round(x) : x; };
            // Apart from the box before, which it would else join.
            const double onEdge = edge(left);
            const double from = boxes.empty() || onEdge > boxes.back().second ? onEdge : left;
            const double to = std::max(edge(from + uniform(0.05, 6.0)), from + 0.05);
            boxes.emplace_back(from, to);
            left = to + uniform(0.05, 3.0);
        }
        std::vector<uint8_t> values(static_cast<size_t>(kArea.R - kArea.L));
        for (int32_t column = 0; column < kArea.R - kArea.L; ++column) {
            double share = 0.0;
            for (const auto& [left, right] : boxes) {
                const double from = std::max(left, static_cast<double>(kArea.L)) - kArea.L;
                const double to = std::min(right, static_cast<double>(kArea.R)) - kArea.L;
                if (to > from && from < column + 1.0 && to > column)
                    share += std::min(to, column + 1.0) - std::max(from, 1.0 * column);
            }
            values[static_cast<size_t>(column)] =
                static_cast<uint8_t>(std::clamp(share, 0.0, 1.0) * 255.0 + 0.5);
        }

        cairo_surface_t* painted = Background();
        cairo_t* context = cairo_create(painted);
        cairo_set_source_rgba(context, 0.3, 0.9, 1.0, 90.0 / 255.0);
        {
            ColumnBoxes columns;
            columns.Begin(kArea);
            for (const auto& [left, right] : boxes)
                columns.Add(left, right);
            MaskBlend blend(context);
            ASSERT_TRUE(blend.Ready());
            columns.Paint(context, blend);
        }
        cairo_destroy(context);

        cairo_surface_t* expected = Background();
        context = cairo_create(expected);
        {
            MaskBlend blend(context);
            const IRECT all{0, 0, kArea.R - kArea.L, kArea.B - kArea.T};
            blend.Blend({values.data(), 0, kArea.L, kArea.T}, {&all, 1}, 0, all.B,
                        MaskBlend::PixelOf(0.3, 0.9, 1.0, 90.0 / 255.0));
        }
        cairo_destroy(context);
        EXPECT_EQ(LargestDifference(painted, expected), 0);
        for (cairo_surface_t* s : {painted, expected})
            cairo_surface_destroy(s);
    }
}

} // namespace

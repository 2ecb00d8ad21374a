#include "meter/display/ColumnBoxes.h"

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

uint32_t& PixelAt(cairo_surface_t* surface, int32_t x, int32_t y) {
    unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    return reinterpret_cast<uint32_t*>(row)[x];
}

// The largest difference of a colour byte between two RGB24 pictures of the same size.
int32_t LargestDifference(cairo_surface_t* a, cairo_surface_t* b) {
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    int32_t largest = 0;
    for (int32_t y = 0; y < cairo_image_surface_get_height(a); ++y) {
        for (int32_t x = 0; x < cairo_image_surface_get_width(a); ++x) {
            for (const int32_t shift : {0, 8, 16}) {
                const auto one = static_cast<int32_t>((PixelAt(a, x, y) >> shift) & 0xFF);
                const auto other = static_cast<int32_t>((PixelAt(b, x, y) >> shift) & 0xFF);
                largest = std::max(largest, std::abs(one - other));
            }
        }
    }
    return largest;
}

// Fills the boxes added in order to a set in the area with a translucent colour.
void FillBoxes(cairo_surface_t* target, const std::vector<std::pair<double, double>>& boxes, double red,
               double green, double blue, double alpha) {
    ColumnBoxes columns;
    columns.Begin(kArea);
    for (const auto& [left, right] : boxes)
        columns.Add(left, right);
    cairo_t* context = cairo_create(target);
    cairo_set_source_rgba(context, red, green, blue, alpha);
    columns.AppendPath(context);
    cairo_fill(context);
    cairo_destroy(context);
}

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
// past the area, in order and out of order (as a slope's box may lie left of the box before it), filled
// translucent: the pixels of cairo's fill of the same rectangles clipped to the area.
TEST(ColumnBoxes, FillAsCairoFillsTheBoxesWithinTheArea) {
    const std::vector<std::pair<double, double>> inOrder{{4.0, 12.5},  {14.25, 14.75}, {15.5, 20.2},
                                                         {20.6, 22.0}, {21.0, 30.3},   {30.3, 33.0},
                                                         {40.1, 41.9}, {50.0, 51.0},   {66.4, 90.0}};
    const std::vector<std::pair<double, double>> outOfOrder{{40.1, 41.9}, {14.25, 14.75}, {66.4, 90.0},
                                                            {4.0, 12.5},  {30.3, 33.0},   {15.5, 20.2},
                                                            {50.0, 51.0}, {20.6, 22.0},   {21.0, 30.3}};
    for (const auto* boxes : {&inOrder, &outOfOrder}) {
        SCOPED_TRACE(boxes == &inOrder ? "in order" : "out of order");
        cairo_surface_t* filled = Background();
        FillBoxes(filled, *boxes, 1.0, 0.9, 0.2, 30.0 / 255.0);

        cairo_surface_t* reference = Background();
        cairo_t* context = cairo_create(reference);
        cairo_rectangle(context, kArea.L, kArea.T, kArea.R - kArea.L, kArea.B - kArea.T);
        cairo_clip(context);
        for (const auto& [left, right] : *boxes)
            cairo_rectangle(context, left, kArea.T, right - left, kArea.B - kArea.T);
        cairo_set_source_rgba(context, 1.0, 0.9, 0.2, 30.0 / 255.0);
        cairo_fill(context);
        cairo_destroy(context);

        EXPECT_LE(LargestDifference(filled, reference), 1);
        cairo_surface_flush(filled);
        EXPECT_NE(PixelAt(filled, 25, 20), PixelAt(filled, 36, 20)) << "inside and outside the boxes";
        EXPECT_EQ(PixelAt(filled, 5, 20), 0xFF000000u | 0x141414u * 4) << "left of the area";
        EXPECT_EQ(PixelAt(filled, 40, 3), 0xFF000000u | 0x141414u) << "above the area";
        for (cairo_surface_t* s : {filled, reference})
            cairo_surface_destroy(s);
    }
}

// Boxes of random widths, edges on and within pixels, apart (two may share a column, one may lie within a
// column) and reaching past the area: each column's coverage is the sum of the boxes' overlaps with it
// (a column wholly inside a box and one an edge crosses alike), rounded to 0..255.
TEST(ColumnBoxes, EachColumnsCoverageIsTheSumOfTheBoxesOverlapsWithIt) {
    std::mt19937 random(11);
    auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    constexpr auto kAreaWidth = static_cast<size_t>(kArea.R - kArea.L);
    ColumnBoxes columns;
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
        std::vector<uint8_t> expected(kAreaWidth);
        for (size_t column = 0; column < kAreaWidth; ++column) {
            double share = 0.0;
            for (const auto& [left, right] : boxes) {
                const double from = std::max(left, static_cast<double>(kArea.L)) - kArea.L;
                const double to = std::min(right, static_cast<double>(kArea.R)) - kArea.L;
                if (to > from && from < column + 1.0 && to > column)
                    share += std::min(to, column + 1.0) - std::max(from, 1.0 * column);
            }
            expected[column] = static_cast<uint8_t>(std::clamp(share, 0.0, 1.0) * 255.0 + 0.5);
        }

        columns.Begin(kArea);
        for (const auto& [left, right] : boxes)
            columns.Add(left, right);
        // A byte past the area's columns stays as it is.
        std::vector<uint8_t> written(kAreaWidth + 1, 7);
        columns.WriteCoverage(written.data());
        EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end() - 1), expected);
        EXPECT_EQ(written.back(), 7);
    }
}

} // namespace

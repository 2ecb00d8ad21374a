/*
 * Collects full-height spans of the area, then hands them to cairo as rectangles or as per-column
 * coverage bytes. Begin sets the area and empties the set, so it must come before each round of
 * Add calls.
 */
#include "meter/display/ColumnBoxes.h"

#include <algorithm>
#include <cmath>

void ColumnBoxes::Begin(const IRECT& newArea) {
    area = newArea;
    boxes.clear();
}

void ColumnBoxes::Add(double left, double right) {
    // Also drops NaN edges, since every comparison with NaN is false.
    if (!(right > left))
        return;
    // Merges only with the last box, so spans added out of order stay separate and may overlap.
    if (!boxes.empty() && left <= boxes.back().second && right >= boxes.back().first) {
        boxes.back().first = std::min(boxes.back().first, left);
        boxes.back().second = std::max(boxes.back().second, right);
        return;
    }
    boxes.emplace_back(left, right);
}

void ColumnBoxes::AppendPath(cairo_t* context) const {
    if (area.B <= area.T)
        return;
    for (const auto& [left, right] : boxes) {
        const double from = std::max(left, static_cast<double>(area.L));
        const double to = std::min(right, static_cast<double>(area.R));
        if (to > from)
            cairo_rectangle(context, from, area.T, to - from, area.B - area.T);
    }
}

void ColumnBoxes::WriteCoverage(uint8_t* values) {
    const auto width = static_cast<size_t>(std::max(area.R - area.L, 0));
    shares.assign(width, 0.0);
    for (const auto& [left, right] : boxes) {
        const double from = std::max(left, static_cast<double>(area.L)) - area.L;
        const double to = std::min(right, static_cast<double>(area.R)) - area.L;
        if (!(to > from))
            continue;
        const auto last = static_cast<int32_t>(std::ceil(to));
        for (auto column = static_cast<int32_t>(std::floor(from)); column < last; ++column)
            shares[static_cast<size_t>(column)] += std::min(to, column + 1.0) - std::max(from, 1.0 * column);
    }
    // Overlapping boxes can sum past 1, hence the clamp. `values` must hold one byte per area
    // column.
    for (size_t column = 0; column < width; ++column)
        values[column] = static_cast<uint8_t>(std::clamp(shares[column], 0.0, 1.0) * 255.0 + 0.5);
}

#pragma once

#include "framework/graphics/IRECT.h"

#include <cairo.h>

#include <cstdint>
#include <utility>
#include <vector>

// Boxes at the full height of an area, between left and right edges that may fall within pixels: the spans
// of a graph that an overlay covers, handed to cairo as rectangles or as a row of coverage values for an
// 8-bit mask. Editor thread only.
class ColumnBoxes {
public:
    // Starts a new set of boxes in `area` (editor pixels).
    void Begin(const IRECT& area);
    // A box from x = left to x = right; one that meets or overlaps the last box joins it.
    void Add(double left, double right);
    // Appends the boxes, cut to the area, to the context's path as rectangles; neither fills nor strokes.
    void AppendPath(cairo_t* context) const;
    // Writes each area column's share of the boxes (0..255: the sum of the boxes' overlaps with the column,
    // as cairo covers a rectangle's edge within a pixel) into `values`, one byte per column of the area.
    void WriteCoverage(uint8_t* values);

private:
    IRECT area{};
    std::vector<std::pair<double, double>> boxes;
    // Per column of the area, the share covered.
    std::vector<double> shares;
};

#pragma once

#include "framework/graphics/IRECT.h"

#include <cairo.h>

#include <cstdint>
#include <utility>
#include <vector>

class MaskBlend;

// Boxes at the full height of an area, between left and right edges that may fall within pixels: the spans
// of a graph that an overlay covers. Painted with the context's source straight into an image target as one
// row of column coverages repeated down the area (see MaskBlend), else filled by cairo as rectangles.
// Editor thread only.
class ColumnBoxes {
public:
    // Starts a new set of boxes in `area` (editor pixels).
    void Begin(const IRECT& area);
    // A box from x = left to x = right; one that meets or overlaps the last box joins it.
    void Add(double left, double right);
    // Paints the boxes, within the area and the context's clip, through `blend` (made on the context) when it
    // is ready; leaves no path.
    void Paint(cairo_t* context, MaskBlend& blend);

private:
    IRECT area{};
    std::vector<std::pair<double, double>> boxes;
    // The ranges of area columns that the boxes reach into; per column of the area: the share covered and its
    // mask value; and the runs of columns covered.
    std::vector<std::pair<int32_t, int32_t>> touched;
    std::vector<double> shares;
    std::vector<uint8_t> values;
    std::vector<IRECT> runs;
};

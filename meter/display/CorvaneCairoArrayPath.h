#pragma once

#include "framework/graphics/IRECT.h"
#include "meter/display/ColumnBoxes.h"
#include "meter/display/CurveCoverage.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <cairo.h>

// Mix-in of the curve displays: turns an array of values into a polyline inside a rectangle. The points
// run along x from x1 towards x2 (or along y from y1 towards y2 when vertical); a value's fraction of the
// value range places it between the value axis' edges: fraction 0 on y2 and 1 on y1 for horizontal
// curves, 0 on x1 and 1 on x2 for vertical ones. The owning control sets the fields before each curve.
class CorvaneCairoArrayPath {
public:
    // Appends one sub-path through at most about maxPoints of the count values (values between are
    // skipped, the last value always ends the path on the far edge). Neither strokes nor fills.
    void DrawArrayPath(cairo_t* context, const double* values, int32_t count, int32_t maxPoints) const;
    void DrawArrayPath(cairo_t* context, const float* values, int32_t count, int32_t maxPoints) const;
    void DrawArrayPath(cairo_t* context, const int32_t* values, int32_t count, int32_t maxPoints) const;

    // The line through the points that DrawArrayPath draws with a point per value, and the area under it down
    // to the style's base, traced into `coverage` within `area` (see CurveCoverage); horizontal curves only.
    void DrawArrayCoverage(CurveCoverage& coverage, const IRECT& area, const CurveCoverage::Style& style,
                           const float* values, int32_t count) const;
    void DrawArrayCoverage(CurveCoverage& coverage, const IRECT& area, const CurveCoverage::Style& style,
                           const int32_t* values, int32_t count) const;

    // The columns where a curve of flags (one per point) holds `flagged`, at the full height of `area` (the
    // points spread from x1 to x2), with the slopes to their neighbours: filled with the context's source.
    // Sets y1, y2 and the value range.
    void PaintFlaggedColumns(cairo_t* context, const IRECT& area, const std::vector<int32_t>& flags,
                             int32_t flagged);
    // The rows of `band` next to the fraction-0 edge (y2) of the area between a curve and that edge, with
    // the curve mapped by the current settings (horizontal curves): filled with the context's source, as
    // that area clipped to the band would be; in each row a column is covered where the curve reaches beyond
    // the row's middle.
    void PaintBandUnderCurve(cairo_t* context, const IRECT& band, const float* values, int32_t count);
    // The share of a stretch's length that lies under a straight line from fraction `from` to `to` (either
    // may lie outside 0..1), the line held between 0 and 1.
    static double ShareUnderStretch(double from, double to);

    // Fixed-range horizontal curves in the rectangle from (left, top) to (right, bottom), the value `low` on
    // the bottom edge and `high` on the top edge.
    void MapHorizontal(double left, double top, double right, double bottom, double low, double high);

    // Closes the current sub-path along the fraction-0 edge (y2 for horizontal curves, x1 for vertical
    // ones), so that the area under the curve can be filled.
    void ClosePathToBase(cairo_t* context) const;

    bool vertical = false;
    // Take the value range from the values drawn instead of rangeLow/rangeHigh.
    bool autoRange = false;
    // With autoRange: the range starts at 0 instead of at the smallest value.
    bool rangeFromZero = false;
    // With autoRange: the range is symmetric about 0.
    bool symmetricRange = false;
    double x1 = 0.0;
    double y1 = 0.0;
    double x2 = 0.0;
    double y2 = 0.0;
    // Fixed range: rangeLow maps to fraction 0, rangeHigh to fraction 1 (either may be the larger).
    double rangeLow = 0.0;
    double rangeHigh = 1.0;

private:
    // Calls visit(x, y, fraction) for every point DrawArrayPath draws, in order.
    template <typename Element, typename Visit>
    void ForEachPoint(const Element* values, int32_t count, int32_t maxPoints, Visit&& visit) const;
    template <typename Element>
    void AppendPath(cairo_t* context, const Element* values, int32_t count, int32_t maxPoints) const;
    // The points DrawArrayPath draws with a point per value, as x and fraction, into stretchPoints.
    template <typename Element> void CollectPoints(const Element* values, int32_t count);
    // The stretches between neighbouring points of stretchPoints that reach beyond fraction `lowest` at
    // either end, into reachingStretches: those whose share may be more than nothing.
    void CollectStretchesBeyond(double lowest);
    // Collects into columnBoxes a box for each of reachingStretches, at the full height of `area`: the share
    // of the stretch's length that share(fraction before, fraction after) gives, against the end of the
    // larger fraction.
    template <typename Share> void CollectStretchBoxes(const IRECT& area, Share&& share);
    template <typename Element>
    void TraceCoverage(CurveCoverage& coverage, const IRECT& area, const CurveCoverage::Style& style,
                       const Element* values, int32_t count) const;

    std::vector<std::pair<double, double>> stretchPoints;
    // Each as the index of its end point in stretchPoints.
    std::vector<std::size_t> reachingStretches;
    ColumnBoxes columnBoxes;
    // The coverage of PaintBandUnderCurve's rows, an 8-bit surface of the band's size.
    struct SurfaceDestroyer {
        void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
    };
    std::unique_ptr<cairo_surface_t, SurfaceDestroyer> bandMask;
};

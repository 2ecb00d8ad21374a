#pragma once

#include <cstdint>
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

    // For curves whose values may crowd into few pixels along the point axis (a long history in a short
    // stretch of the graph). Where fewer than two points fall to a pixel on average, both add what
    // DrawArrayPath adds with a point per value. Where more do, the points after the first that fall in one
    // pixel are reduced to their highest and their lowest (by fraction), so that the drawing costs what the
    // pixels the curve spans cost, not what its values do:
    // - DrawArrayBand adds the closed outline of the band the curve sweeps: from the first point along each
    //   pixel's highest to the last point, and back along each pixel's lowest. It answers true then: the
    //   band is to be filled and stroked (StrokeCurve), which covers the pixels that stroking the line
    //   through every point covers, but for their anti-aliased edges and features narrower than a pixel,
    //   which may grow by up to a pixel.
    // - DrawArrayUpperEdge adds the open line from the first point along each pixel's highest to the last
    //   point: closed to the base, the area under the curve up to its top.
    bool DrawArrayBand(cairo_t* context, const float* values, int32_t count) const;
    void DrawArrayUpperEdge(cairo_t* context, const float* values, int32_t count) const;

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
    struct CurvePoint {
        double x;
        double y;
        double fraction;
        int32_t order;
    };
    struct PixelExtent {
        double pixel;
        CurvePoint high;
        CurvePoint low;
    };

    // Calls visit(x, y, fraction) for every point DrawArrayPath draws, in order.
    template <typename Element, typename Visit>
    void ForEachPoint(const Element* values, int32_t count, int32_t maxPoints, Visit&& visit) const;
    template <typename Element>
    void AppendPath(cairo_t* context, const Element* values, int32_t count, int32_t maxPoints) const;
    // Gathers the first and the last point and each pixel's highest and lowest point when the points crowd
    // (see DrawArrayBand); false, gathering nothing, when they don't.
    bool GatherPixels(const float* values, int32_t count) const;
    // Adds the gathered line from the first point along each pixel's highest to the last point; answers
    // the order of the last point.
    int32_t AppendUpperEdge(cairo_t* context) const;

    // Storage of GatherPixels, kept from one curve to the next.
    mutable std::vector<PixelExtent> pixels;
    mutable CurvePoint firstPoint{};
    mutable CurvePoint lastPoint{};
};

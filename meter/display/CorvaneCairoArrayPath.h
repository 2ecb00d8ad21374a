#pragma once

#include <cstdint>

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
    template <typename Element>
    void AppendPath(cairo_t* context, const Element* values, int32_t count, int32_t maxPoints) const;
};

#include "meter/display/CorvaneCairoArrayPath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// cairo keeps path coordinates in 24.8 fixed point and wraps anything beyond about 8.4 million pixels
// back into view. Values far outside the range are held at a fraction far outside the rectangle, and
// coordinates well inside that limit, so they stay out of view and finite.
constexpr double kFractionLimit = 1000.0;
constexpr double kCoordinateLimit = 1.0e6;

constexpr double kSmallestRange = 1e-10;

// Points closer than this along the point axis (two or more to a pixel) are drawn as a band: up to there a
// band's outline, which passes each pixel twice, costs more than the line through every point.
constexpr double kCrowdedSpacing = 0.5;

struct ValueMapping {
    double offset = 0.0;
    double scale = 0.0;

    // Fraction of the value range; a value that is not a number sits on the fraction-0 edge.
    double Fraction(double v) const {
        const double fraction = (v - offset) * scale;
        return std::isnan(fraction) ? 0.0 : std::clamp(fraction, -kFractionLimit, kFractionLimit);
    }
};

double LimitCoordinate(double c) {
    return std::clamp(c, -kCoordinateLimit, kCoordinateLimit);
}

} // namespace

template <typename Element, typename Visit>
void CorvaneCairoArrayPath::ForEachPoint(const Element* values, int32_t count, int32_t maxPoints,
                                         Visit&& visit) const {
    if (count < 1) {
        return;
    }
    const double n = count;
    const double stride = std::max(1.0, n / std::max(maxPoints, 1));
    const double steps = (n - 1.0) / stride;
    const double axisStart = vertical ? y1 : x1;
    const double axisEnd = vertical ? y2 : x2;
    const double axisStep = steps > 0.0 ? (axisEnd - axisStart) / steps : 0.0;

    ValueMapping mapping;
    if (autoRange) {
        double smallest = std::numeric_limits<double>::max();
        double largest = std::numeric_limits<double>::lowest();
        int32_t lastScanned = 0;
        for (double sum = 0.0; sum < n; sum += stride) {
            lastScanned = static_cast<int32_t>(sum);
            const double v = static_cast<double>(values[lastScanned]);
            smallest = std::min(smallest, v);
            largest = std::max(largest, v);
        }
        if (lastScanned != count - 1) {
            const double v = static_cast<double>(values[count - 1]);
            smallest = std::min(smallest, v);
            largest = std::max(largest, v);
        }
        if (rangeFromZero) {
            smallest = 0.0;
        }
        if (symmetricRange) {
            const double m = std::max(std::abs(smallest), std::abs(largest));
            mapping.offset = -m;
            mapping.scale = m > kSmallestRange ? 1.0 / (2.0 * m) : 0.0;
        } else {
            mapping.offset = smallest;
            mapping.scale = largest - smallest > kSmallestRange ? 1.0 / (largest - smallest) : 0.0;
        }
    } else {
        // An empty (or not-a-number) fixed range puts every point on the fraction-0 edge, as an
        // automatic range over equal values does.
        const double scale = 1.0 / (rangeHigh - rangeLow);
        mapping.offset = rangeLow;
        mapping.scale = std::isfinite(scale) ? scale : 0.0;
    }

    auto addPoint = [&](double along, double value) {
        const double o = mapping.Fraction(value);
        double x = along;
        double y = along;
        if (vertical) {
            x = (1.0 - o) * x1 + o * x2;
        } else {
            y = (1.0 - o) * y2 + o * y1;
        }
        visit(LimitCoordinate(x), LimitCoordinate(y), o);
    };

    double along = axisStart;
    int32_t lastDrawn = 0;
    for (double sum = 0.0; sum < n; sum += stride) {
        lastDrawn = static_cast<int32_t>(sum);
        addPoint(along, static_cast<double>(values[lastDrawn]));
        along += axisStep;
    }
    if (lastDrawn != count - 1) {
        addPoint(axisEnd, static_cast<double>(values[count - 1]));
    }
}

template <typename Element>
void CorvaneCairoArrayPath::AppendPath(cairo_t* context, const Element* values, int32_t count,
                                       int32_t maxPoints) const {
    bool first = true;
    ForEachPoint(values, count, maxPoints, [&](double x, double y, double) {
        if (first) {
            cairo_new_sub_path(context);
            cairo_move_to(context, x, y);
            first = false;
        } else {
            cairo_line_to(context, x, y);
        }
    });
}

bool CorvaneCairoArrayPath::GatherPixels(const float* values, int32_t count) const {
    const double span = std::abs(vertical ? y2 - y1 : x2 - x1);
    if (count < 3 || span / (count - 1) >= kCrowdedSpacing) {
        return false;
    }
    pixels.clear();
    int32_t order = 0;
    ForEachPoint(values, count, count, [&](double x, double y, double fraction) {
        const CurvePoint point{x, y, fraction, order++};
        if (point.order == 0) {
            firstPoint = point;
            return;
        }
        const double pixel = std::floor(vertical ? y : x);
        if (pixels.empty() || pixels.back().pixel != pixel) {
            pixels.push_back({pixel, point, point});
        } else {
            PixelExtent& extent = pixels.back();
            if (fraction > extent.high.fraction) {
                extent.high = point;
            }
            if (fraction < extent.low.fraction) {
                extent.low = point;
            }
        }
        lastPoint = point;
    });
    return true;
}

int32_t CorvaneCairoArrayPath::AppendUpperEdge(cairo_t* context) const {
    int32_t previous = firstPoint.order;
    cairo_new_sub_path(context);
    cairo_move_to(context, firstPoint.x, firstPoint.y);
    for (const PixelExtent& extent : pixels) {
        if (extent.high.order != previous) {
            cairo_line_to(context, extent.high.x, extent.high.y);
        }
        previous = extent.high.order;
    }
    if (lastPoint.order != previous) {
        cairo_line_to(context, lastPoint.x, lastPoint.y);
    }
    return lastPoint.order;
}

bool CorvaneCairoArrayPath::DrawArrayBand(cairo_t* context, const float* values, int32_t count) const {
    if (!GatherPixels(values, count)) {
        AppendPath(context, values, count, count);
        return false;
    }
    int32_t previous = AppendUpperEdge(context);
    for (auto extent = pixels.rbegin(); extent != pixels.rend(); ++extent) {
        if (extent->low.order != previous) {
            cairo_line_to(context, extent->low.x, extent->low.y);
        }
        previous = extent->low.order;
    }
    cairo_close_path(context);
    return true;
}

void CorvaneCairoArrayPath::DrawArrayUpperEdge(cairo_t* context, const float* values, int32_t count) const {
    if (GatherPixels(values, count)) {
        AppendUpperEdge(context);
    } else {
        AppendPath(context, values, count, count);
    }
}

void CorvaneCairoArrayPath::DrawArrayPath(cairo_t* context, const double* values, int32_t count,
                                          int32_t maxPoints) const {
    AppendPath(context, values, count, maxPoints);
}

void CorvaneCairoArrayPath::DrawArrayPath(cairo_t* context, const float* values, int32_t count,
                                          int32_t maxPoints) const {
    AppendPath(context, values, count, maxPoints);
}

void CorvaneCairoArrayPath::DrawArrayPath(cairo_t* context, const int32_t* values, int32_t count,
                                          int32_t maxPoints) const {
    AppendPath(context, values, count, maxPoints);
}

void CorvaneCairoArrayPath::ClosePathToBase(cairo_t* context) const {
    if (vertical) {
        cairo_line_to(context, x1, y2);
        cairo_line_to(context, x1, y1);
    } else {
        cairo_line_to(context, x2, y2);
        cairo_line_to(context, x1, y2);
    }
    cairo_close_path(context);
}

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

template <typename Element>
void CorvaneCairoArrayPath::TraceCoverage(CurveCoverage& coverage, const IRECT& area,
                                          const CurveCoverage::Style& style, const Element* values,
                                          int32_t count) const {
    coverage.Begin(area, style);
    ForEachPoint(values, count, count, [&](double x, double y, double) { coverage.AddPoint(x, y); });
    coverage.End();
}

void CorvaneCairoArrayPath::DrawArrayCoverage(CurveCoverage& coverage, const IRECT& area,
                                              const CurveCoverage::Style& style, const float* values,
                                              int32_t count) const {
    TraceCoverage(coverage, area, style, values, count);
}

void CorvaneCairoArrayPath::DrawArrayCoverage(CurveCoverage& coverage, const IRECT& area,
                                              const CurveCoverage::Style& style, const int32_t* values,
                                              int32_t count) const {
    TraceCoverage(coverage, area, style, values, count);
}

void CorvaneCairoArrayPath::PaintFlaggedColumns(cairo_t* context, const IRECT& area,
                                                const std::vector<int32_t>& flags, int32_t flagged) {
    y1 = area.T;
    y2 = area.B;
    rangeLow = 1 - flagged;
    rangeHigh = flagged;
    // The flags lie on the top edge (flagged), on the base or beyond it, so the area under their path is
    // full height between two flagged points and a slope between a flagged point and another. Each stretch
    // is painted as a full-height box of its area against its higher end: a slope's box differs from it
    // only in the one or two columns that the slope crosses, and by less than the column's coverage there.
    // A few boxes fill at the cost of their pixels, where the slopes' edges would cost a row's work each.
    CollectPoints(flags.data(), static_cast<int32_t>(flags.size()));
    CollectStretchesBeyond(0.0);
    CollectStretchBoxes(area, ShareUnderStretch);
    cairo_new_path(context);
    columnBoxes.AppendPath(context);
    cairo_fill(context);
}

void CorvaneCairoArrayPath::PaintBandUnderCurve(cairo_t* context, const IRECT& band, const float* values,
                                                int32_t count) {
    // Row by row, a column is covered where the curve reaches beyond the row's middle from the edge; a
    // stretch's box is the part of it where the curve does, against its end beyond the middle. A straight
    // stretch crossing the row covers each of its columns as much as its boxes do.
    CollectPoints(values, count);
    // A stretch that reaches beyond no row's middle covers nothing in any row (true-peak marks are mostly
    // such): the others are picked out once for all rows.
    const double topMiddle = (band.T + 0.5 - y2) / (y1 - y2);
    const double bottomMiddle = (band.B - 0.5 - y2) / (y1 - y2);
    CollectStretchesBeyond(std::min(topMiddle, bottomMiddle));
    if (reachingStretches.empty())
        return;
    // The rows' coverages, written into a mask of the band and painted through it at once: a row holds
    // boxes of as many stretches as reach it, which cairo would otherwise fill one by one.
    const int32_t width = band.R - band.L;
    const int32_t height = band.B - band.T;
    if (width <= 0 || height <= 0)
        return;
    if (!bandMask || cairo_image_surface_get_width(bandMask.get()) != width ||
        cairo_image_surface_get_height(bandMask.get()) != height) {
        bandMask.reset(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
        if (cairo_surface_status(bandMask.get()) != CAIRO_STATUS_SUCCESS) {
            bandMask.reset();
            return;
        }
    }
    cairo_surface_flush(bandMask.get());
    unsigned char* const data = cairo_image_surface_get_data(bandMask.get());
    const int32_t stride = cairo_image_surface_get_stride(bandMask.get());
    for (int32_t row = band.T; row < band.B; ++row) {
        unsigned char* const values = data + static_cast<std::ptrdiff_t>(row - band.T) * stride;
        const double middle = (row + 0.5 - y2) / (y1 - y2);
        if (!std::isfinite(middle)) {
            std::fill(values, values + width, 0);
            continue;
        }
        CollectStretchBoxes({band.L, row, band.R, row + 1}, [middle](double from, double to) {
            if (std::abs(to - from) < 1e-12)
                return from > middle ? 1.0 : 0.0;
            return std::clamp((std::max(from, to) - middle) / std::abs(to - from), 0.0, 1.0);
        });
        columnBoxes.WriteCoverage(values);
    }
    cairo_surface_mark_dirty(bandMask.get());
    cairo_mask_surface(context, bandMask.get(), band.L, band.T);
}

template <typename Element> void CorvaneCairoArrayPath::CollectPoints(const Element* values, int32_t count) {
    stretchPoints.clear();
    ForEachPoint(values, count, count,
                 [&](double x, double, double fraction) { stretchPoints.emplace_back(x, fraction); });
}

void CorvaneCairoArrayPath::CollectStretchesBeyond(double lowest) {
    reachingStretches.clear();
    for (size_t i = 1; i < stretchPoints.size(); ++i) {
        if (std::max(stretchPoints[i - 1].second, stretchPoints[i].second) > lowest)
            reachingStretches.push_back(i);
    }
}

template <typename Share> void CorvaneCairoArrayPath::CollectStretchBoxes(const IRECT& area, Share&& share) {
    columnBoxes.Begin(area);
    for (const size_t i : reachingStretches) {
        const auto [previousX, previousFraction] = stretchPoints[i - 1];
        const auto [x, fraction] = stretchPoints[i];
        const double length = share(previousFraction, fraction);
        const double from = previousFraction >= fraction ? previousX : x;
        const double to = from + (previousFraction >= fraction ? 1.0 : -1.0) * length * (x - previousX);
        columnBoxes.Add(std::min(from, to), std::max(from, to));
    }
}

double CorvaneCairoArrayPath::ShareUnderStretch(double from, double to) {
    // The integral of min(max(y, 0), 1) from minus infinity to y.
    auto below = [](double y) { return y <= 0.0 ? 0.0 : y <= 1.0 ? y * y / 2.0 : y - 0.5; };
    if (std::abs(to - from) < 1e-12)
        return std::clamp(from, 0.0, 1.0);
    return (below(to) - below(from)) / (to - from);
}

void CorvaneCairoArrayPath::MapHorizontal(double left, double top, double right, double bottom, double low,
                                          double high) {
    vertical = false;
    autoRange = false;
    x1 = left;
    y1 = top;
    x2 = right;
    y2 = bottom;
    rangeLow = low;
    rangeHigh = high;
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

// Coverage masks, written column by column from the curve's edges. In each column the line's top and bottom
// edges are taken as straight between their values at the column's edges and its sample positions, and the
// area's top as straight over each sample position's run. The share of a row that lies below such an edge is
// 0 above the edge's run, 1 below it and straight within it, so its second differences down the column are
// nonzero only in the few rows at the ends of the run: each edge adds those, and summing them twice down the
// column gives every row's share of the line and of the area, from which its value follows. A column costs
// what its edges cost, not its rows. docs/history-drawing.md places this in the drawing of the history.

#include "meter/display/CurveCoverage.h"

#include "meter/display/corvane_cairo_gui.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Below this a direction component counts as zero (a segment parallel to an axis).
constexpr double kParallel = 1e-12;

// Positions far beyond any mask (curves are held well inside this), so that they convert to integers.
constexpr double kPositionLimit = 1 << 30;

// floor and ceil as integers, held within the limit (inline: the library's calls cost more than the rest).
int32_t FloorInt(double v) {
    v = std::clamp(v, -kPositionLimit, kPositionLimit);
    const auto i = static_cast<int32_t>(v);
    return v < i ? i - 1 : i;
}

int32_t CeilInt(double v) {
    v = std::clamp(v, -kPositionLimit, kPositionLimit);
    const auto i = static_cast<int32_t>(v);
    return v > i ? i + 1 : i;
}

// The mask's values are worked out for two rows side by side in SSE2 intrinsics, without branches (the
// clamp's comparisons would be branches that neighbouring rows take either way). SSE2 belongs to every x86-64
// processor, the deliverables' baseline, so this needs no run-time choice of instruction set.

// The mask's values of two opacities side by side, in the low bytes of the first two lanes: each held within
// [0, 1] (NaN kept, as std::clamp keeps it) and rounded to 0..255.
__m128i MaskValues(__m128d opacities) {
    const __m128d held = _mm_min_pd(_mm_set1_pd(1.0), _mm_max_pd(_mm_setzero_pd(), opacities));
    return _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(held, _mm_set1_pd(255.0)), _mm_set1_pd(0.5)));
}

// The mask's value of a row from the line's and the area's shares of it (the area's a count of sample
// positions out of `samplesPerColumn`), or of two rows side by side (lane 0 the upper row). The opacities are
// held here, not read from members: the mask's bytes may alias any member, which the compiler would reload.
class MaskValueOf {
public:
    MaskValueOf(double lineOpacity, double areaOpacity, double samplesPerColumn)
        : lineOpacity(_mm_set1_pd(lineOpacity)), areaOpacity(_mm_set1_pd(areaOpacity)),
          samplesPerColumn(_mm_set1_pd(samplesPerColumn)) {}

    __m128i operator()(__m128d line, __m128d area) const {
        const __m128d one = _mm_set1_pd(1.0);
        const __m128d areaLeft = _mm_sub_pd(one, _mm_div_pd(_mm_mul_pd(areaOpacity, area), samplesPerColumn));
        const __m128d lineLeft = _mm_sub_pd(one, _mm_mul_pd(lineOpacity, line));
        return MaskValues(_mm_sub_pd(one, _mm_mul_pd(areaLeft, lineLeft)));
    }
    unsigned char operator()(double line, double area) const {
        return static_cast<unsigned char>(_mm_cvtsi128_si32((*this)(_mm_set1_pd(line), _mm_set1_pd(area))));
    }

private:
    __m128d lineOpacity;
    __m128d areaOpacity;
    __m128d samplesPerColumn;
};

// Writes `value` into the rows [from, to) of a column of the mask.
void FillRows(unsigned char* pixel, int32_t stride, int32_t from, int32_t to, unsigned char value) {
    for (int32_t row = from; row < to; ++row)
        pixel[static_cast<std::ptrdiff_t>(row) * stride] = value;
}

// How much of row `row` lies between a top and `base` (below it), on average over tops spread evenly over
// [high, low] (y downwards): the area under a straight stretch of curve, in the row.
inline double RampRowCoverage(double high, double low, double base, int32_t row) {
    const double top = static_cast<double>(row);
    const double end = std::min(base, row + 1.0);
    if (!(end > top) || end <= high)
        return 0.0;
    if (top >= low)
        return end - top;
    // The antiderivative of the row's coverage under a top at y.
    auto integral = [&](double y) {
        if (y <= top)
            return (end - top) * y;
        const double within = std::min(y, end);
        return (end - top) * top + end * (within - top) - (within * within - top * top) / 2.0;
    };
    if (low - high < kParallel)
        return std::clamp(end - std::max((high + low) / 2.0, top), 0.0, end - top);
    return (integral(low) - integral(high)) / (low - high);
}

// Runs of a top narrower than this are taken as a top at their middle, or as this wide about it: the shares
// differ by less than a thousandth of this.
constexpr double kNarrowestRun = 1e-6;
// Rows past the last one of a column that the steps (below) may be written in.
constexpr int32_t kStepRowsPast = 3;

// How much of the row starting at `top` lies below a top, on average over tops spread evenly over [high, low]
// (y downwards; `inverse` is 1 / (low - high)): 0 above the run, 1 below it, and straight in the rows wholly
// within it.
inline double ShareBelow(double high, double low, double inverse, double top) {
    // The antiderivative of the row's share below a top at `top` + u.
    auto integral = [](double u) {
        const double c = std::clamp(u, 0.0, 1.0);
        return std::min(u, 0.0) + c - c * c / 2.0;
    };
    return (integral(low - top) - integral(high - top)) * inverse;
}

// Second differences of shares of rows go into steps[0, to - from + kStepRowsPast) for the rows [from, to),
// each share taken as 0 above `from`: summed twice from `from` down, the steps give the share in each row of
// [from, to) (rows past `to` hold what is to be cleared).

// Adds `value` to a step, reading and writing that step alone (volatile keeps the compiler from pairing it
// with its neighbour into one 16-byte access). The steps that neighbouring ends add to overlap by a row or
// two: a 16-byte read across two earlier writes waits for both to reach the cache, where a read of what one
// write wrote takes it directly.
inline void AddToStep(double* step, double value) {
    volatile double& alone = *step;
    alone = alone + value;
}

// The running sums of a column's steps from its first row: Next gives row i's share and clears its step.
struct StepSums {
    double* steps;
    double slope = 0.0;
    double share = 0.0;
    double Next(int32_t i) {
        slope += steps[i];
        steps[i] = 0.0;
        return share += slope;
    }
};

// Adds `scale` times the second differences of the antiderivative of the share below a top at `end`
// = row + f (0 <= f < 1), negated, in the rows at or past `firstRow`: (1 - f)^2 / 2, 1/2 + f (1 - f) and
// f^2 / 2 in the rows from `row` on. Those of the share below a top spread evenly over [high, low] are those
// at `high` less those at `low`, over low - high.
inline void AddEndSteps(double* steps, int32_t from, int32_t to, double end, double scale, int32_t firstRow) {
    const int32_t row = FloorInt(end);
    if (row >= to || row + 2 < firstRow)
        return;
    const double f = end - row;
    const double terms[3] = {(1.0 - f) * (1.0 - f) / 2.0, 0.5 + f * (1.0 - f), f * f / 2.0};
    double* at = steps + (row - from);
    if (row >= firstRow) {
        AddToStep(at, scale * terms[0]);
        AddToStep(at + 1, scale * terms[1]);
        AddToStep(at + 2, scale * terms[2]);
        return;
    }
    for (int32_t i = firstRow - row; i < 3; ++i)
        AddToStep(at + i, scale * terms[i]);
}

// Adds `weight` times the second differences of the share below a top at `top` = row + f, at or below
// `from`: 1 - f, 2 f - 1 and -f in the rows from `row` on.
void AddSharpSteps(double* steps, int32_t from, int32_t to, double top, double weight) {
    const int32_t row = FloorInt(top);
    if (row >= to)
        return;
    const double f = top - row;
    double* at = steps + (row - from);
    AddToStep(at, weight * (1.0 - f));
    AddToStep(at + 1, weight * (2.0 * f - 1.0));
    AddToStep(at + 2, -(weight * f));
}

// Adds `weight` times the second differences of ShareBelow(high, low).
void AddRampSteps(double* steps, int32_t from, int32_t to, double high, double low, double weight) {
    if (high >= from && low - high < kNarrowestRun) {
        AddSharpSteps(steps, from, to, (high + low) / 2.0, weight);
        return;
    }
    if (low - high < kNarrowestRun) {
        const double middle = (high + low) / 2.0;
        high = middle - kNarrowestRun / 2.0;
        low = middle + kNarrowestRun / 2.0;
    }
    const double scale = weight / (low - high);
    int32_t firstRow = from;
    if (high < from) {
        // The sums start with the shares in the first two rows.
        const double inverse = 1.0 / (low - high);
        const double first = ShareBelow(high, low, inverse, from);
        const double second = ShareBelow(high, low, inverse, from + 1.0);
        AddToStep(steps, weight * first);
        AddToStep(steps + 1, weight * (second - 2.0 * first));
        firstRow = from + 2;
    }
    AddEndSteps(steps, from, to, high, scale, firstRow);
    AddEndSteps(steps, from, to, low, -scale, firstRow);
}

// Adds the second differences of the share below an edge that runs straight between four ends at the column's
// edges and its two sample positions (`runs` between neighbouring ends, none as good as level), as
// AddEndSteps does for each end with its stretches' scales, the ends lying in [from, kPositionLimit) (where
// truncation is their floor). `sign` is 1 for a top edge and -1 for a bottom one.
inline void AddEdgeEnds(double* steps, int32_t from, int32_t to, const double* ends,
                        const std::array<double, 3>& runs, double sign) {
    const double outer = sign * 0.25;
    const double inner = sign * 0.5;
    const double q0 = outer / runs[0];
    const double q1 = inner / runs[1];
    const double q2 = outer / runs[2];
    const double scales[4] = {q0, -q0 + q1, -q1 + q2, -q2};
    for (int32_t e = 0; e < 4; ++e) {
        const auto row = static_cast<int32_t>(ends[e]);
        if (row >= to)
            continue;
        const double f = ends[e] - row;
        double* at = steps + (row - from);
        AddToStep(at, scales[e] * ((1.0 - f) * (1.0 - f) / 2.0));
        AddToStep(at + 1, scales[e] * (0.5 + f * (1.0 - f)));
        AddToStep(at + 2, scales[e] * (f * f / 2.0));
    }
}

// The runs of an edge between its four ends.
std::array<double, 3> RunsBetween(const double* ends) {
    return {ends[1] - ends[0], ends[2] - ends[1], ends[3] - ends[2]};
}

// Whether no run is as good as level.
bool Steep(const std::array<double, 3>& runs) {
    return std::abs(runs[0]) >= kNarrowestRun && std::abs(runs[1]) >= kNarrowestRun &&
           std::abs(runs[2]) >= kNarrowestRun;
}

} // namespace

CurveCoverage::~CurveCoverage() {
    if (mask)
        cairo_surface_destroy(mask);
}

void CurveCoverage::Begin(const IRECT& area, const Style& newStyle) {
    const int32_t width = std::max(area.R - area.L, 0);
    const int32_t height = std::max(area.B - area.T, 0);
    if (!mask || cairo_image_surface_get_width(mask) != width ||
        cairo_image_surface_get_height(mask) != height) {
        if (mask)
            cairo_surface_destroy(mask);
        mask = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
        if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(mask);
            mask = nullptr;
        }
        writtenFrom.assign(static_cast<size_t>(width), 0);
        writtenTo.assign(static_cast<size_t>(width), 0);
        columnInterior.assign(static_cast<size_t>(width), RowRun{});
        lineSecondDifferences.assign(static_cast<size_t>(height + kStepRowsPast), 0.0);
        areaSecondDifferences.assign(static_cast<size_t>(height + kStepRowsPast), 0.0);
        writtenFirstColumn = 0;
        writtenLastColumn = -1;
        inked = {};
        kept = false;
    }
    maskArea = area;
    style = newStyle;
    points.clear();
}

void CurveCoverage::AddPoint(double x, double y) {
    points.push_back(x - maskArea.L);
    points.push_back(y - maskArea.T);
}

bool CurveCoverage::SameStyleAsKept() const {
    return kept && keptArea == maskArea && keptStyle.lineWidth == style.lineWidth &&
           keptStyle.lineOpacity == style.lineOpacity && keptStyle.areaOpacity == style.areaOpacity &&
           keptStyle.base == style.base;
}

bool CurveCoverage::SameAsKept() const {
    return SameStyleAsKept() && keptPoints == points;
}

void CurveCoverage::End() {
    if (!mask || SameAsKept())
        return;
    Trace();
    keptArea = maskArea;
    keptStyle = style;
    keptPoints.swap(points);
    kept = true;
}

void CurveCoverage::Trace() {
    const int32_t width = cairo_image_surface_get_width(mask);
    withLine = style.lineWidth > 0.0 && style.lineOpacity > 0.0;
    withArea = style.areaOpacity > 0.0;
    radius = withLine ? style.lineWidth / 2.0 : 0.0;
    const auto sampleCount = static_cast<size_t>(width) * kSamplesPerColumn;
    samples.resize(sampleCount);
    // The sample positions that the curve's segments and joins may reach.
    constexpr double S = kSamplesPerColumn;
    const size_t count = points.size() / 2;
    int64_t newFirst = 0;
    int64_t newLast = -1;
    if (count >= 2) {
        double left = points[0];
        double right = points[0];
        for (size_t i = 1; i < count; ++i) {
            left = std::min(left, points[2 * i]);
            right = std::max(right, points[2 * i]);
        }
        newFirst = std::max<int64_t>(FloorInt((left - radius) * S - 0.5), 0);
        newLast = std::min<int64_t>(CeilInt((right + radius) * S), static_cast<int64_t>(sampleCount) - 1);
    }
    // A curve that starts as the one the mask holds (a live curve with new points at its end) keeps the
    // sample positions that only its unchanged segments and joins reach.
    keptBefore = newFirst;
    const size_t keptCount = keptPoints.size() / 2;
    if (SameStyleAsKept() && newFirst == touchedFirst && touchedFirst <= touchedLast) {
        size_t same = 0;
        while (same < count && same < keptCount && points[2 * same] == keptPoints[2 * same] &&
               points[2 * same + 1] == keptPoints[2 * same + 1])
            ++same;
        if (same >= 2) {
            // The segments from point same - 1 on, and the joins there, are new or gone.
            double changedLeft = points[2 * (same - 1)];
            for (size_t i = same; i < count; ++i)
                changedLeft = std::min(changedLeft, points[2 * i]);
            for (size_t i = same; i < keptCount; ++i)
                changedLeft = std::min(changedLeft, keptPoints[2 * i]);
            keptBefore = std::clamp<int64_t>(FloorInt((changedLeft - radius) * S - 0.5) - 1, newFirst,
                                             std::min(newLast, touchedLast) + 1);
        }
    }
    touchedFirst = newFirst;
    touchedLast = newLast;
    for (int64_t k = keptBefore; k <= touchedLast; ++k)
        samples[k] = Sample{};
    // Segments and joins wholly left of the kept positions' end added to them already.
    const double keptEnd = static_cast<double>(keptBefore) / S - radius - 1.0;
    for (size_t i = 1; i < count; ++i) {
        if (std::max(points[2 * i - 2], points[2 * i]) < keptEnd)
            continue;
        AddSegment(points[2 * i - 2], points[2 * i - 1], points[2 * i], points[2 * i + 1]);
        // Round joins at the inner points; the ends are cut square.
        if (i >= 2 && withLine)
            AddJoin(points[2 * i - 2], points[2 * i - 1]);
    }

    cairo_surface_flush(mask);
    int32_t first = 0;
    int32_t last = -1;
    if (touchedFirst <= touchedLast) {
        first = static_cast<int32_t>(touchedFirst / kSamplesPerColumn);
        last = static_cast<int32_t>(touchedLast / kSamplesPerColumn);
    }
    const int32_t height = cairo_image_surface_get_height(mask);
    const int32_t stride = cairo_image_surface_get_stride(mask);
    unsigned char* data = cairo_image_surface_get_data(mask);
    for (int32_t column = writtenFirstColumn; column <= writtenLastColumn; ++column) {
        if (column >= first && column <= last)
            continue;
        for (int32_t row = writtenFrom[column]; row < writtenTo[column]; ++row)
            data[static_cast<std::ptrdiff_t>(row) * stride + column] = 0;
        writtenFrom[column] = writtenTo[column] = 0;
        columnInterior[column] = RowRun{};
    }
    // The rectangle to paint through: the columns written and the highest to the lowest row written in them.
    inked = {};
    // Columns whose sample positions and neighbours' were all kept hold their values already.
    const int32_t firstChanged =
        static_cast<int32_t>(std::max<int64_t>(keptBefore - 2, 0) / kSamplesPerColumn);
    for (int32_t column = first; column <= last; ++column) {
        if (column >= firstChanged)
            WriteColumn(data, stride, height, column, writtenFrom[column], writtenTo[column]);
        if (writtenFrom[column] >= writtenTo[column])
            continue;
        if (inked.R <= inked.L)
            inked = {column, writtenFrom[column], column + 1, writtenTo[column]};
        inked.R = column + 1;
        inked.T = std::min(inked.T, writtenFrom[column]);
        inked.B = std::max(inked.B, writtenTo[column]);
    }
    writtenFirstColumn = first;
    writtenLastColumn = last;
    cairo_surface_mark_dirty(mask);
}

void CurveCoverage::AddSegment(double x0, double y0, double x1, double y1) {
    constexpr double S = kSamplesPerColumn;
    if (x1 < x0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const double dx = x1 - x0;
    const double dy = y1 - y0;

    if (withArea) {
        // The area: per stretch of a sample position, the length spanned and the highest and lowest point of
        // the curve over it (held within the mask and above the base).
        const double base = std::max(style.base - maskArea.T, 0.0);
        const double slope = dx > 0.0 ? dy / dx : 0.0;
        auto held = [&](double x) { return std::clamp(y0 + (x - x0) * slope, 0.0, base); };
        const int64_t first = FloorInt(x0 * S);
        const int64_t last = CeilInt(x1 * S) - 1;
        for (int64_t k = std::max(first, keptBefore); k <= std::min(last, touchedLast); ++k) {
            const double from = std::max(x0, k / S);
            const double to = std::min(x1, (k + 1) / S);
            if (!(to > from))
                continue;
            const double a = held(from);
            const double b = held(to);
            samples[k].spanned += to - from;
            samples[k].areaHigh = std::min({samples[k].areaHigh, a, b});
            samples[k].areaLow = std::max({samples[k].areaLow, a, b});
        }
    }

    const double squaredLength = dx * dx + dy * dy;
    if (!withLine || !(squaredLength > 0.0))
        return;
    // The line's body: the points p with 0 <= (p - P0).u <= length and |(p - P0).n| <= radius, u the
    // segment's direction and n its normal; on the vertical line through each sample position both are ranges
    // of y: within the radius of the centre line, y = y0 + d dy/dx -+ radius length/dx (d the distance from
    // x0), and between the perpendiculars through the ends, y0 - d dx/dy and that + length^2/dy.
    const double length = std::sqrt(squaredLength);
    const bool upright = dx < kParallel * length;
    const bool level = std::abs(dy) < kParallel * length;
    const double reach = radius * std::abs(dy) / length;
    const int64_t first = CeilInt((x0 - reach) * S - 0.5);
    const int64_t last = FloorInt((x1 + reach) * S - 0.5);
    const double slope = upright ? 0.0 : dy / dx;
    const double halfWidth = upright ? 0.0 : radius * length / dx;
    const int64_t from = std::max(first, keptBefore);
    const int64_t to = std::min(last, touchedLast);
    if (!upright && !level) {
        // The usual segment, sloping.
        const double across = dx / dy;
        const double between = squaredLength / dy;
        for (int64_t k = from; k <= to; ++k) {
            const double d = (k + 0.5) / S - x0;
            const double centre = y0 + d * slope;
            const double a = y0 - d * across;
            const double b = a + between;
            const double top = std::max(centre - halfWidth, std::min(a, b));
            const double bottom = std::min(centre + halfWidth, std::max(a, b));
            if (top <= bottom) {
                samples[k].lineTop = std::min(samples[k].lineTop, top);
                samples[k].lineBottom = std::max(samples[k].lineBottom, bottom);
            }
        }
        return;
    }
    // Upright: the range between the ends; level: the band about the centre line.
    for (int64_t k = from; k <= to; ++k) {
        const double d = (k + 0.5) / S - x0;
        double top = std::min(y0, y1);
        double bottom = std::max(y0, y1);
        if (!upright) {
            const double centre = y0 + d * slope;
            top = centre - halfWidth;
            bottom = centre + halfWidth;
        }
        if (top <= bottom) {
            samples[k].lineTop = std::min(samples[k].lineTop, top);
            samples[k].lineBottom = std::max(samples[k].lineBottom, bottom);
        }
    }
}

void CurveCoverage::AddJoin(double x, double y) {
    constexpr double S = kSamplesPerColumn;
    const int64_t first = std::max<int64_t>(CeilInt((x - radius) * S - 0.5), keptBefore);
    const int64_t last = std::min<int64_t>(FloorInt((x + radius) * S - 0.5), touchedLast);
    const double squaredRadius = radius * radius;
    // Mostly the segments on both sides cover the circle already, which leaves the extent as it is; taking
    // the circle's extent anyway costs less than a branch that the curve's turns decide, where a curve with
    // a point to each pixel turns at every one (crowded points, whose circles are covered, cost a little
    // more).
    for (int64_t k = first; k <= last; ++k) {
        const double d = (k + 0.5) / S - x;
        const double h = std::sqrt(std::max(squaredRadius - d * d, 0.0));
        samples[k].lineTop = std::min(samples[k].lineTop, y - h);
        samples[k].lineBottom = std::max(samples[k].lineBottom, y + h);
    }
}

void CurveCoverage::WriteColumn(unsigned char* data, int32_t stride, int32_t height, int32_t column,
                                int32_t& from, int32_t& to) {
    // The column's value in a row is that of the line's share of it and the area's: the line's share is the
    // sum, over the stretches between neighbouring edges, of the stretch's length times the share of the row
    // below its top edge less the share below its bottom edge; the area's, over the sample positions, of the
    // weight times the share below the area's top. Each such share, as a function of the row, is 0 above its
    // edge, 1 below it and straight within it, so it is added as its second differences, which only the
    // rows at the ends of the edge's run hold, and the rows' values are summed up twice from the top.
    const double base = style.base - maskArea.T;
    const int64_t first = static_cast<int64_t>(column) * kSamplesPerColumn;
    ColumnCurve curve;
    ReadColumnLine(first, curve);
    ReadColumnArea(first, base, curve);
    PlaceColumnRows(base, height, curve);
    AddLineSteps(curve);
    for (const ColumnCurve::AreaSample& area : curve.areas) {
        if (area.weight > 0.0)
            AddRampSteps(areaSecondDifferences.data(), curve.from, curve.bandTo, area.high, area.low,
                         area.weight);
    }
    unsigned char* pixel = data + column;
    WriteBand(pixel, stride, curve, base);
    WriteBelowBand(pixel, stride, column, curve, base);
    // What the column held before outside its new rows.
    FillRows(pixel, stride, from, std::min(to, curve.from), 0);
    FillRows(pixel, stride, std::max(from, curve.to), to, 0);
    from = curve.from;
    to = curve.to;
}

// The line's extent at the column's edges and at its sample positions, taken as straight between them
// (halfway to a neighbour where the line stops before it): the share of a row that the line covers is then
// that of the rows between straight top and bottom edges, exact for a straight line at any slope.
[[gnu::always_inline]] inline void CurveCoverage::ReadColumnLine(int64_t first, ColumnCurve& curve) const {
    bool* lines = curve.lines;
    double* tops = curve.tops;
    double* bottoms = curve.bottoms;
    // The positions first - 1 to first + kSamplesPerColumn, all held by this curve in most columns.
    const bool allHeld = withLine && first - 1 >= touchedFirst && first + kSamplesPerColumn <= touchedLast;
    for (int32_t e = 0; e < kColumnEdges; ++e) {
        const int64_t k = first - 1 + e;
        const bool held = allHeld || (withLine && k >= touchedFirst && k <= touchedLast);
        const double top = held ? samples[k].lineTop : kEmptyTop;
        const double bottom = held ? samples[k].lineBottom : -kEmptyTop;
        lines[e] = top <= bottom;
        tops[e] = lines[e] ? top : 0.0;
        bottoms[e] = lines[e] ? bottom : 0.0;
    }
    auto edgeBeside = [&](int32_t side, int32_t inner) {
        if (lines[side] && lines[inner]) {
            tops[side] = (tops[inner] + tops[side]) / 2.0;
            bottoms[side] = (bottoms[inner] + bottoms[side]) / 2.0;
        } else {
            lines[side] = lines[inner];
            tops[side] = tops[inner];
            bottoms[side] = bottoms[inner];
        }
    };
    edgeBeside(0, 1);
    edgeBeside(kColumnEdges - 1, kColumnEdges - 2);
}

// Per sample position, the share of the column's stretch that the area spans, and its top's run.
[[gnu::always_inline]] inline void CurveCoverage::ReadColumnArea(int64_t first, double base,
                                                                 ColumnCurve& curve) const {
    constexpr double S = kSamplesPerColumn;
    for (int32_t s = 0; s < kSamplesPerColumn; ++s) {
        const int64_t k = first + s;
        curve.areas[s] = {0.0, 0.0, 0.0};
        if (withArea && k >= touchedFirst && k <= touchedLast && samples[k].spanned > 0.0 &&
            samples[k].areaHigh < base)
            curve.areas[s] = {std::min(samples[k].spanned * S, 1.0), samples[k].areaHigh, samples[k].areaLow};
    }
}

// The rows that some share changes in; below them the line covers nothing and the area all.
[[gnu::always_inline]] inline void CurveCoverage::PlaceColumnRows(double base, int32_t height,
                                                                  ColumnCurve& curve) const {
    double top = kInfinity;
    double bottom = -kInfinity;
    for (int32_t e = 0; e < kColumnEdges; ++e) {
        if (curve.lines[e]) {
            top = std::min(top, curve.tops[e]);
            bottom = std::max(bottom, curve.bottoms[e]);
        }
    }
    double areaWeight = 0.0;
    for (const ColumnCurve::AreaSample& area : curve.areas) {
        if (area.weight > 0.0) {
            top = std::min(top, area.high);
            bottom = std::max(bottom, area.low);
            areaWeight += area.weight;
        }
    }
    if (!(top <= bottom))
        top = bottom = 0.0;
    curve.top = top;
    curve.bottom = bottom;
    curve.areaWeight = areaWeight;
    curve.from = std::clamp(FloorInt(top), 0, height);
    curve.bandTo = std::clamp(CeilInt(bottom), curve.from, height);
    curve.to = areaWeight > 0.0 ? std::clamp(CeilInt(base), curve.bandTo, height) : curve.bandTo;
    // Rows wholly within the area: those above the base.
    curve.areaEnd = areaWeight > 0.0 ? std::clamp(FloorInt(base), 0, height) : 0;
}

// The steps of the line's top and bottom edges.
[[gnu::always_inline]] inline void CurveCoverage::AddLineSteps(const ColumnCurve& curve) {
    // The usual column: the line at all its edges, no stretch as good as level and all within the mask. Its
    // steps are those that AddEdgeSteps adds, in the same order, without the checks that it does not need.
    const std::array<double, 3> topRuns = RunsBetween(curve.tops);
    const std::array<double, 3> bottomRuns = RunsBetween(curve.bottoms);
    static_assert(kColumnEdges == 4, "the usual column's steps are written out for two sample positions");
    const bool* lines = curve.lines;
    if (lines[0] && lines[1] && lines[2] && lines[3] && curve.top >= curve.from &&
        curve.bottom < kPositionLimit && Steep(topRuns) && Steep(bottomRuns)) {
        double* lineSteps = lineSecondDifferences.data();
        AddEdgeEnds(lineSteps, curve.from, curve.bandTo, curve.tops, topRuns, 1.0);
        AddEdgeEnds(lineSteps, curve.from, curve.bandTo, curve.bottoms, bottomRuns, -1.0);
    } else if (curve.top >= curve.from) {
        AddEdgeSteps(curve, curve.tops, 1.0);
        AddEdgeSteps(curve, curve.bottoms, -1.0);
    } else {
        AddStretchSteps(curve);
    }
}

// Each edge of the line, top and bottom, runs straight between its values at the edges: each stretch adds its
// length over its run times the ends' steps, so the ends shared by neighbouring stretches are added once
// (stretches where the line ends, or as good as level, add a top's at their middle).
[[gnu::always_inline]] inline void CurveCoverage::AddEdgeSteps(const ColumnCurve& curve, const double* ends,
                                                               double sign) {
    constexpr double S = kSamplesPerColumn;
    const bool* lines = curve.lines;
    double* lineSteps = lineSecondDifferences.data();
    double scales[kColumnEdges] = {};
    for (int32_t i = 0; i + 1 < kColumnEdges; ++i) {
        if (!lines[i] && !lines[i + 1])
            continue;
        const double stretch = sign * (i == 0 || i == kColumnEdges - 2 ? 0.5 / S : 1.0 / S);
        if (!lines[i] || !lines[i + 1]) {
            AddSharpSteps(lineSteps, curve.from, curve.bandTo, lines[i] ? ends[i] : ends[i + 1],
                          stretch / 2.0);
            continue;
        }
        const double run = ends[i + 1] - ends[i];
        if (std::abs(run) < kNarrowestRun) {
            AddSharpSteps(lineSteps, curve.from, curve.bandTo, (ends[i] + ends[i + 1]) / 2.0, stretch);
            continue;
        }
        scales[i] += stretch / run;
        scales[i + 1] -= stretch / run;
    }
    // Every end lies at or below the band's first row here.
    for (int32_t i = 0; i < kColumnEdges; ++i) {
        if (scales[i] != 0.0)
            AddEndSteps(lineSteps, curve.from, curve.bandTo, ends[i], scales[i], curve.from);
    }
}

// A line that reaches above the mask: each stretch on its own, the sums starting with its shares in the first
// rows.
void CurveCoverage::AddStretchSteps(const ColumnCurve& curve) {
    constexpr double S = kSamplesPerColumn;
    const bool* lines = curve.lines;
    const double* tops = curve.tops;
    const double* bottoms = curve.bottoms;
    double* lineSteps = lineSecondDifferences.data();
    for (int32_t i = 0; i + 1 < kColumnEdges; ++i) {
        if (!lines[i] && !lines[i + 1])
            continue;
        const int32_t a = lines[i] ? i : i + 1;
        const int32_t b = lines[i + 1] ? i + 1 : i;
        const double stretch = i == 0 || i == kColumnEdges - 2 ? 0.5 / S : 1.0 / S;
        const double length = lines[i] && lines[i + 1] ? stretch : stretch / 2.0;
        AddRampSteps(lineSteps, curve.from, curve.bandTo, std::min(tops[a], tops[b]),
                     std::max(tops[a], tops[b]), length);
        AddRampSteps(lineSteps, curve.from, curve.bandTo, std::min(bottoms[a], bottoms[b]),
                     std::max(bottoms[a], bottoms[b]), -length);
    }
}

// The band's rows from its shares, summed twice from its top: the area's count in the rows above the base,
// and the row that the base crosses (the one after them, where it lies in the band) takes its share directly.
// Two rows at a time where the rows allow; the steps are left cleared.
[[gnu::always_inline]] inline void CurveCoverage::WriteBand(unsigned char* pixel, int32_t stride,
                                                            const ColumnCurve& curve, double base) {
    const MaskValueOf valueOf(style.lineOpacity, style.areaOpacity, kSamplesPerColumn);
    double* lineSteps = lineSecondDifferences.data();
    double* areaSteps = areaSecondDifferences.data();
    const int32_t bandRows = curve.bandTo - curve.from;
    const int32_t areaRows = std::clamp(curve.areaEnd - curve.from, 0, bandRows);
    int32_t crossedRow = -1;
    if (curve.areaWeight > 0.0 && FloorInt(base) < base)
        crossedRow = FloorInt(base);
    // The next row's shares, its steps cleared as they are taken.
    StepSums lineSums{lineSteps};
    StepSums areaSums{areaSteps};
    unsigned char* out = pixel + static_cast<std::ptrdiff_t>(curve.from) * stride;
    auto putPair = [&](__m128i values) {
        out[0] = static_cast<unsigned char>(_mm_cvtsi128_si32(values));
        out[stride] = static_cast<unsigned char>(_mm_cvtsi128_si32(_mm_srli_si128(values, 4)));
        out += 2 * static_cast<std::ptrdiff_t>(stride);
    };
    auto put = [&](double lineShare, double areaShare) {
        *out = valueOf(lineShare, areaShare);
        out += stride;
    };
    int32_t i = 0;
    for (; i + 1 < areaRows; i += 2) {
        const double upperLine = lineSums.Next(i);
        const double upperArea = areaSums.Next(i);
        const double lowerLine = lineSums.Next(i + 1);
        putPair(valueOf(_mm_set_pd(lowerLine, upperLine), _mm_set_pd(areaSums.Next(i + 1), upperArea)));
    }
    if (i < areaRows) {
        const double lineShare = lineSums.Next(i);
        put(lineShare, areaSums.Next(i));
        ++i;
    }
    if (i < bandRows && curve.from + i == crossedRow) {
        put(lineSums.Next(i), AreaInBaseRow(curve, base, crossedRow));
        ++i;
    }
    for (; i + 1 < bandRows; i += 2) {
        const double upperLine = lineSums.Next(i);
        putPair(valueOf(_mm_set_pd(lineSums.Next(i + 1), upperLine), _mm_setzero_pd()));
    }
    if (i < bandRows)
        put(lineSums.Next(i), 0.0);
    std::fill_n(lineSteps + bandRows, kStepRowsPast, 0.0);
    if (curve.areaWeight > 0.0) {
        // The area's steps below the rows above the base, whose sums are not needed.
        for (int32_t k = areaRows; k < bandRows + kStepRowsPast; ++k)
            areaSteps[k] = 0.0;
    }
}

// Below the band: the area's interior run of one value, rewritten only where the column did not hold that
// value before (a curve that moves a little rewrites little), and the rows that the base crosses.
[[gnu::always_inline]] inline void CurveCoverage::WriteBelowBand(unsigned char* pixel, int32_t stride,
                                                                 int32_t column, const ColumnCurve& curve,
                                                                 double base) {
    const MaskValueOf valueOf(style.lineOpacity, style.areaOpacity, kSamplesPerColumn);
    RowRun interior{};
    if (curve.areaEnd > curve.bandTo)
        interior = {curve.bandTo, curve.areaEnd, valueOf(0.0, curve.areaWeight)};
    RowRun& previous = columnInterior[column];
    if (interior.value == previous.value && interior.to > interior.from) {
        FillRows(pixel, stride, interior.from, std::min(interior.to, previous.from), interior.value);
        FillRows(pixel, stride, std::max(interior.from, previous.to), interior.to, interior.value);
    } else {
        FillRows(pixel, stride, interior.from, interior.to, interior.value);
    }
    previous = interior;
    for (int32_t row = std::max(curve.bandTo, curve.areaEnd); row < curve.to; ++row)
        pixel[static_cast<std::ptrdiff_t>(row) * stride] = valueOf(0.0, AreaInBaseRow(curve, base, row));
}

// The area's share of a row that the base crosses, from the run of its top directly.
[[gnu::always_inline]] inline double CurveCoverage::AreaInBaseRow(const ColumnCurve& curve, double base,
                                                                  int32_t row) {
    double area = 0.0;
    for (const ColumnCurve::AreaSample& sample : curve.areas) {
        if (sample.weight > 0.0)
            area += sample.weight * RampRowCoverage(sample.high, sample.low, base, row);
    }
    return area;
}

void CurveCoverage::Paint(cairo_t* context, int32_t top, int32_t bottom) const {
    // Through one rectangle: cairo paints a clip of many boxes box by box, at a cost per box that exceeds
    // the mask's zeros it would leave out.
    const int32_t from = std::max(inked.T, top - maskArea.T);
    const int32_t to = std::min(inked.B, bottom - maskArea.T);
    if (!mask || inked.R <= inked.L || from >= to)
        return;
    cairo_save(context);
    cairo_new_path(context);
    cairo_rectangle(context, maskArea.L + inked.L, maskArea.T + from, inked.R - inked.L, to - from);
    cairo_clip(context);
    cairo_mask_surface(context, mask, maskArea.L, maskArea.T);
    cairo_restore(context);
}

void CurveCoverage::PaintSplit(cairo_t* context, double split, const IARGB& above, double aboveAlpha,
                               const IARGB& below, double belowAlpha) const {
    if (!mask || inked.R <= inked.L)
        return;
    split = std::clamp(split, static_cast<double>(maskArea.T), static_cast<double>(maskArea.B));
    const auto row = static_cast<int32_t>(std::floor(split));
    const double share = split - row;
    // Each row once in the colour of its side, the crossed row in both.
    SetSourceColour(context, above, aboveAlpha);
    Paint(context, maskArea.T, row);
    if (share > 0.0) {
        SetSourceColour(context, above, aboveAlpha * share);
        Paint(context, row, row + 1);
        SetSourceColour(context, below, belowAlpha * (1.0 - share));
        Paint(context, row, row + 1);
    }
    SetSourceColour(context, below, belowAlpha);
    Paint(context, share > 0.0 ? row + 1 : row, maskArea.B);
}

uint8_t CurveCoverage::At(int32_t x, int32_t y) const {
    if (!mask || x < maskArea.L || x >= maskArea.R || y < maskArea.T || y >= maskArea.B)
        return 0;
    const unsigned char* data = cairo_image_surface_get_data(mask);
    const int32_t stride = cairo_image_surface_get_stride(mask);
    return data[static_cast<std::ptrdiff_t>(y - maskArea.T) * stride + (x - maskArea.L)];
}

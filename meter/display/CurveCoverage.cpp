#include "meter/display/CurveCoverage.h"

#include "meter/display/MaskBlend.h"
#include "meter/display/corvane_cairo_gui.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Below this a direction component counts as zero (a segment parallel to an axis).
constexpr double kParallel = 1e-12;

int32_t ClampRow(double y, int32_t height) {
    return static_cast<int32_t>(std::clamp(y, 0.0, static_cast<double>(height)));
}

unsigned char MaskValue(double opacity) {
    return static_cast<unsigned char>(std::clamp(opacity, 0.0, 1.0) * 255.0 + 0.5);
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

} // namespace

CurveCoverage::ColumnShape CurveCoverage::UnknownShape() {
    ColumnShape shape;
    shape.fill(std::numeric_limits<double>::quiet_NaN());
    return shape;
}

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
        columnBulk.assign(static_cast<size_t>(width), RowRun{});
        columnShapes.assign(static_cast<size_t>(width), UnknownShape());
        columnRuns.resize(static_cast<size_t>(height) + 1);
        writtenFirstColumn = 0;
        writtenLastColumn = -1;
        inked.clear();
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

bool CurveCoverage::SameAsKept() const {
    return kept && keptArea == maskArea && keptStyle.lineWidth == style.lineWidth &&
           keptStyle.lineOpacity == style.lineOpacity && keptStyle.areaOpacity == style.areaOpacity &&
           keptStyle.base == style.base && keptPoints == points;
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
    // The shapes kept per column hold for the style they were written in.
    if (!kept || keptStyle.lineOpacity != style.lineOpacity || keptStyle.areaOpacity != style.areaOpacity ||
        keptStyle.base != style.base || keptArea != maskArea)
        std::fill(columnShapes.begin(), columnShapes.end(), UnknownShape());
    const int32_t width = cairo_image_surface_get_width(mask);
    withLine = style.lineWidth > 0.0 && style.lineOpacity > 0.0;
    withArea = style.areaOpacity > 0.0;
    radius = withLine ? style.lineWidth / 2.0 : 0.0;
    const auto samples = static_cast<size_t>(width) * kSamplesPerColumn;
    lineTop.resize(samples);
    lineBottom.resize(samples);
    spanned.resize(samples);
    areaHigh.resize(samples);
    areaLow.resize(samples);
    touchedFirst = 0;
    touchedLast = -1;
    const size_t count = points.size() / 2;
    for (size_t i = 1; i < count; ++i) {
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
    const int32_t stride = cairo_image_surface_get_stride(mask);
    unsigned char* data = cairo_image_surface_get_data(mask);
    for (int32_t column = writtenFirstColumn; column <= writtenLastColumn; ++column) {
        if (column >= first && column <= last)
            continue;
        for (int32_t row = writtenFrom[column]; row < writtenTo[column]; ++row)
            data[static_cast<std::ptrdiff_t>(row) * stride + column] = 0;
        writtenFrom[column] = writtenTo[column] = 0;
        columnBulk[column] = RowRun{};
        columnShapes[column] = UnknownShape();
    }
    // The boxes to paint: a few columns each, from the highest to the lowest row written in them.
    inked.clear();
    for (int32_t column = first; column <= last; ++column) {
        WriteColumn(column, writtenFrom[column], writtenTo[column]);
        if (writtenFrom[column] >= writtenTo[column])
            continue;
        const int32_t group = column / kColumnsPerBox;
        if (inked.empty() || inked.back().R <= group * kColumnsPerBox || inked.back().R != column) {
            inked.push_back({column, writtenFrom[column], column + 1, writtenTo[column]});
        } else {
            IRECT& box = inked.back();
            box.R = column + 1;
            box.T = std::min(box.T, writtenFrom[column]);
            box.B = std::max(box.B, writtenTo[column]);
        }
    }
    writtenFirstColumn = first;
    writtenLastColumn = last;
    cairo_surface_mark_dirty(mask);
}

void CurveCoverage::Touch(int64_t first, int64_t last) {
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, static_cast<int64_t>(lineTop.size()) - 1);
    if (first > last)
        return;
    auto reset = [this](int64_t from, int64_t to) {
        for (int64_t k = from; k < to; ++k) {
            lineTop[k] = kInfinity;
            lineBottom[k] = -kInfinity;
            spanned[k] = 0.0;
            areaHigh[k] = kInfinity;
            areaLow[k] = -kInfinity;
        }
    };
    if (touchedFirst > touchedLast) {
        reset(first, last + 1);
        touchedFirst = first;
        touchedLast = last;
        return;
    }
    if (first < touchedFirst) {
        reset(first, touchedFirst);
        touchedFirst = first;
    }
    if (last > touchedLast) {
        reset(touchedLast + 1, last + 1);
        touchedLast = last;
    }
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
        auto held = [&](double x) { return std::clamp(dx > 0.0 ? y0 + (x - x0) / dx * dy : y0, 0.0, base); };
        const auto first = static_cast<int64_t>(std::floor(x0 * S));
        const auto last = static_cast<int64_t>(std::ceil(x1 * S)) - 1;
        Touch(first, last);
        for (int64_t k = std::max(first, touchedFirst); k <= std::min(last, touchedLast); ++k) {
            const double from = std::max(x0, k / S);
            const double to = std::min(x1, (k + 1) / S);
            if (!(to > from))
                continue;
            const double a = held(from);
            const double b = held(to);
            spanned[k] += to - from;
            areaHigh[k] = std::min({areaHigh[k], a, b});
            areaLow[k] = std::max({areaLow[k], a, b});
        }
    }

    const double length = std::sqrt(dx * dx + dy * dy);
    if (!withLine || !(length > 0.0))
        return;
    // The line's body: the points p with 0 <= (p - P0).u <= length and |(p - P0).n| <= radius, u the
    // segment's direction and n its normal; on the vertical line through each sample position both are ranges
    // of y.
    const double ux = dx / length;
    const double uy = dy / length;
    const double reach = radius * std::abs(uy);
    const auto first = static_cast<int64_t>(std::ceil((x0 - reach) * S - 0.5));
    const auto last = static_cast<int64_t>(std::floor((x1 + reach) * S - 0.5));
    Touch(first, last);
    const bool upright = ux < kParallel;
    const bool level = std::abs(uy) < kParallel;
    const double acrossScale = upright ? 0.0 : 1.0 / ux;
    const double alongScale = level ? 0.0 : 1.0 / uy;
    for (int64_t k = std::max(first, touchedFirst); k <= std::min(last, touchedLast); ++k) {
        const double d = (k + 0.5) / S - x0;
        double top = std::min(y0, y1);
        double bottom = std::max(y0, y1);
        if (!upright) {
            // Within the radius of the centre line...
            top = y0 + (d * uy - radius) * acrossScale;
            bottom = y0 + (d * uy + radius) * acrossScale;
            // ...and between the perpendiculars through the ends.
            if (!level) {
                const double a = y0 - d * ux * alongScale;
                const double b = y0 + (length - d * ux) * alongScale;
                top = std::max(top, std::min(a, b));
                bottom = std::min(bottom, std::max(a, b));
            }
        }
        if (top <= bottom) {
            lineTop[k] = std::min(lineTop[k], top);
            lineBottom[k] = std::max(lineBottom[k], bottom);
        }
    }
}

void CurveCoverage::AddJoin(double x, double y) {
    constexpr double S = kSamplesPerColumn;
    const auto first = static_cast<int64_t>(std::ceil((x - radius) * S - 0.5));
    const auto last = static_cast<int64_t>(std::floor((x + radius) * S - 0.5));
    Touch(first, last);
    for (int64_t k = std::max(first, touchedFirst); k <= std::min(last, touchedLast); ++k) {
        const double d = (k + 0.5) / S - x;
        const double h = std::sqrt(std::max(radius * radius - d * d, 0.0));
        lineTop[k] = std::min(lineTop[k], y - h);
        lineBottom[k] = std::max(lineBottom[k], y + h);
    }
}

void CurveCoverage::WriteColumn(int32_t column, int32_t& from, int32_t& to) {
    const int32_t height = cairo_image_surface_get_height(mask);
    const int32_t stride = cairo_image_surface_get_stride(mask);
    unsigned char* pixel = cairo_image_surface_get_data(mask) + column;
    const double base = style.base - maskArea.T;

    // The line's extent at the column's edges and at its sample positions, taken as straight between them
    // (halfway to a neighbour where the line stops before it): the share of a row that the line covers is
    // then that of the rows between straight top and bottom edges, exact for a straight line at any slope.
    struct Edge {
        bool line;
        double top;
        double bottom;
    } edges[kSamplesPerColumn + 2];
    auto lineAt = [&](int64_t k) {
        if (!withLine || k < touchedFirst || k > touchedLast || !(lineTop[k] <= lineBottom[k]))
            return Edge{false, 0.0, 0.0};
        return Edge{true, lineTop[k], lineBottom[k]};
    };
    const int64_t first = static_cast<int64_t>(column) * kSamplesPerColumn;
    for (int32_t s = 0; s < kSamplesPerColumn; ++s)
        edges[s + 1] = lineAt(first + s);
    auto edgeBeside = [&](const Edge& inner, int64_t neighbour) {
        const Edge outer = lineAt(neighbour);
        if (!inner.line || !outer.line)
            return inner;
        return Edge{true, (inner.top + outer.top) / 2.0, (inner.bottom + outer.bottom) / 2.0};
    };
    edges[0] = edgeBeside(edges[1], first - 1);
    edges[kSamplesPerColumn + 1] = edgeBeside(edges[kSamplesPerColumn], first + kSamplesPerColumn);
    // The stretch of the column from each edge to the next.
    constexpr double S = kSamplesPerColumn;
    auto stretchLength = [&](int32_t i) { return i == 0 || i == kSamplesPerColumn ? 0.5 / S : 1.0 / S; };

    struct AreaSample {
        double weight;
        double high;
        double low;
    } areas[kSamplesPerColumn];
    // The rows that hold the line's top or bottom at an edge, an end of the run of the area's top, or the
    // base. Between two of them each share of a row is the same from row to row or grows evenly, and so does
    // the value.
    int32_t breaks[2 * (kSamplesPerColumn + 2) + 2 * kSamplesPerColumn + 1];
    int32_t breakCount = 0;
    double top = kInfinity;
    double bottom = -kInfinity;
    for (const Edge& edge : edges) {
        if (!edge.line)
            continue;
        top = std::min(top, edge.top);
        bottom = std::max(bottom, edge.bottom);
        breaks[breakCount++] = ClampRow(std::floor(edge.top), height);
        breaks[breakCount++] = ClampRow(std::floor(edge.bottom), height);
    }
    for (int32_t s = 0; s < kSamplesPerColumn; ++s) {
        const int64_t k = first + s;
        AreaSample& area = areas[s];
        area = {0.0, 0.0, 0.0};
        if (!withArea || k < touchedFirst || k > touchedLast || !(spanned[k] > 0.0) || !(areaHigh[k] < base))
            continue;
        area = {std::min(spanned[k] * S, 1.0), areaHigh[k], areaLow[k]};
        top = std::min(top, area.high);
        bottom = std::max(bottom, base);
        breaks[breakCount++] = ClampRow(std::floor(area.high), height);
        breaks[breakCount++] = ClampRow(std::floor(area.low), height);
    }
    // A column whose line and area are as they were last time holds its values already.
    ColumnShape shape;
    size_t n = 0;
    for (const Edge& edge : edges) {
        shape[n++] = edge.line ? edge.top : kInfinity;
        shape[n++] = edge.line ? edge.bottom : kInfinity;
    }
    for (const AreaSample& area : areas) {
        shape[n++] = area.weight;
        shape[n++] = area.high;
        shape[n++] = area.low;
    }
    if (shape == columnShapes[column])
        return;
    columnShapes[column] = shape;
    int32_t newFrom = 0;
    int32_t newTo = 0;
    if (top <= bottom) {
        newFrom = ClampRow(std::floor(top), height);
        newTo = ClampRow(std::ceil(bottom), height);
    }
    if (withArea && top <= bottom)
        breaks[breakCount++] = ClampRow(std::floor(base), height);
    for (int32_t i = 1; i < breakCount; ++i) {
        const int32_t at = breaks[i];
        int32_t j = i;
        for (; j > 0 && breaks[j - 1] > at; --j)
            breaks[j] = breaks[j - 1];
        breaks[j] = at;
    }

    // Each stretch's line: its weight and the highest and lowest of its top and of its bottom edge.
    struct Piece {
        double length;
        double topHigh;
        double topLow;
        double bottomHigh;
        double bottomLow;
    } pieces[kSamplesPerColumn + 1];
    int32_t pieceCount = 0;
    for (int32_t i = 0; i <= kSamplesPerColumn; ++i) {
        const Edge& left = edges[i];
        const Edge& right = edges[i + 1];
        if (!left.line && !right.line)
            continue;
        const Edge& a = left.line ? left : right;
        const Edge& b = right.line ? right : left;
        pieces[pieceCount++] = {left.line && right.line ? stretchLength(i) : stretchLength(i) / 2.0,
                                std::min(a.top, b.top), std::max(a.top, b.top), std::min(a.bottom, b.bottom),
                                std::max(a.bottom, b.bottom)};
    }
    auto opacity = [&](int32_t row) {
        const double rowTop = row;
        const double rowEnd = row + 1.0;
        double line = 0.0;
        for (int32_t i = 0; i < pieceCount; ++i) {
            const Piece& piece = pieces[i];
            // Rows wholly above or below the stretch's line, or wholly within it, need no integral.
            if (rowEnd <= piece.topHigh || rowTop >= piece.bottomLow)
                continue;
            if (rowTop >= piece.topLow && rowEnd <= piece.bottomHigh)
                line += piece.length;
            else
                line += piece.length * (RampRowCoverage(piece.topHigh, piece.topLow, kInfinity, row) -
                                        RampRowCoverage(piece.bottomHigh, piece.bottomLow, kInfinity, row));
        }
        double area = 0.0;
        for (const AreaSample& sample : areas) {
            if (sample.weight <= 0.0 || rowEnd <= sample.high)
                continue;
            if (rowTop >= sample.low && rowEnd <= base)
                area += sample.weight;
            else
                area += sample.weight * RampRowCoverage(sample.high, sample.low, base, row);
        }
        return 1.0 - (1.0 - style.areaOpacity * area / S) * (1.0 - style.lineOpacity * line);
    };
    auto store = [&](int32_t row, unsigned char v) { pixel[static_cast<std::ptrdiff_t>(row) * stride] = v; };
    auto fill = [&](int32_t fromRow, int32_t toRow, unsigned char v) {
        for (int32_t row = fromRow; row < toRow; ++row)
            store(row, v);
    };
    // Runs of rows of one value are written last, the longest of them (the bulk) only where the column did
    // not hold that value before: a curve that moves a little rewrites little.
    RowRun bulk{};
    int32_t runCount = 0;
    auto stretch = [&](int32_t first, int32_t end) {
        if (end <= first)
            return;
        const double start = opacity(first);
        const double step = end - first > 1 ? opacity(first + 1) - start : 0.0;
        const unsigned char firstValue = MaskValue(start);
        if (MaskValue(start + step * (end - 1 - first)) == firstValue) {
            columnRuns[runCount++] = {first, end, firstValue};
            if (end - first > bulk.to - bulk.from)
                bulk = columnRuns[runCount - 1];
            return;
        }
        for (int32_t row = first; row < end; ++row)
            store(row, MaskValue(start + step * (row - first)));
    };
    int32_t row = newFrom;
    for (int32_t i = 0; i < breakCount && row < newTo; ++i) {
        const int32_t at = breaks[i];
        if (at < row)
            continue;
        if (at >= newTo)
            break;
        stretch(row, at);
        store(at, MaskValue(opacity(at)));
        row = at + 1;
    }
    stretch(row, newTo);
    RowRun& previousBulk = columnBulk[column];
    for (int32_t i = 0; i < runCount; ++i) {
        const RowRun& run = columnRuns[i];
        if (run.from == bulk.from && run.value == previousBulk.value) {
            fill(run.from, std::min(run.to, previousBulk.from), run.value);
            fill(std::max(run.from, previousBulk.to), run.to, run.value);
        } else {
            fill(run.from, run.to, run.value);
        }
    }
    previousBulk = bulk;
    // What the column held before outside its new rows.
    fill(from, std::min(to, newFrom), 0);
    fill(std::max(from, newTo), to, 0);
    from = newFrom;
    to = newTo;
}

void CurveCoverage::BlendRows(MaskBlend& blend, int32_t top, int32_t bottom, uint32_t pixel) const {
    const MaskBlend::Mask values{cairo_image_surface_get_data(mask), cairo_image_surface_get_stride(mask),
                                 maskArea.L, maskArea.T};
    blend.Blend(values, inked, top - maskArea.T, bottom - maskArea.T, pixel);
}

void CurveCoverage::Paint(cairo_t* context, int32_t top, int32_t bottom) const {
    if (!mask || inked.empty())
        return;
    MaskBlend blend(context);
    if (const std::optional<uint32_t> pixel = blend.SourcePixel()) {
        BlendRows(blend, top, bottom, *pixel);
        return;
    }
    top -= maskArea.T;
    bottom -= maskArea.T;
    bool any = false;
    cairo_save(context);
    cairo_new_path(context);
    for (const IRECT& box : inked) {
        const int32_t from = std::max(box.T, top);
        const int32_t to = std::min(box.B, bottom);
        if (from >= to)
            continue;
        cairo_rectangle(context, maskArea.L + box.L, maskArea.T + from, box.R - box.L, to - from);
        any = true;
    }
    if (any) {
        cairo_clip(context);
        cairo_mask_surface(context, mask, maskArea.L, maskArea.T);
    }
    cairo_new_path(context);
    cairo_restore(context);
}

void CurveCoverage::PaintSplit(cairo_t* context, double split, const IARGB& above, double aboveAlpha,
                               const IARGB& below, double belowAlpha) const {
    split = std::clamp(split, static_cast<double>(maskArea.T), static_cast<double>(maskArea.B));
    const auto row = static_cast<int32_t>(std::floor(split));
    const double share = split - row;
    // Straight into an image target: each row once in the colour of its side, the crossed row in both.
    if (!mask || inked.empty())
        return;
    MaskBlend blend(context);
    if (blend.Ready()) {
        BlendRows(blend, maskArea.T, row, MaskBlend::PixelOf(above, aboveAlpha));
        if (share > 0.0) {
            BlendRows(blend, row, row + 1, MaskBlend::PixelOf(above, aboveAlpha * share));
            BlendRows(blend, row, row + 1, MaskBlend::PixelOf(below, belowAlpha * (1.0 - share)));
        }
        BlendRows(blend, share > 0.0 ? row + 1 : row, maskArea.B, MaskBlend::PixelOf(below, belowAlpha));
        return;
    }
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

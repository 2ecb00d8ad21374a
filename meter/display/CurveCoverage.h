#pragma once

#include "framework/graphics/IARGB.h"
#include "framework/graphics/IRECT.h"

#include <cairo.h>

#include <cstdint>
#include <limits>
#include <vector>

// The pixels that a curve covers, computed column by column into an 8-bit mask and painted through it: a line
// of some width with round joins and butt ends through points of increasing x, and the area between the line
// and a base below it. Each column is sampled at a few x positions: the line's vertical extent there is
// exact, and the area over each sample's stretch of the column is that under the straight run between the
// curve's highest and lowest point in the stretch (exact where one segment spans it); a pixel's value is the
// combined opacity of the area and the line over it (as if the area were filled and the line stroked over it
// in one colour), so painting the mask covers each pixel once. It stands in for cairo's anti-aliased fill and
// stroke of curves with a point or more to every pixel, whose cost grows with their edges, not their pixels;
// the work here follows the columns and rows the curve covers, and only what the last curve wrote is cleared.
// Editor thread only.
class CurveCoverage {
public:
    struct Style {
        // A line of width or opacity 0, or an area of opacity 0 (0..1), is not traced.
        double lineWidth = 1.0;
        double lineOpacity = 1.0;
        double areaOpacity = 0.0;
        // y of the area's base, in editor pixels; the curve is taken as no lower than the base.
        double base = 0.0;
    };

    CurveCoverage() = default;
    CurveCoverage(const CurveCoverage&) = delete;
    CurveCoverage& operator=(const CurveCoverage&) = delete;
    ~CurveCoverage();

    // A new curve within `area` (editor pixels; nothing outside it is covered), then its points in order of
    // x, then End, which writes the mask; a curve the same as the last one (area, style and points) leaves
    // the mask as it is.
    void Begin(const IRECT& area, const Style& style);
    void AddPoint(double x, double y);
    void End();

    // Paints the context's source through the mask at the area, in the rows [top, bottom) (editor pixels) or
    // all of them, under the context's clip and transformation (which moves the mask with the area). Nothing
    // when the last curve covers nothing or no mask could be had.
    void Paint(cairo_t* context, int32_t top, int32_t bottom) const;
    void Paint(cairo_t* context) const { Paint(context, maskArea.T, maskArea.B); }
    // Paints `above` (at `aboveAlpha` in place of its own) through the mask above y = `split`, and `below`
    // under it; the row that the split crosses takes each by its share of the row, as clips to the two
    // sides would give, but only whole rows are clipped.
    void PaintSplit(cairo_t* context, double split, const IARGB& above, double aboveAlpha, const IARGB& below,
                    double belowAlpha) const;

    // The mask's value (0..255) at a pixel of the area, 0 outside it.
    uint8_t At(int32_t x, int32_t y) const;

private:
    // The top of an empty extent (and the negated bottom): nothing lies above or below it.
    static constexpr double kEmptyTop = std::numeric_limits<double>::infinity();
    // x positions at which each column is sampled.
    static constexpr int32_t kSamplesPerColumn = 2;

    bool SameAsKept() const;
    bool SameStyleAsKept() const;
    void Trace();
    void AddSegment(double x0, double y0, double x1, double y1);
    void AddJoin(double x, double y);
    // Writes a column into the mask's pixels (`data`, `stride`, `height` rows), in the steps below.
    void WriteColumn(unsigned char* data, int32_t stride, int32_t height, int32_t column, int32_t& from,
                     int32_t& to);

    // The column's edges and its sample positions between them.
    static constexpr int32_t kColumnEdges = kSamplesPerColumn + 2;
    // What one column is written from: the line's extent at its edges and its sample positions, the area per
    // sample position, and the rows that some share of the curve changes in.
    struct ColumnCurve {
        // Plain arrays: copies of small structs through the stack cost more than their reads.
        bool lines[kColumnEdges];
        double tops[kColumnEdges];
        double bottoms[kColumnEdges];
        // The share of the column's stretch that the area spans at a sample position, and its top's run.
        struct AreaSample {
            double weight;
            double high;
            double low;
        } areas[kSamplesPerColumn];
        // The highest and lowest of all the edges and the area's tops, and the sum of the area's weights.
        double top;
        double bottom;
        double areaWeight;
        // The rows written [from, to), the band [from, bandTo) whose shares are summed from their steps, and
        // the end of the rows wholly within the area.
        int32_t from;
        int32_t bandTo;
        int32_t to;
        int32_t areaEnd;
    };
    void ReadColumnLine(int64_t first, ColumnCurve& curve) const;
    void ReadColumnArea(int64_t first, double base, ColumnCurve& curve) const;
    void PlaceColumnRows(double base, int32_t height, ColumnCurve& curve) const;
    void AddLineSteps(const ColumnCurve& curve);
    void AddEdgeSteps(const ColumnCurve& curve, const double* ends, double sign);
    void AddStretchSteps(const ColumnCurve& curve);
    void WriteBand(unsigned char* pixel, int32_t stride, const ColumnCurve& curve, double base);
    void WriteBelowBand(unsigned char* pixel, int32_t stride, int32_t column, const ColumnCurve& curve,
                        double base);
    static double AreaInBaseRow(const ColumnCurve& curve, double base, int32_t row);

    cairo_surface_t* mask = nullptr;
    // What the mask holds: the area, style and points (x, y pairs in mask coordinates) of the last curve
    // written, and whether it holds it.
    IRECT keptArea{};
    Style keptStyle{};
    std::vector<double> keptPoints;
    bool kept = false;
    // The curve being added.
    IRECT maskArea{};
    Style style{};
    std::vector<double> points;
    bool withLine = false;
    bool withArea = false;
    double radius = 0.5;
    // Per sample position: the line's vertical extent; the length of the position's stretch of the column
    // that the curve spans, and the curve's highest and lowest y over it (held within the mask and above the
    // base). Only [touchedFirst, touchedLast] holds values of this curve: the positions its points may reach.
    struct Sample {
        double lineTop = kEmptyTop;
        double lineBottom = -kEmptyTop;
        double spanned = 0.0;
        double areaHigh = kEmptyTop;
        double areaLow = -kEmptyTop;
    };
    std::vector<Sample> samples;
    int64_t touchedFirst = 0;
    int64_t touchedLast = -1;
    // The positions [touchedFirst, keptBefore) hold what the last curve gave them, which this one gives too;
    // segments and joins add only to the others.
    int64_t keptBefore = 0;
    // Per column, the rows [from, to) written (a superset of the nonzero ones) and the run of rows wholly
    // inside the area, which hold one value.
    struct RowRun {
        int32_t from = 0;
        int32_t to = 0;
        unsigned char value = 0;
    };
    std::vector<int32_t> writtenFrom;
    std::vector<int32_t> writtenTo;
    std::vector<RowRun> columnInterior;
    // One column's second differences of the line's and the area's shares of its rows (see WriteColumn),
    // from its first row written; all 0 between columns.
    std::vector<double> lineSecondDifferences;
    std::vector<double> areaSecondDifferences;
    int32_t writtenFirstColumn = 0;
    int32_t writtenLastColumn = -1;
    // A rectangle (mask coordinates) that holds every nonzero value: the columns written and their rows
    // written.
    IRECT inked{};
};

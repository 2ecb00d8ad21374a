/*
 * Draws thin horizontal lines across the control at each level that ForEachScaleMark picks. Each
 * draw reads the span from the plug-in's parameters and from the shared target level. Draw keeps
 * top, zoom and pixelsPerUnit in the object's fields before stroking, so they always describe the
 * last frame drawn.
 */
#include "meter/display/MeterLines.h"

#include "meter/display/MeterScaleMarks.h"

MeterLines::MeterLines(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect, const IARGB& colour,
                       double lineWidth, const std::atomic<int32_t>* targetLevel)
    : IControl(plug, rect, -1, IBlend{0, 1.0f}), corvane_cairo_gui(holder, rect), corvane_cairo_text(holder),
      targetLevel(targetLevel), lineWidth(lineWidth), colour(colour) {}

MeterLines::~MeterLines() = default;

bool MeterLines::Draw(IGraphics* graphics) {
    DrawScope scope(*this, graphics, mDrawRect);
    if (!scope) {
        return true;
    }
    const double T = mDrawRect.T;
    const MeterScaleSpan span = ReadMeterScaleSpan(mPlug, targetLevel);
    top = span.top;
    zoom = span.zoom;
    const int32_t marker = span.markerLevel;
    // The height less one line width is spread over zoom units, so a line at the bottom of the
    // span still fits: a 310 px rect, a lineWidth of 10 and a zoom of 60 give 5 px per unit.
    pixelsPerUnit = ((mDrawRect.B - T) - lineWidth) / zoom;

    const double p = pixelsPerUnit;
    SetSourceColour(context, colour);
    cairo_set_line_width(context, lineWidth);
    // A mark lies index * step units below the top plus the top's remainder modulo step; the 0.5
    // centres the stroke on a pixel row. For top -5 and step 3, the first candidate (-3) gets y =
    // T - 2p, above the edge.
    ForEachScaleMark(top, zoom, marker, [&](int32_t, int32_t index, int32_t step) {
        // Lines above the top edge are left to the clip.
        const double y = T + index * step * p + (top % step) * p + 0.5;
        cairo_move_to(context, mDrawRect.L, y);
        cairo_line_to(context, mDrawRect.R, y);
        // Each line is stroked as its own path.
        cairo_stroke(context);
    });
    return true;
}

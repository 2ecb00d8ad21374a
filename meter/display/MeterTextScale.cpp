/*
 * Draws the scale's numbers right-aligned at each level that ForEachScaleMark picks. Each draw
 * reads the span from the parameters and from the shared target level. Like the tick lines, it
 * keeps top, zoom and pixelsPerUnit of the last frame in its fields.
 */
#include "meter/display/MeterTextScale.h"

#include "meter/display/MeterScaleMarks.h"

MeterTextScale::MeterTextScale(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect,
                               const IARGB& colour, double fontSize, const std::atomic<int32_t>* targetLevel)
    : IControl(plug, rect, -1, IBlend{0, 1.0f}), corvane_cairo_gui(holder, rect), corvane_cairo_text(holder),
      targetLevel(targetLevel), fontSize(fontSize), colour(colour) {}

MeterTextScale::~MeterTextScale() = default;

bool MeterTextScale::Draw(IGraphics* graphics) {
    DrawScope scope(*this, graphics, mDrawRect);
    if (!scope) {
        return true;
    }
    const int32_t T = mDrawRect.T;
    const MeterScaleSpan span = ReadMeterScaleSpan(mPlug, targetLevel);
    top = span.top;
    zoom = span.zoom;
    const int32_t marker = span.markerLevel;
    // Leaves fontSize plus 4 px at the bottom so that the lowest label, which hangs below its
    // level, stays inside: 300 px, font 16 and zoom 60 give 280 / 60, about 4.67 px per unit.
    pixelsPerUnit = ((mDrawRect.B - T) - fontSize - 4) / zoom;

    const double p = pixelsPerUnit;
    // Unlike the tick lines, y is truncated to whole pixels, and labels above the top edge are
    // skipped rather than clipped.
    ForEachScaleMark(top, zoom, marker, [&](int32_t level, int32_t index, int32_t step) {
        const int32_t y = T + static_cast<int32_t>(index * step * p + (top % step) * p);
        if (y < T) {
            return;
        }
        label.SetFormatted(10, "%i", level);
        SetSourceColour(context, colour);
        // The move below reads textExtents and fontExtents, so it runs only after SelectFont
        // succeeds; otherwise the label is skipped.
        if (!SelectFont(context, label.Get(), fontSize)) {
            return;
        }
        // Subtracting the width and the bearing puts the ink's right edge on the control's right
        // edge; adding the ascent hangs the text from y.
        cairo_move_to(context, mDrawRect.R - textExtents->width - textExtents->x_bearing,
                      y + fontExtents->ascent);
        cairo_show_text(context, label.Get());
        cairo_set_font_face(context, nullptr);
    });
    return true;
}

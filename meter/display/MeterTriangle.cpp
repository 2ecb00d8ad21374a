/*
 * Draws a filled triangle whose left tip sits at the height of the stored short-term loudness,
 * mapped through the Offset and Zoom parameters. SetMeterValue stores the value from the audio
 * thread and marks the control dirty, and Draw reads the value back on the editor's thread.
 */
#include "meter/display/MeterTriangle.h"

#include "meter/display/MeterParameters.h"

#include <algorithm>
#include <cmath>

MeterTriangle::MeterTriangle(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect,
                             const IARGB& colour)
    : IControl(plug, rect, -1, IBlend{0, 1.0f}), corvane_cairo_gui(holder, rect), corvane_cairo_text(holder),
      colour(colour) {}

MeterTriangle::~MeterTriangle() = default;

void MeterTriangle::SetMeterValue(double loudness) {
    value.Store(loudness);
    SetDirty(true);
}

bool MeterTriangle::Draw(IGraphics* graphics) {
    DrawScope scope(*this, graphics, mDrawRect);
    if (!scope) {
        return true;
    }
    const MeterScaleSettings scale = ReadMeterScaleSettings(mPlug);
    offset = scale.offset;
    zoom = scale.zoom;

    const double T = mDrawRect.T;
    const double B = mDrawRect.B;
    // Half the marker height serves as the triangle's half-height and as the margin kept at the
    // bottom: a height of 14 gives 7.
    const int32_t h = markerHeight / 2;
    // Before the first measurement the initial value would point at 0 LUFS: the marker shows no value.
    double y = B - h;
    if (HasMeterValue()) {
        // Offset sits at the top edge, and each LU below it moves down (B - T) / zoom px: offset
        // 0, zoom 60 and 300 px put -23 LUFS 115 px below T.
        y = T + (MeterValue() - offset) * ((B - T) * (1.0 / zoom) * -1.0);
        // A NaN loudness gives a NaN y, and nothing is drawn then.
        if (std::isnan(y)) {
            return true;
        }
        // Held at the bottom edge; there is no limit at the top.
        y = std::min(y, B - h);
    }

    SetSourceColour(context, colour);
    cairo_new_sub_path(context);
    cairo_move_to(context, mDrawRect.L, y);
    // The two back corners sit h above and h below y at the right edge.
    cairo_line_to(context, mDrawRect.R, y - h);
    cairo_line_to(context, mDrawRect.R, y + h);
    cairo_close_path(context);
    cairo_fill(context);
    return true;
}

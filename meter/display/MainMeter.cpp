/*
 * Draws the momentary-loudness bar from the stored value and the scale parameters, which are read
 * at every draw. The base line is always drawn. Once a value exists, one fill runs up to the lower
 * of the value and Split, and a second runs from Split up to the value.
 */
#include "meter/display/MainMeter.h"

#include "meter/display/MeterParameters.h"

#include <cmath>

MainMeter::MainMeter(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect,
                     const IARGB& belowSplitColour, const IARGB& aboveSplitColour)
    : IControl(plug, rect, -1, IBlend{0, 1.0f}), corvane_cairo_gui(holder, rect), corvane_cairo_text(holder),
      belowSplitColour(belowSplitColour), aboveSplitColour(aboveSplitColour) {}

MainMeter::~MainMeter() = default;

void MainMeter::SetMeterValue(double loudness) {
    value.Store(loudness);
    SetDirty(true);
}

bool MainMeter::Draw(IGraphics* graphics) {
    DrawScope scope(*this, graphics, mDrawRect);
    if (!scope) {
        return true;
    }
    const MeterScaleSettings scale = ReadMeterScaleSettings(mPlug);
    offset = scale.offset;
    split = scale.split;
    zoom = scale.zoom;

    const double L = mDrawRect.L;
    const double T = mDrawRect.T;
    const double R = mDrawRect.R;
    const double B = mDrawRect.B;

    SetSourceColour(context, belowSplitColour);
    cairo_move_to(context, L, B);
    cairo_line_to(context, R, B);
    cairo_set_line_width(context, 2.0);
    cairo_stroke(context);
    // Before the first measurement the initial value would read as a full bar from 0 LUFS.
    if (!HasMeterValue()) {
        return true;
    }

    const double v = MeterValue();
    // Negative pixels per unit of level: Offset lands on the top edge and Offset − Zoom on the
    // bottom.
    const double k = (B - T) * (1.0 / zoom) * -1.0;
    // A value that is not a number shows the bar up to Split and no band above it.
    const double lower = v < split ? v : split;
    // Example: T = 0, B = 200, Zoom 40, Offset 0, Split −23 and a value of −14 give k = −5, o =
    // 115 and t = 70. The fills cover rows 115–200 and 70–115. Below Split, o equals t, so the
    // upper fill is empty.
    const double o = (lower - offset) * k;
    const double t = (v - offset) * k;

    cairo_rectangle(context, L, T + o, R - L, (B - T) - o);
    cairo_fill(context);

    if (!std::isnan(t)) {
        SetSourceColour(context, aboveSplitColour);
        cairo_rectangle(context, L, T + t, R - L, o - t);
        cairo_fill(context);
    }
    return true;
}

/*
 * Fills the control's rectangle with one colour and a corner radius on each draw; when the draw
 * scope does not open, nothing is drawn and Draw still returns true.
 */
#include "meter/display/RoundedRect.h"

RoundedRect::RoundedRect(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect,
                         const IARGB& colour, double radius)
    : IControl(plug, rect, -1, IBlend{0, 1.0f}), corvane_cairo_gui(holder, rect), corvane_cairo_text(holder),
      colour(colour), radius(radius) {}

RoundedRect::~RoundedRect() = default;

bool RoundedRect::Draw(IGraphics* graphics) {
    DrawScope scope(*this, graphics, mDrawRect);
    if (scope) {
        FillRoundedRectangle(context, mDrawRect, colour, radius);
    }
    return true;
}

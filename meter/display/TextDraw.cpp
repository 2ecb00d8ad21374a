/*
 * Draws a fixed text on the shared cairo context, horizontally centred in the control's rectangle
 * unless horizontalMode is changed.
 */
#include "meter/display/TextDraw.h"

TextDraw::TextDraw(IEffectBase* plug, CairoSurfaceHolder* holder, const char* text, double fontSize,
                   const IARGB& colour, const IRECT& rect, int32_t verticalMode)
    : IControl(plug, rect, -1, IBlend{0, 1.0f}), corvane_cairo_gui(holder, rect), corvane_cairo_text(holder),
      text(text), fontSize(fontSize), colour(colour), verticalMode(verticalMode) {}

TextDraw::~TextDraw() = default;

bool TextDraw::Draw(IGraphics* graphics) {
    DrawScope scope(*this, graphics, mDrawRect);
    // With no context there is nothing to draw into, but Draw still returns true.
    if (scope) {
        DrawText(context, text, fontSize, colour, mDrawRect, horizontalMode, verticalMode);
    }
    return true;
}

/*
 * Draws whichever string the control currently points at, centred on the shared cairo context;
 * another thread may swap the pointer between draws.
 */
#include "meter/display/TextDrawGrowableString.h"

TextDrawGrowableString::TextDrawGrowableString(IEffectBase* plug, CairoSurfaceHolder* holder,
                                               const GrowableString* text, double fontSize,
                                               const IARGB& colour, const IRECT& rect)
    : IControl(plug, rect, -1, IBlend{0, 1.0f}), corvane_cairo_gui(holder, rect), corvane_cairo_text(holder),
      text(text), fontSize(fontSize), colour(colour) {}

TextDrawGrowableString::~TextDrawGrowableString() = default;

bool TextDrawGrowableString::Draw(IGraphics* graphics) {
    DrawScope scope(*this, graphics, mDrawRect);
    if (scope) {
        // This is an acquire load, so a text written before a release store of its pointer is seen
        // whole.
        DrawText(context, text.load(std::memory_order_acquire)->Get(), fontSize, colour, mDrawRect,
                 horizontalMode, verticalMode);
    }
    return true;
}

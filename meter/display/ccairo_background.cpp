/*
 * Paints the editor's rectangle on the shared cairo context in the background colour, which is
 * copied from the holder at construction.
 */
#include "meter/display/ccairo_background.h"

#include "meter/display/CairoSurfaceHolder.h"

namespace corvane_cairo_base {

ccairo_background::ccairo_background(IEffectBase* plug, const IRECT& rect, CairoSurfaceHolder* holder,
                                     IGraphics* editor)
    : IControl(plug, rect, -1, IBlend{0, 1.0f}), red(holder->backgroundRed), green(holder->backgroundGreen),
      blue(holder->backgroundBlue), holder(holder), editor(editor) {}

ccairo_background::~ccairo_background() = default;

bool ccairo_background::Draw(IGraphics* graphics) {
    holder->FollowBackBuffer(graphics);
    surface = holder->imageSurface;
    context = holder->context;
    if (!context) {
        return true;
    }
    // Resetting the clip lets the fill cover the whole rectangle, whatever clip an earlier draw
    // left behind.
    cairo_reset_clip(context);
    cairo_new_path(context);
    cairo_rectangle(context, mDrawRect.L, mDrawRect.T, mDrawRect.R - mDrawRect.L, mDrawRect.B - mDrawRect.T);
    cairo_set_source_rgb(context, red, green, blue);
    cairo_fill(context);
    cairo_surface_flush(surface);
    // As at the end of each DrawScope, the holder gets the chance to replace a context left in an
    // error state.
    holder->RecoverContext();
    return true;
}

} // namespace corvane_cairo_base

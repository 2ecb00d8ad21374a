/*
 * Holds the cairo helpers the meter controls share: IARGB colours, kept paths, rounded boxes, and
 * the DrawScope that brackets each control's turn at the holder's one context. A control's Draw
 * opens a scope and draws while the scope is open. The scope's destructor flushes the surface,
 * restores the context and hands the context back to the holder.
 */
#include "meter/display/corvane_cairo_gui.h"

#include "meter/display/CairoSurfaceHolder.h"

#include <numbers>

void SetSourceColour(cairo_t* context, const IARGB& colour) {
    SetSourceColour(context, colour, colour.A / 255.0);
}

void SetSourceColour(cairo_t* context, const IARGB& colour, double alpha) {
    cairo_set_source_rgba(context, colour.R / 255.0, colour.G / 255.0, colour.B / 255.0, alpha);
}

cairo_path_t* TakePath(cairo_t* context) {
    cairo_path_t* path = cairo_copy_path(context);
    // Starting a new path keeps the copied shape from being filled or stroked again by the next
    // operation.
    cairo_new_path(context);
    return path;
}

void FillPath(cairo_t* context, const cairo_path_t* path) {
    cairo_new_path(context);
    cairo_append_path(context, path);
    cairo_fill(context);
}

void StrokePath(cairo_t* context, const cairo_path_t* path, double width) {
    cairo_new_path(context);
    cairo_append_path(context, path);
    cairo_set_line_width(context, width);
    cairo_set_line_join(context, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(context);
}

void FillRoundedRectangle(cairo_t* context, const IRECT& rect, const IARGB& colour, double radius) {
    SetSourceColour(context, colour);
    corvane_cairo_gui::RoundedRectanglePath(context, rect.L, rect.T, rect.R - rect.L, rect.B - rect.T,
                                            radius);
    cairo_fill(context);
}

corvane_cairo_gui::corvane_cairo_gui(CairoSurfaceHolder* holder, const IRECT& rect)
    : clipRect(rect), holder(holder) {}

void corvane_cairo_gui::SetClip(cairo_t* cairoContext) {
    cairo_reset_clip(cairoContext);
    cairo_new_path(cairoContext);
    cairo_rectangle(cairoContext, clipRect.L, clipRect.T, clipRect.R - clipRect.L, clipRect.B - clipRect.T);
    cairo_clip(cairoContext);
}

void corvane_cairo_gui::RoundedRectanglePath(cairo_t* cairoContext, double x, double y, double width,
                                             double height, double radius) {
    constexpr double pi = std::numbers::pi;
    cairo_new_sub_path(cairoContext);
    // The quarter arcs run clockwise from the top-right corner, each centred radius in from both
    // edges, and cairo joins them with straight sides.
    cairo_arc(cairoContext, x + width - radius, y + radius, radius, -pi / 2, 0);
    cairo_arc(cairoContext, x + width - radius, y + height - radius, radius, 0, pi / 2);
    cairo_arc(cairoContext, x + radius, y + height - radius, radius, pi / 2, pi);
    cairo_arc(cairoContext, x + radius, y + radius, radius, pi, 3 * pi / 2);
    cairo_close_path(cairoContext);
}

corvane_cairo_gui::DrawScope::DrawScope(corvane_cairo_gui& gui, IGraphics* graphics, const IRECT& drawRect)
    : gui(gui) {
    // The clip follows mDrawRect on every draw, so a moved or resized control clips to its new
    // rectangle.
    gui.clipRect = drawRect;
    gui.holder->FollowBackBuffer(graphics);
    gui.surface = gui.holder->imageSurface;
    gui.context = gui.holder->context;
    if (gui.context) {
        // A null context leaves nothing saved, and the destructor then returns without doing
        // anything.
        cairo_save(gui.context);
        gui.SetClip(gui.context);
    }
}

corvane_cairo_gui::DrawScope::~DrawScope() {
    if (!gui.context) {
        return;
    }
    cairo_surface_flush(gui.surface);
    cairo_reset_clip(gui.context);
    cairo_restore(gui.context);
    // cairo_restore does not restore the path, so the path is cleared here explicitly.
    cairo_new_path(gui.context);
    gui.holder->RecoverContext();
    // The context is re-read because the holder may have replaced it.
    gui.context = gui.holder->context;
}

#pragma once

#include "framework/graphics/IARGB.h"
#include "framework/graphics/IRECT.h"

#include <cairo.h>

class CairoSurfaceHolder;
class IGraphics;

// Sets an IARGB colour {A, R, G, B} (0..255) as the cairo source colour.
void SetSourceColour(cairo_t* context, const IARGB& colour);
// The colour's R, G and B with another alpha (0..1) in place of its A.
void SetSourceColour(cairo_t* context, const IARGB& colour, double alpha);
// A copy of the current path for drawing more than once; the context starts a new path. The caller destroys
// the copy with cairo_path_destroy.
cairo_path_t* TakePath(cairo_t* context);
// Fill and stroke (width, round joins) a kept path in place of the current one, leaving no path.
void FillPath(cairo_t* context, const cairo_path_t* path);
void StrokePath(cairo_t* context, const cairo_path_t* path, double width);
// Fills the rectangle as a rounded box in the colour.
void FillRoundedRectangle(cairo_t* context, const IRECT& rect, const IARGB& colour, double radius);

// Mix-in of every meter control: the shared surface and context, the clip to the control's rectangle and
// the rounded-rectangle path.
class corvane_cairo_gui {
public:
    corvane_cairo_gui(CairoSurfaceHolder* holder, const IRECT& rect);

    // Resets the context's clip, then clips to clipRect.
    void SetClip(cairo_t* context);
    // Adds a closed rounded rectangle to the current path; fills nothing.
    static void RoundedRectanglePath(cairo_t* context, double x, double y, double width, double height,
                                     double radius);

    IRECT clipRect;
    CairoSurfaceHolder* holder;
    cairo_surface_t* surface = nullptr;
    cairo_t* context = nullptr;

protected:
    // One control's turn at the shared context: takes the holder's surface and context (following the
    // back buffer) and clips to the drawing rectangle; on leaving, flushes the surface and resets the clip
    // and every other setting the control made, and replaces a context left in an error state, so nothing
    // reaches the next control. False when there is nothing to draw into.
    class DrawScope {
    public:
        DrawScope(corvane_cairo_gui& gui, IGraphics* graphics, const IRECT& drawRect);
        ~DrawScope();
        DrawScope(const DrawScope&) = delete;
        DrawScope& operator=(const DrawScope&) = delete;
        explicit operator bool() const { return gui.context != nullptr; }

    private:
        corvane_cairo_gui& gui;
    };
};

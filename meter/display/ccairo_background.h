#pragma once

#include "framework/graphics/IControl.h"

#include <cairo.h>

class CairoSurfaceHolder;

namespace corvane_cairo_base {

// Paints its whole rectangle (the editor) in the background colour; the editor's first control.
class ccairo_background : public IControl {
public:
    ccairo_background(IEffectBase* plug, const IRECT& rect, CairoSurfaceHolder* holder, IGraphics* editor);
    ~ccairo_background() override;

    bool Draw(IGraphics* graphics) override;

    double red;
    double green;
    double blue;
    cairo_surface_t* surface = nullptr;
    cairo_t* context = nullptr;
    CairoSurfaceHolder* holder;
    IGraphics* editor;
};

} // namespace corvane_cairo_base

#pragma once

#include "framework/graphics/IControl.h"
#include "meter/display/corvane_cairo_gui.h"
#include "meter/display/corvane_cairo_text.h"

// A filled rectangle with rounded corners (title bar, read-out boxes, separator line).
class RoundedRect : public IControl, public corvane_cairo_gui, public corvane_cairo_text {
public:
    RoundedRect(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect, const IARGB& colour,
                double radius);
    ~RoundedRect() override;

    bool Draw(IGraphics* graphics) override;

    IARGB colour;
    double radius;
};

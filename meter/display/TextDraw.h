#pragma once

#include "framework/graphics/IControl.h"
#include "meter/display/corvane_cairo_gui.h"
#include "meter/display/corvane_cairo_text.h"

#include <cstdint>

// A fixed text, centred horizontally in its rectangle.
class TextDraw : public IControl, public corvane_cairo_gui, public corvane_cairo_text {
public:
    // The text is not copied: it must outlive the control.
    TextDraw(IEffectBase* plug, CairoSurfaceHolder* holder, const char* text, double fontSize,
             const IARGB& colour, const IRECT& rect, int32_t verticalMode);
    ~TextDraw() override;

    bool Draw(IGraphics* graphics) override;

    const char* text;
    double fontSize;
    IARGB colour;
    int32_t horizontalMode = kTextCentre;
    int32_t verticalMode;
};

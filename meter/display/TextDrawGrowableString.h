#pragma once

#include "framework/GrowableString.h"
#include "framework/graphics/IControl.h"
#include "meter/display/corvane_cairo_gui.h"
#include "meter/display/corvane_cairo_text.h"

#include <atomic>
#include <cstdint>

// The current text of a string that the plug-in owns, centred in the rectangle; the plug-in changes it by
// pointing the control at another text and marks the control dirty.
class TextDrawGrowableString : public IControl, public corvane_cairo_gui, public corvane_cairo_text {
public:
    // The string is not owned: it must outlive the control.
    TextDrawGrowableString(IEffectBase* plug, CairoSurfaceHolder* holder, const GrowableString* text,
                           double fontSize, const IARGB& colour, const IRECT& rect);
    ~TextDrawGrowableString() override;

    bool Draw(IGraphics* graphics) override;

    // Another thread may point it at another constant text while the editor draws.
    std::atomic<const GrowableString*> text;
    double fontSize;
    IARGB colour;
    int32_t horizontalMode = kTextCentre;
    int32_t verticalMode = kTextMiddle;
};

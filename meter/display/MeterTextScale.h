#pragma once

#include "framework/GrowableString.h"
#include "framework/graphics/IControl.h"
#include "meter/display/corvane_cairo_gui.h"
#include "meter/display/corvane_cairo_text.h"

#include <atomic>
#include <cstdint>

// The column of loudness numbers beside a meter, right-aligned, absolute (LUFS) or relative to the target
// level when "Relative Scale" is on. Each number hangs from the height of its level.
class MeterTextScale : public IControl, public corvane_cairo_gui, public corvane_cairo_text {
public:
    MeterTextScale(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect, const IARGB& colour,
                   double fontSize, const std::atomic<int32_t>* targetLevel);
    ~MeterTextScale() override;

    bool Draw(IGraphics* graphics) override;

    const std::atomic<int32_t>* targetLevel;
    GrowableString label;
    double fontSize;
    IARGB colour;
    int32_t top = 0;
    int32_t zoom = 0;
    double pixelsPerUnit = 0.0;
};

#pragma once

#include "framework/graphics/IControl.h"
#include "meter/display/StoredLoudness.h"
#include "meter/display/corvane_cairo_gui.h"
#include "meter/display/corvane_cairo_text.h"

#include <cstdint>

// The short-term marker beside the bar: a triangle whose tip points left at the short-term level.
class MeterTriangle : public IControl, public corvane_cairo_gui, public corvane_cairo_text {
public:
    MeterTriangle(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect, const IARGB& colour);
    ~MeterTriangle() override;

    bool Draw(IGraphics* graphics) override;

    // Audio thread: stores the short-term loudness (LUFS) and marks the marker dirty.
    void SetMeterValue(double loudness);
    double MeterValue() const { return value.Value(); }
    // Whether a value has been stored; until then the marker rests on the bottom edge, as for no value.
    bool HasMeterValue() const { return value.Stored(); }

    double zoom = 0.0;
    IARGB colour;
    int32_t offset = 0;
    int32_t markerHeight = 14;

private:
    StoredLoudness value{0.0};
};

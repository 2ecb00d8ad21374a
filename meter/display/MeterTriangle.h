#pragma once

#include "framework/graphics/IControl.h"
#include "meter/display/corvane_cairo_gui.h"
#include "meter/display/corvane_cairo_text.h"

#include <atomic>
#include <cstdint>

// The short-term marker beside the bar: a triangle whose tip points left at the short-term level.
class MeterTriangle : public IControl, public corvane_cairo_gui, public corvane_cairo_text {
public:
    MeterTriangle(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect, const IARGB& colour);
    ~MeterTriangle() override;

    bool Draw(IGraphics* graphics) override;

    // Audio thread: stores the short-term loudness (LUFS) and marks the marker dirty.
    void SetMeterValue(double loudness);
    double MeterValue() const { return value.load(std::memory_order_relaxed); }

    double zoom = 0.0;
    IARGB colour;
    int32_t offset = 0;
    int32_t markerHeight = 14;

private:
    std::atomic<double> value{0.0};
};

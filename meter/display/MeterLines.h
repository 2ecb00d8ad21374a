/*
 * Declares the tick-line control, built from a line colour, a line width and a pointer to the
 * shared target level that Draw reads every frame.
 */
#pragma once

#include "framework/graphics/IControl.h"
#include "meter/display/corvane_cairo_gui.h"
#include "meter/display/corvane_cairo_text.h"

#include <atomic>
#include <cstdint>

// Thin horizontal tick lines at the levels that the meter's scale numbers.
class MeterLines : public IControl, public corvane_cairo_gui, public corvane_cairo_text {
public:
    MeterLines(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect, const IARGB& colour,
               double lineWidth, const std::atomic<int32_t>* targetLevel);
    ~MeterLines() override;

    bool Draw(IGraphics* graphics) override;

    // Not owned; ReadMeterScaleSpan loads it with relaxed ordering on each draw, so it must
    // outlive the control.
    const std::atomic<int32_t>* targetLevel;
    double lineWidth;
    IARGB colour;
    // Written by Draw: the last drawn span's top level, its units and its pixels per unit.
    int32_t top = 0;
    int32_t zoom = 0;
    double pixelsPerUnit = 0.0;
};

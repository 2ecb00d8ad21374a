#pragma once

#include "framework/graphics/IControl.h"
#include "meter/display/StoredLoudness.h"
#include "meter/display/corvane_cairo_gui.h"
#include "meter/display/corvane_cairo_text.h"

#include <cstdint>

// The momentary-loudness bar: below the "Split" level in one colour, between Split and the value in
// another; the top edge stands for "Offset" and the bar spans "Zoom" units.
class MainMeter : public IControl, public corvane_cairo_gui, public corvane_cairo_text {
public:
    MainMeter(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect, const IARGB& belowSplitColour,
              const IARGB& aboveSplitColour);
    ~MainMeter() override;

    bool Draw(IGraphics* graphics) override;

    // Audio thread: stores the momentary loudness (LUFS) and marks the bar dirty.
    void SetMeterValue(double loudness);
    double MeterValue() const { return value.Value(); }
    // Whether a value has been stored; until then the bar shows none (only its base line).
    bool HasMeterValue() const { return value.Stored(); }

    IARGB belowSplitColour;
    IARGB aboveSplitColour;
    int32_t offset = 0;
    int32_t split = 0;
    double zoom = 0.0;

private:
    StoredLoudness value{1e-11};
};

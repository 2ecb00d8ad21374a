#pragma once

#include "framework/graphics/IControl.h"
#include "meter/display/corvane_cairo_gui.h"
#include "meter/display/corvane_cairo_text.h"

#include <atomic>
#include <cstdint>

class DistributionDisplay;
class LoudnessAnalyzer;
class TextReadout;
class TransportTracker;

// The square button with a white cross that starts a new measurement: any press resets the engine, restarts
// the transport tracker, empties the distribution and the three held maxima (all under the plug-in lock, so
// the audio thread never sees half of it) and turns "Tracking - Logger" on as one edit. After a press it
// is drawn on seven editor ticks, five of them in the flash colour.
class ResetSwitch : public IControl, public corvane_cairo_gui, public corvane_cairo_text {
public:
    ResetSwitch(DistributionDisplay* distribution, TextReadout* momentaryMaximum,
                TextReadout* shortTermMaximum, TextReadout* truePeakMaximum, TransportTracker* tracker,
                LoudnessAnalyzer* analyzer, IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect,
                const IARGB& flashColour, const IARGB& normalColour, double radius);
    ~ResetSwitch() override;

    void OnMouseDown(int32_t x, int32_t y, IMouseState* mouse) override;
    bool Draw(IGraphics* graphics) override;
    // True on the seven editor ticks after a press (and after construction); each answer counts one tick.
    bool IsDirty() override;

    int32_t PressCounter() const { return pressCounter.load(std::memory_order_relaxed); }

    DistributionDisplay* distribution;
    TextReadout* momentaryMaximum;
    TextReadout* shortTermMaximum;
    TextReadout* truePeakMaximum;
    TransportTracker* tracker;
    LoudnessAnalyzer* analyzer;
    IARGB flashColour;
    IARGB normalColour;
    double radius;

private:
    // Editor ticks since the last press.
    std::atomic<int32_t> pressCounter{0};
};

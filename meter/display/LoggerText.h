#pragma once

#include "framework/GrowableString.h"
#include "framework/graphics/IControl.h"
#include "meter/display/corvane_cairo_gui.h"
#include "meter/display/corvane_cairo_text.h"

#include <atomic>
#include <cstdint>

class LoggerDisplay;
class TransportTracker;

// The time labels under the history graph, at a step that suits the window: the time before the live end
// (Elapsed), the host's timeline as a clock time (Time Code) or the time of day (System Time). Computed at
// every draw from the graph's scroll offset and live end, so they follow its scrolling.
class LoggerText : public IControl, public corvane_cairo_gui, public corvane_cairo_text {
public:
    LoggerText(LoggerDisplay* graph, TransportTracker* tracker, IEffectBase* plug, CairoSurfaceHolder* holder,
               const IRECT& rect, const IARGB& colour, int32_t number);
    ~LoggerText() override;

    bool Draw(IGraphics* graphics) override;

    // Seconds between labels for a "Window Size" (truncated).
    static int32_t LabelStepSeconds(int32_t windowSize);

    // A label as drawn: its text and the x of its left edge.
    struct Label {
        char text[24];
        int32_t x;
    };
    // The labels of the current mode for the graph's state, at most `capacity`, left of the strip's right
    // end first; answers how many.
    int32_t ComputeLabels(Label* labels, int32_t capacity);

    // The plug-in's sample rate, given at every processing reset.
    std::atomic<double> sampleRate{44100.0};
    bool modeElapsed = true;
    bool modeTimeCode = false;
    bool modeSystemTime = false;
    // Stored as the layout gives them; the labels are drawn in opaque white.
    IARGB colour;
    int32_t number;

private:
    LoggerDisplay* graph;
    TransportTracker* tracker;
    GrowableString text;
};

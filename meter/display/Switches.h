#pragma once

#include "framework/graphics/IControl.h"
#include "meter/display/MeterParameters.h"
#include "meter/display/corvane_cairo_gui.h"
#include "meter/display/corvane_cairo_text.h"

#include <cstdint>

// An on/off switch of a boolean parameter: any click flips it, a double click flips it twice. Each flip is
// one whole edit for the host. On means a value of 0.5 or more.
class ToggleSwitch : public IControl, public corvane_cairo_gui {
public:
    ~ToggleSwitch() override;

    void OnMouseDown(int32_t x, int32_t y, IMouseState* mouse) override;
    bool IsOn() const { return GetValue() >= 0.5; }

protected:
    ToggleSwitch(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect, int32_t paramIdx);
};

// A lettered box ("S", "M", "T") that shows and hides one curve of the history graph.
class DisplaySwitch : public ToggleSwitch, public corvane_cairo_text {
public:
    DisplaySwitch(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect, int32_t paramIdx,
                  const char* label, const IARGB& textColour, const IARGB& onColour, const IARGB& offColour,
                  double radius, int32_t fontSize);
    bool Draw(IGraphics* graphics) override;

    int32_t fontSize;
    const char* label; // not owned
    IARGB textColour;
    IARGB onColour;
    IARGB offColour;
    double radius;
};

// "Tracking - Logger": a right-pointing triangle against a bar, whether the history graph follows the live
// end.
class TrackingSwitch : public ToggleSwitch {
public:
    TrackingSwitch(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect, const IARGB& onColour,
                   const IARGB& offColour);
    bool Draw(IGraphics* graphics) override;

    IARGB onColour;
    IARGB offColour;
};

// "Auto Reset - Transport": the letter "A" on a box.
class AutoResetSwitch : public ToggleSwitch, public corvane_cairo_text {
public:
    AutoResetSwitch(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect,
                    const IARGB& activeColour, const IARGB& inactiveColour, double radius);
    bool Draw(IGraphics* graphics) override;

    int32_t fontSize = 24;
    IARGB activeColour;
    IARGB inactiveColour;
    double radius;
};

// "Pause - Transport": a play triangle on the active colour while running, two pause bars on the inactive
// colour while paused.
class PlayPauseSwitch : public ToggleSwitch, public corvane_cairo_text {
public:
    PlayPauseSwitch(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect,
                    const IARGB& activeColour, const IARGB& inactiveColour, double radius);
    bool Draw(IGraphics* graphics) override;

    IARGB activeColour;
    IARGB inactiveColour;
    double radius;
};

// "Settings": a seven-toothed cog with a round hole, the same whatever the value.
class SettingsSwitch : public ToggleSwitch {
public:
    SettingsSwitch(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect, const IARGB& colour);
    bool Draw(IGraphics* graphics) override;

    IARGB colour;
};

// "Relative Scale": a slider, its knob at the left when off and at the right when on.
class RelativeLoudnessScaleSwitch : public ToggleSwitch {
public:
    RelativeLoudnessScaleSwitch(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect,
                                const IARGB& onTrackColour, const IARGB& offTrackColour,
                                const IARGB& onKnobColour, const IARGB& offKnobColour);
    bool Draw(IGraphics* graphics) override;

    IARGB onTrackColour;
    IARGB offTrackColour;
    IARGB onKnobColour;
    IARGB offKnobColour;
};

// The settings panel's backdrop, bound to "Settings", with a close mark in its top right corner that turns
// the parameter off. Other clicks on the panel do nothing.
class SettingsBackground : public IControl, public corvane_cairo_gui, public corvane_cairo_text {
public:
    SettingsBackground(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect, const IARGB& colour,
                       double radius);
    ~SettingsBackground() override;

    void OnMouseDown(int32_t x, int32_t y, IMouseState* mouse) override;
    bool Draw(IGraphics* graphics) override;

    // Where the close mark was last drawn; all zero before the first draw.
    IRECT closeMarkRect{0, 0, 0, 0};
    IARGB colour;
    double radius;
};

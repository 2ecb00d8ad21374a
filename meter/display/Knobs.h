#pragma once

#include "framework/GrowableString.h"
#include "framework/graphics/IKnobControl.h"
#include "meter/display/MeterParameters.h"
#include "meter/display/corvane_cairo_gui.h"
#include "meter/display/corvane_cairo_text.h"

#include <atomic>
#include <cstdint>

// A value box that changes its integer parameter as a vertical knob does: drags (ten times finer with Ctrl
// or Shift), wheel notches and a double click back to the default. A wheel notch and a double click each send
// one whole edit to the host; a drag's edit is the press's.
class MeterKnob : public IKnobControl, public corvane_cairo_gui, public corvane_cairo_text {
public:
    ~MeterKnob() override;

    void OnMouseWheel(int32_t x, int32_t y, IMouseState* mouse, int32_t notches) override;
    void OnMouseDoubleClick(int32_t x, int32_t y, IMouseState* mouse) override;

protected:
    MeterKnob(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect, int32_t paramIdx,
              double gearing);
};

// A knob of the settings panel: its value in a rounded box, as the subclass words it.
class LabelledKnob : public MeterKnob {
public:
    ~LabelledKnob() override;

    bool Draw(IGraphics* graphics) override;
    const char* Label() const { return label.Get(); }

    int32_t currentValue = 0;
    double fontSize;
    IARGB textColour;
    IARGB boxColour;

protected:
    LabelledKnob(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect, int32_t paramIdx,
                 const IARGB& textColour, const IARGB& boxColour, double fontSize, double gearing);
    // Writes the text for currentValue into label.
    virtual void FormatLabel() = 0;

    GrowableString label;
};

// Parameter 1 "Split", in dB; relative to the target level while "Relative Scale" is on.
class SplitKnob : public LabelledKnob {
public:
    SplitKnob(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect, const IARGB& textColour,
              const IARGB& boxColour, double fontSize, double gearing,
              const std::atomic<int32_t>* targetLevel);

    const std::atomic<int32_t>* targetLevel;

protected:
    void FormatLabel() override;
};

// Parameter 0 "Offset" in dB, "None" at 0.
class OffsetKnob : public LabelledKnob {
public:
    OffsetKnob(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect, const IARGB& textColour,
               const IARGB& boxColour, double fontSize, double gearing);

protected:
    void FormatLabel() override;
};

// Any integer parameter in dB ("Zoom", "True Peak Threshold").
class RangeKnob : public LabelledKnob {
public:
    RangeKnob(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect, const IARGB& textColour,
              const IARGB& boxColour, double fontSize, int32_t paramIdx, double gearing);

protected:
    void FormatLabel() override;
};

// Parameter 3 "Window Size": the length of history the history displays show, from "5 sec" to "24 hrs".
// A press and a release each hand the value to the plug-in.
class WindowSizeKnob : public MeterKnob {
public:
    WindowSizeKnob(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect, const IARGB& boxColour,
                   double gearing, double radius);
    ~WindowSizeKnob() override;

    void OnMouseDown(int32_t x, int32_t y, IMouseState* mouse) override;
    void OnMouseUp(int32_t x, int32_t y, IMouseState* mouse) override;
    bool Draw(IGraphics* graphics) override;
    const char* Label() const { return label.Get(); }

    // Stored by the plug-in's reaction to parameter 3 (any thread under the plug-in lock), read while
    // drawing.
    void SetWindowSizeIndex(int32_t index) { windowSizeIndex.store(index, std::memory_order_relaxed); }
    int32_t WindowSizeIndex() const { return windowSizeIndex.load(std::memory_order_relaxed); }

    IARGB boxColour;
    double radius;
    // Until the plug-in first stores the index: the parameter's default, 1 (10 sec).
    int32_t labelNumber = 10;

private:
    std::atomic<int32_t> windowSizeIndex{1};
    GrowableString unit{" sec"};
    GrowableString label;
};

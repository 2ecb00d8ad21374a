#pragma once

#include "framework/GrowableString.h"
#include "framework/graphics/IControl.h"
#include "meter/display/corvane_cairo_gui.h"
#include "meter/display/corvane_cairo_text.h"

#include <atomic>
#include <cstdint>

// A numeric read-out of one measurement with its unit: loudness in LUFS/LKFS (LU/LK when relative to the
// target level, and always for a loudness range) or true peak in dB, drawn red at or above the true-peak
// threshold, "-" at or below -70. A hold-maximum read-out keeps the largest value fed to it; a click
// clears it and starts a ripple from the click point.
class TextReadout : public IControl, public corvane_cairo_gui, public corvane_cairo_text {
public:
    static constexpr double kNoValue = -100.0;

    TextReadout(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect, const IARGB& colour,
                double fontSize, bool isLoudness, const std::atomic<bool>* unitIsLK,
                const std::atomic<int32_t>* targetLevel, bool holdMaximum, bool isRange);
    ~TextReadout() override;

    void OnMouseDown(int32_t x, int32_t y, IMouseState* mouse) override;
    void OnMouseUp(int32_t x, int32_t y, IMouseState* mouse) override;
    bool Draw(IGraphics* graphics) override;
    // Redrawn at every tick of the editor.
    bool IsDirty() override;

    // Audio thread (or state loading): stores a new measurement, for a hold-maximum read-out the largest
    // since the last clear, and marks the read-out dirty. A clear that races with it is never undone.
    void SetReadoutValue(double measurement);
    // Any thread: forgets the held maximum; the next value fed starts a new one.
    void ClearHeldMaximum();

    double ReadoutValue() const { return value.load(std::memory_order_relaxed); }
    double HeldMaximum() const { return heldMaximum.load(std::memory_order_relaxed); }
    const char* Text() const { return text.Get(); }

    // Editor thread only: the ripple of the last click.
    IARGB rippleColour{255, 0, 0, 0};
    int32_t clickX = 0;
    int32_t clickY = 0;
    int32_t rippleRadius = 0;
    const std::atomic<int32_t>* targetLevel;
    bool isRange;
    const std::atomic<bool>* unitIsLK;
    bool isLoudness;
    double fontSize;
    bool holdMaximum;
    IARGB colour;

private:
    void FormatText(double shown, bool relative);

    std::atomic<double> value{kNoValue};
    std::atomic<double> heldMaximum{kNoValue};
    GrowableString text;
};

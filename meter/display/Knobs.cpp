/*
 * Value-box knobs for the settings panel. MeterKnob wraps the base knob's wheel and double-click
 * handling in an EditGesture local, so the base class's change happens while that object lives.
 * LabelledKnob::Draw reads the parameter into currentValue, lets the subclass's FormatLabel write
 * the text, and draws it centred in a rounded box. WindowSizeKnob words its label from the atomic
 * index the plug-in stores, rather than from the parameter.
 */
#include "meter/display/Knobs.h"

#include "framework/IEffectBase.h"
#include "framework/IParameter.h"
#include "meter/display/EditGesture.h"

namespace {

// The label of a window size index w, as a number and its unit; false for an index outside 0 to 44.
bool WindowSizeLabel(int32_t w, int32_t& number, const char*& unit) {
    // The labels match the spans VisibleSpanForWindowSize gives. For example, w = 13 gives 5 × 13
    // - 55 = 10 min, w = 22 gives 55 min, w = 23 gives 1 hrs, w = 42 gives 20 hrs and w = 44 gives
    // 24 hrs.
    if (w == 0) {
        number = 5;
        unit = " sec";
    } else if (w >= 1 && w <= 3) {
        number = 10 * w;
        unit = " sec";
    } else if (w >= 4 && w <= 12) {
        number = w - 3;
        unit = " min";
    } else if (w >= 13 && w <= 22) {
        number = 5 * w - 55;
        unit = " min";
    } else if (w >= 23 && w <= 41) {
        number = w - 22;
        unit = " hrs";
    } else if (w >= 42 && w <= 44) {
        number = 2 * w - 64;
        unit = " hrs";
    } else {
        return false;
    }
    return true;
}

} // namespace

MeterKnob::MeterKnob(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect, int32_t paramIdx,
                     double gearing)
    : IKnobControl(plug, rect, paramIdx, kVertical, gearing), corvane_cairo_gui(holder, rect),
      corvane_cairo_text(holder) {}

MeterKnob::~MeterKnob() = default;

void MeterKnob::OnMouseWheel(int32_t x, int32_t y, IMouseState* mouse, int32_t notches) {
    // The gesture object is constructed before the base handler runs and destroyed when this
    // method returns, so the wheel's change falls inside it.
    EditGesture edit(mPlug, mParamIdx);
    IKnobControl::OnMouseWheel(x, y, mouse, notches);
}

void MeterKnob::OnMouseDoubleClick(int32_t x, int32_t y, IMouseState* mouse) {
    // Without a default (no value from the plug-in yet) the double click changes nothing.
    if (GetDefaultValue() < 0.0) {
        return;
    }
    EditGesture edit(mPlug, mParamIdx);
    IKnobControl::OnMouseDoubleClick(x, y, mouse);
}

LabelledKnob::LabelledKnob(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect, int32_t paramIdx,
                           const IARGB& textColour, const IARGB& boxColour, double fontSize, double gearing)
    : MeterKnob(plug, holder, rect, paramIdx, gearing), fontSize(fontSize), textColour(textColour),
      boxColour(boxColour) {}

LabelledKnob::~LabelledKnob() = default;

bool LabelledKnob::Draw(IGraphics* graphics) {
    DrawScope scope(*this, graphics, mDrawRect);
    // When the scope could not open, nothing is drawn, and the draw still reports true.
    if (!scope) {
        return true;
    }
    FillRoundedRectangle(context, mDrawRect, boxColour, 5.0);
    // The cast truncates the parameter's value toward zero.
    currentValue = static_cast<int32_t>(mPlug->ParameterAt(mParamIdx)->Value());
    FormatLabel();
    DrawText(context, label.Get(), fontSize, textColour, mDrawRect, kTextCentre, kTextMiddle);
    return true;
}

SplitKnob::SplitKnob(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect,
                     const IARGB& textColour, const IARGB& boxColour, double fontSize, double gearing,
                     const std::atomic<int32_t>* targetLevel)
    : LabelledKnob(plug, holder, rect, kParamSplit, textColour, boxColour, fontSize, gearing),
      targetLevel(targetLevel) {}

void SplitKnob::FormatLabel() {
    // 64 bits: a split of -70 against an extreme target stays exact.
    int64_t shown = currentValue;
    if (MeterParameterOn(mPlug, kParamRelativeScale) && targetLevel) {
        // With "Relative Scale" on, the split is shown against the target: a split of -20 with a
        // target of -23 shows "3dB". Without a target pointer, the absolute value is shown.
        shown -= targetLevel->load(std::memory_order_relaxed);
    }
    label.SetFormatted(20, "%lld", static_cast<long long>(shown));
    label.Append("dB");
}

OffsetKnob::OffsetKnob(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect,
                       const IARGB& textColour, const IARGB& boxColour, double fontSize, double gearing)
    : LabelledKnob(plug, holder, rect, kParamOffset, textColour, boxColour, fontSize, gearing) {}

void OffsetKnob::FormatLabel() {
    // Only the zero case drops the unit.
    if (currentValue == 0) {
        label.Set("None");
        return;
    }
    label.SetFormatted(20, "%i", currentValue);
    label.Append("dB");
}

RangeKnob::RangeKnob(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect,
                     const IARGB& textColour, const IARGB& boxColour, double fontSize, int32_t paramIdx,
                     double gearing)
    : LabelledKnob(plug, holder, rect, paramIdx, textColour, boxColour, fontSize, gearing) {}

void RangeKnob::FormatLabel() {
    label.SetFormatted(20, "%i", currentValue);
    label.Append("dB");
}

WindowSizeKnob::WindowSizeKnob(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect,
                               const IARGB& boxColour, double gearing, double radius)
    : MeterKnob(plug, holder, rect, kParamWindowSize, gearing), boxColour(boxColour), radius(radius) {}

WindowSizeKnob::~WindowSizeKnob() = default;

void WindowSizeKnob::OnMouseDown(int32_t, int32_t, IMouseState*) {
    // Each press opens its own gesture, as each release does below, and the box is marked for a
    // redraw.
    EditGesture edit(mPlug, mParamIdx);
    SetDirty(true);
}

void WindowSizeKnob::OnMouseUp(int32_t, int32_t, IMouseState*) {
    // The release that follows a double click comes without a press's edit.
    EditGesture edit(mPlug, mParamIdx);
    SetDirty(true);
}

bool WindowSizeKnob::Draw(IGraphics* graphics) {
    DrawScope scope(*this, graphics, mDrawRect);
    if (!scope) {
        return true;
    }
    FillRoundedRectangle(context, mDrawRect, boxColour, radius);

    // labelNumber and unit survive between draws, so an index outside 0 to 44 keeps showing the
    // last valid label instead of garbage.
    int32_t number = labelNumber;
    const char* unitText = nullptr;
    if (WindowSizeLabel(WindowSizeIndex(), number, unitText)) {
        labelNumber = number;
        unit.Set(unitText);
    }
    label.SetFormatted(20, "%i", labelNumber);
    label.Append(unit.Get());
    DrawText(context, label.Get(), 24.0, IARGB{255, 255, 255, 255}, mDrawRect, kTextCentre, kTextMiddle);
    return true;
}

/*
 * Tests the base control behaviour through a recording control and plug-in that write each event
 * to a shared log, plus a knob and a text display whose drawing does nothing. The control tests
 * cover the starting state and clamping in SetDirty. They also cover pushing to the plug-in only
 * when asked and bound, defaults and double-click, the dirty and redraw flags over drawing passes,
 * hiding and greying, hit testing, linked displays and extra parameters. The knob tests cover drag
 * gearing and wheel steps.
 */
#include "EditorTestDoubles.h"

#include "framework/IParameter.h"
#include "framework/graphics/IDisplayTextControl.h"
#include "framework/graphics/IKnobControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Used to check that NaN is clamped away and that it counts as a changed value.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class ControlTest : public ::testing::Test {
protected:
    RecordingPlug plug;
    // Draw rectangle (10, 20) to (30, 40), bound to parameter 1, logging under the tag "c".
    RecordingControl control{&plug, {10, 20, 30, 40}, 1, &plug.log, "c"};
};

class TestKnob : public IKnobControl {
public:
    using IKnobControl::IKnobControl;
    // Drawing is not under test, so Draw only reports success.
    bool Draw(IGraphics*) override { return true; }
};

class TextDisplay : public IDisplayTextControl {
public:
    // Unbound, with no plug-in and parameter -1: it only shows text a linked control gives it.
    TextDisplay() : IDisplayTextControl(nullptr, {0, 0, 10, 10}, -1, IBlend{}) {}
    bool Draw(IGraphics*) override { return true; }
};

TEST_F(ControlTest, StartsDirtyWithDefaultsAndCopiesOfTheRectangle) {
    EXPECT_TRUE(control.IsDirty()); // the first draw needs no request
    EXPECT_FALSE(control.IsRedrawRequested());
    EXPECT_EQ(control.GetValue(), 0.0);
    // A default of -1 means none has been taken yet; with it, a double-click leaves the value
    // alone.
    EXPECT_EQ(control.GetDefaultValue(), -1.0);
    EXPECT_EQ(control.GetClampLow(), 0.0);
    EXPECT_EQ(control.GetClampHigh(), 1.0);
    EXPECT_FALSE(control.IsHidden());
    EXPECT_FALSE(control.IsGreyed());
    EXPECT_TRUE(control.IsPromptDisabled());
    EXPECT_FALSE(control.DoubleClickAsMouseDown());
    EXPECT_EQ(control.GetTextEntryLength(), 7);
    EXPECT_EQ(control.ListIndex(), 0);
    const IRECT rect{10, 20, 30, 40};
    EXPECT_EQ(control.GetDrawRECT(), rect);
    EXPECT_EQ(control.GetTargetRECT(), rect);
    // All three rectangles start as copies of the one passed in.
    EXPECT_EQ(control.GetUnscaledRECT(), rect);
    EXPECT_STREQ(control.GetTooltip(), "");

    const ITextStyle* style = control.GetTextStyle();
    EXPECT_STREQ(style->face, "Verdana");
    EXPECT_EQ(style->size, 12);
    EXPECT_EQ(style->color, COLOR_BLACK);
    EXPECT_EQ(style->entryBackground, COLOR_WHITE);
    EXPECT_EQ(style->entryForeground, COLOR_BLACK);
    EXPECT_EQ(style->align, ITextStyle::kAlignCenter);
    EXPECT_EQ(style->cachedFont, nullptr);
}

TEST_F(ControlTest, SetDirtyClampsTheValue) {
    struct Case {
        double value, low, high, stored;
    };
    const Case cases[] = {
        {1.7, 0.0, 1.0, 1.0}, {-0.2, 0.0, 1.0, 0.0}, {0.1, 0.2, 0.8, 0.2},
        {0.9, 0.2, 0.8, 0.8}, {0.5, 0.0, 1.0, 0.5},  {kNaN, 0.0, 1.0, 1.0}, // not a number never survives
    };
    // The clamp to [low, high] is applied when SetDirty runs: 0.1 with clamp [0.2, 0.8] becomes
    // 0.2, and 0.9 becomes 0.8.
    for (const Case& c : cases) {
        control.SetClamp(c.low, c.high);
        control.SetValue(c.value);
        control.SetDirty(false);
        EXPECT_EQ(control.GetValue(), c.stored) << "value " << c.value;
    }
    EXPECT_TRUE(plug.log.empty()); // nothing pushed
}

TEST_F(ControlTest, SetDirtyPushesOnlyWhenAskedAndBound) {
    // 1.5 is clamped to 1.0 before it reaches parameter 1, as both the log and the parameter show.
    control.SetValue(1.5);
    control.SetDirty(true);
    EXPECT_EQ(plug.log, (EventLog{"perform 1 1"}));
    EXPECT_EQ(plug.ParameterAt(1)->Value(), 1.0);

    plug.log.clear();
    // Without the push flag, even a bound control logs nothing.
    control.SetDirty(false);
    // Parameter -1 is no binding, so SetDirty(true) has nothing to push.
    RecordingControl unbound(&plug, {0, 0, 1, 1}, -1, &plug.log, "u");
    unbound.SetDirty(true);
    // A parameter index with no plug-in also has nowhere to push to.
    RecordingControl withoutPlug(nullptr, {0, 0, 1, 1}, 1, &plug.log, "p");
    withoutPlug.SetDirty(true);
    EXPECT_EQ(plug.log, EventLog{});
}

TEST_F(ControlTest, FirstValueFromPlugBecomesTheDefaultThatDoubleClickRestores) {
    // With both flags clear, the first plug-in value sets value and default but leaves the control
    // clean.
    control.SetClean();
    control.TakeValueFromPlug(0.3);
    EXPECT_EQ(control.GetValue(), 0.3);
    EXPECT_EQ(control.GetDefaultValue(), 0.3);
    EXPECT_FALSE(control.IsDirty());
    EXPECT_FALSE(control.IsRedrawRequested());

    control.TakeValueFromPlug(0.6); // later values redraw on two passes
    EXPECT_EQ(control.GetValue(), 0.6);
    EXPECT_EQ(control.GetDefaultValue(), 0.3);
    EXPECT_TRUE(control.IsDirty());
    EXPECT_TRUE(control.IsRedrawRequested());
    EXPECT_TRUE(plug.log.empty());

    // The event is logged first, then the default 0.3 is restored and pushed to parameter 1.
    control.OnMouseDoubleClick(0, 0, nullptr);
    EXPECT_EQ(control.GetValue(), 0.3);
    EXPECT_EQ(plug.log, (EventLog{"dblclick c", "perform 1 0.3"}));
}

TEST_F(ControlTest, DoubleClickWithoutDefaultIsIgnored) {
    control.SetValue(0.4);
    control.SetClean();
    // No default has been taken, so only the event is logged and the control stays clean.
    control.OnMouseDoubleClick(0, 0, nullptr);
    EXPECT_EQ(control.GetValue(), 0.4);
    EXPECT_FALSE(control.IsDirty());
    EXPECT_EQ(plug.log, (EventLog{"dblclick c"}));
}

TEST_F(ControlTest, ValuesFromPlugAndUserActOnlyOnChange) {
    control.TakeValueFromPlug(0.5); // becomes the default
    control.SetClean();

    // Taking the value it already holds, from either side, neither marks it dirty nor pushes.
    control.TakeValueFromPlug(0.5);
    control.TakeValueFromUser(0.5);
    EXPECT_FALSE(control.IsDirty());
    EXPECT_TRUE(plug.log.empty());

    // A changed user value is pushed to parameter 1; a changed plug-in value, as above, is not.
    control.TakeValueFromUser(0.25);
    EXPECT_TRUE(control.IsDirty());
    EXPECT_TRUE(control.IsRedrawRequested());
    EXPECT_EQ(plug.log, (EventLog{"perform 1 0.25"}));

    control.SetClean();
    // Two passes clear both the dirty flag and the redraw request left by the user value.
    control.SetClean();
    control.TakeValueFromPlug(kNaN); // counts as different
    EXPECT_TRUE(control.IsDirty());
}

TEST_F(ControlTest, SetCleanKeepsARequestedRedrawForOneMorePass) {
    control.SetClean();
    EXPECT_FALSE(control.IsDirty());

    // Dirty without a redraw request clears on the first pass.
    control.SetDirty(false);
    control.SetClean();
    EXPECT_FALSE(control.IsDirty());

    control.SetDirty(false);
    // The first SetClean turns the request back into dirty, and only the second clears it.
    control.RequestRedraw();
    control.SetClean();
    EXPECT_TRUE(control.IsDirty());
    EXPECT_FALSE(control.IsRedrawRequested());
    control.SetClean();
    EXPECT_FALSE(control.IsDirty());
}

TEST_F(ControlTest, HideAndGreyMarkDirtyAndSetTheBlendWeight) {
    control.SetClean();
    // Hiding marks the control dirty and requests a redraw, so it is drawn on two passes.
    control.Hide(true);
    EXPECT_TRUE(control.IsHidden());
    EXPECT_TRUE(control.IsDirty());
    EXPECT_TRUE(control.IsRedrawRequested());

    // Two passes clear the request left by Hide.
    control.SetClean();
    control.SetClean();
    control.SetGreyed(true);
    EXPECT_TRUE(control.IsGreyed());
    // A greyed control draws at a quarter weight; ungreying restores full weight.
    EXPECT_FLOAT_EQ(control.GetBlend().weight, 0.25f);
    EXPECT_TRUE(control.IsDirty());
    control.SetGreyed(false);
    EXPECT_FLOAT_EQ(control.GetBlend().weight, 1.0f);
    EXPECT_TRUE(plug.log.empty());
}

TEST_F(ControlTest, HitTestFollowsTheTargetRect) {
    // An empty target hits nowhere, even inside the draw rectangle.
    control.SetTargetRECT({0, 0, 0, 0});
    for (int32_t x : {0, 10, 15, 29}) {
        EXPECT_FALSE(control.HitTest(x, 25));
    }
    control.SetTargetRECT({100, 100, 110, 110});
    EXPECT_FALSE(control.HitTest(15, 25)); // inside the draw rect only
    EXPECT_TRUE(control.HitTest(100, 109));
    // The right edge is outside the target: y 109 still hits, but x 110 misses.
    EXPECT_FALSE(control.HitTest(110, 105));
}

TEST_F(ControlTest, RightClickOpensNoPromptWhilePromptsAreDisabled) {
    // A right-button press; with prompts disabled, the default, it is only logged.
    IMouseState right{.R = true};
    control.OnMouseDown(15, 25, &right);
    EXPECT_FALSE(control.IsRedrawRequested());
    EXPECT_EQ(plug.log, (EventLog{"down c"}));
}

TEST_F(ControlTest, LinkedDisplaysReceiveTextAndNameOnEveryPush) {
    // Parameter 1 gets a name and a unit, so 0.5 shows as "0.50 dB" and the name display shows
    // "Gain".
    plug.ParameterAt(1)->DefineDouble("Gain", 0.0, 0.0, 1.0, 0.01, "dB");
    TextDisplay valueDisplay;
    TextDisplay nameDisplay;
    control.LinkValueDisplay(&valueDisplay);
    control.LinkNameDisplay(&nameDisplay);

    control.SetValue(0.5);
    control.SetDirty(true);
    EXPECT_STREQ(valueDisplay.GetDisplayText(), "0.50 dB");
    EXPECT_STREQ(nameDisplay.GetDisplayText(), "Gain");

    // An unchanged text leaves the display clean.
    valueDisplay.SetClean();
    // Pushing the same value writes the same text, which leaves the display clean.
    control.SetDirty(true);
    EXPECT_FALSE(valueDisplay.IsDirty());
    control.SetValue(0.25);
    control.SetDirty(true);
    EXPECT_STREQ(valueDisplay.GetDisplayText(), "0.25 dB");
    EXPECT_TRUE(valueDisplay.IsDirty());
}

TEST_F(ControlTest, ExtraParamValuesRedrawOnlyOnChange) {
    // Index 0 is the only extra entry, starting at 0.5.
    ASSERT_TRUE(control.AddExtraParam({0.5, 3}));
    control.SetClean();
    control.TakeExtraParamValueFromPlug(0, 0.5);
    control.TakeExtraParamValueFromPlug(1, 0.7); // no such entry
    EXPECT_FALSE(control.IsDirty());

    // A changed extra value is stored and drawn on two passes, but never pushed to the plug-in.
    control.TakeExtraParamValueFromPlug(0, 0.7);
    EXPECT_EQ(control.GetExtraParam(0)->value, 0.7);
    EXPECT_TRUE(control.IsDirty());
    EXPECT_TRUE(control.IsRedrawRequested());
    EXPECT_TRUE(plug.log.empty());
}

TEST(IKnobControlTest, DragChangesTheValueByGearing) {
    struct Case {
        const char* name;
        int32_t direction;
        IRECT target;
        double gearing;
        int32_t dx, dy;
        IMouseState mouse;
        double change;
    };
    // A drag changes the value by distance / (target side * gearing), with up as negative dy. Up
    // 10 on a 100-high target with gearing 4 gives 10 / 400 = 0.025; shift or ctrl makes it ten
    // times finer. The last case gives -5 / (50 * 1) = -0.1.
    const Case cases[] = {
        {"up 10 of 100", IKnobControl::kVertical, {0, 0, 10, 100}, 4.0, 0, -10, {}, 0.025},
        {"down 10 of 100", IKnobControl::kVertical, {0, 0, 10, 100}, 4.0, 0, 10, {}, -0.025},
        {"shift is finer", IKnobControl::kVertical, {0, 0, 10, 100}, 4.0, 0, -10, {.S = true}, 0.0025},
        {"ctrl is finer", IKnobControl::kVertical, {0, 0, 10, 100}, 4.0, 0, -10, {.C = true}, 0.0025},
        {"vertical ignores dx", IKnobControl::kVertical, {0, 0, 10, 100}, 4.0, 30, 0, {}, 0.0},
        {"horizontal right", IKnobControl::kHorizontal, {0, 0, 100, 10}, 4.0, 10, -50, {}, 0.025},
        {"any non-zero is horizontal", 7, {0, 0, 50, 10}, 1.0, -5, 0, {}, -0.1},
    };
    // A fresh plug-in for each case, so its log holds only that case's push.
    for (const Case& c : cases) {
        RecordingPlug plug;
        TestKnob knob(&plug, c.target, 0, c.direction, c.gearing);
        knob.SetValue(0.5);
        IMouseState mouse = c.mouse;
        knob.OnMouseDrag(0, 0, c.dx, c.dy, &mouse);
        EXPECT_NEAR(knob.GetValue(), 0.5 + c.change, 1e-12) << c.name;
        ASSERT_EQ(plug.log.size(), 1u) << c.name;
        // The push carries the new value, formatted as the log formats values.
        EXPECT_EQ(plug.log[0], "perform 0 " + FormatValue(knob.GetValue())) << c.name;
    }
}

TEST(IKnobControlTest, DragWithoutUsableScaleChangesNothing) {
    struct Case {
        const char* name;
        int32_t direction;
        IRECT target;
        double gearing;
        int32_t dx, dy;
    };
    // Each case divides by zero, either through a zero-length target side or through gearing 0.
    // The drag must then leave the value, the dirty flag, the log and the parameter unchanged.
    const Case cases[] = {
        {"zero-height target", IKnobControl::kVertical, {0, 50, 10, 50}, 4.0, 0, -10},
        {"zero-height target, no move", IKnobControl::kVertical, {0, 50, 10, 50}, 4.0, 0, 0},
        {"zero-width target", IKnobControl::kHorizontal, {20, 0, 20, 10}, 4.0, 10, 0},
        {"gearing 0", IKnobControl::kVertical, {0, 0, 10, 100}, 0.0, 0, -10},
        {"gearing 0, no move", IKnobControl::kVertical, {0, 0, 10, 100}, 0.0, 0, 0},
    };
    for (const Case& c : cases) {
        RecordingPlug plug;
        TestKnob knob(&plug, c.target, 0, c.direction, c.gearing);
        knob.SetValue(0.5);
        knob.SetClean();
        IMouseState shift{.S = true};
        // The drag runs once with no mouse state and once with shift held.
        knob.OnMouseDrag(0, 0, c.dx, c.dy, nullptr);
        knob.OnMouseDrag(0, 0, c.dx, c.dy, &shift);
        EXPECT_EQ(knob.GetValue(), 0.5) << c.name;
        EXPECT_FALSE(knob.IsDirty()) << c.name;
        EXPECT_TRUE(plug.log.empty()) << c.name;
        // Nothing reached parameter 0, which still reads 0.0.
        EXPECT_EQ(plug.ParameterAt(0)->Value(), 0.0) << c.name;
    }
}

TEST(IKnobControlTest, WheelStepsIgnoreGearingAndClamp) {
    struct Case {
        double start;
        int32_t notches;
        IMouseState mouse;
        double result;
    };
    // One notch moves 0.01 of the range, or 0.001 with ctrl or shift, whatever the gearing: 0.5 +
    // 3 * 0.01 = 0.53. Results clamp to [0, 1], so 0.995 + 0.01 gives 1.0.
    const Case cases[] = {
        {0.5, 3, {}, 0.53},  {0.5, 3, {.C = true}, 0.503}, {0.5, 3, {.S = true}, 0.503},
        {0.5, -2, {}, 0.48}, {0.995, 1, {}, 1.0},          {0.001, -1, {}, 0.0},
        {0.5, 0, {}, 0.5},
    };
    for (const Case& c : cases) {
        RecordingPlug plug;
        TestKnob knob(&plug, {0, 0, 10, 100}, 2, IKnobControl::kVertical, 4.0);
        knob.SetValue(c.start);
        IMouseState mouse = c.mouse;
        knob.OnMouseWheel(0, 0, &mouse, c.notches);
        EXPECT_NEAR(knob.GetValue(), c.result, 1e-12) << c.start << " " << c.notches;
        // Every case pushes once, even zero notches, which leave the value as it was.
        EXPECT_EQ(plug.log.size(), 1u);
    }
}

} // namespace

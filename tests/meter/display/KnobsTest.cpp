#include "ControlTestSupport.h"
#include "ControlWindowFixture.h"
#include "DisplayTestFixture.h"

#include "meter/display/Knobs.h"

#include <string>
#include <vector>

namespace {

constexpr IRECT kSplitRect{425, 130, 530, 160};
constexpr IRECT kWindowSizeRect{440, 530, 550, 560};

using KnobDrawing = DisplayTest;

TEST_F(KnobDrawing, SettingsKnobsWordTheirValues) {
    auto* split = Attach(new SplitKnob(&plug, &holder, kSplitRect, kWhite, kGreen, 25, 18, &targetLevel));
    auto* offset =
        Attach(new OffsetKnob(&plug, &holder, IRECT{425, 200, 530, 230}, kWhite, kGreen, 25, 6.75));
    auto* zoom = Attach(
        new RangeKnob(&plug, &holder, IRECT{425, 270, 530, 300}, kWhite, kGreen, 25, kParamZoom, 13.5));
    auto* truePeak = Attach(new RangeKnob(&plug, &holder, IRECT{425, 340, 530, 370}, kWhite, kGreen, 25,
                                          kParamTruePeakThreshold, 13.5));
    struct Case {
        LabelledKnob* knob;
        double value;
        bool relative;
        int32_t target;
        const char* label;
    };
    const Case cases[] = {
        {split, -23, false, -23, "-23dB"},  {split, -23, true, -23, "0dB"},  {split, -23, true, -24, "1dB"},
        {split, -70, true, -10, "-60dB"},   {offset, 0, false, -23, "None"}, {offset, -5, false, -23, "-5dB"},
        {offset, 10, false, -23, "10dB"},   {offset, 10, true, -24, "10dB"}, {zoom, 60, false, -23, "60dB"},
        {truePeak, -1, false, -23, "-1dB"}, {truePeak, 0, true, -23, "0dB"},
    };
    for (const Case& c : cases) {
        SetParameter(c.knob->ParamIdx(), c.value);
        SetParameter(kParamRelativeScale, c.relative ? 1 : 0);
        targetLevel = c.target;
        c.knob->Draw(editor);
        EXPECT_STREQ(c.knob->Label(), c.label) << c.value;
    }
    // The box is green with the text in white inside it.
    const IRECT ink = Ink(kSplitRect);
    EXPECT_EQ(ink.L, kSplitRect.L);
    EXPECT_EQ(ink.B, kSplitRect.B);
    EXPECT_TRUE(IsColour(kSplitRect.L + 3, kSplitRect.T + 3, kGreen));
}

TEST_F(KnobDrawing, WindowSizeLabels) {
    auto* knob = Attach(new WindowSizeKnob(&plug, &holder, kWindowSizeRect, kGreen, 10, 5));
    // Before the plug-in stores an index the knob shows the parameter's default.
    knob->Draw(editor);
    EXPECT_STREQ(knob->Label(), "10 sec");
    struct Case {
        int32_t index;
        const char* label;
    };
    const Case cases[] = {
        {0, "5 sec"},
        {1, "10 sec"},
        {3, "30 sec"},
        {4, "1 min"},
        {12, "9 min"},
        {13, "10 min"},
        {14, "15 min"},
        {22, "55 min"},
        {23, "1 hrs"},
        {41, "19 hrs"},
        {42, "20 hrs"},
        {43, "22 hrs"},
        {44, "24 hrs"},
        // Outside the table the last label stays.
        {45, "24 hrs"},
        {-1, "24 hrs"},
    };
    for (const Case& c : cases) {
        knob->SetWindowSizeIndex(c.index);
        knob->Draw(editor);
        EXPECT_STREQ(knob->Label(), c.label) << c.index;
    }
    bool white = false;
    for (int32_t x = kWindowSizeRect.L; x < kWindowSizeRect.R && !white; ++x) {
        white = IsColour(x, 545, kWhite);
    }
    EXPECT_TRUE(white);
}

class KnobWindow : public ControlWindowTest {
protected:
    void SetUp() override {
        ControlWindowTest::SetUp();
        split = Attach(new SplitKnob(&plug, &holder, kSplitRect, kWhite, kGreen, 25, 18, &targetLevel));
        windowSize = Attach(new WindowSizeKnob(&plug, &holder, kWindowSizeRect, kGreen, 10, 5));
        Open();
        HostEvents();
    }
    // Presses at (x, y), moves by dy in one step and releases; long enough after any earlier click not to
    // count as a double click.
    void Drag(int32_t x, int32_t y, int32_t dy) {
        platform::headless::AdvanceClock(1000);
        platform::headless::MoveMouse(window, x, y);
        platform::headless::PressButton(platform::KeyLeftButton);
        platform::headless::MoveMouse(window, x, y + dy);
        platform::headless::ReleaseButton(platform::KeyLeftButton);
        platform::headless::AdvanceClock(8);
    }

    std::atomic<int32_t> targetLevel{-23};
    SplitKnob* split = nullptr;
    WindowSizeKnob* windowSize = nullptr;
};

TEST_F(KnobWindow, DragsChangeTheValueByTheGearing) {
    // Split starts at -23 of -70 to 30: normalized 0.47. A drag up by the target's height adds 1/18, which
    // the parameter snaps to whole dB.
    const double start = split->GetValue();
    Drag(470, 155, -30);
    EXPECT_NEAR(split->GetValue(), start + 1.0 / 18, 1e-12);
    EXPECT_EQ(Value(kParamSplit), -17);
    EXPECT_STREQ(split->Label(), "-17dB");
    const std::vector<std::string> events = HostEvents();
    EXPECT_EQ(events.front(), "begin 1");
    EXPECT_TRUE(BalancedEdits(events));

    // Ctrl makes it ten times finer; a downward drag lowers it.
    const double before = split->GetValue();
    platform::headless::PressKey(platform::KeyControl);
    Drag(470, 155, -30);
    platform::headless::ReleaseKey(platform::KeyControl);
    EXPECT_NEAR(split->GetValue(), before + 1.0 / 180, 1e-12);
    Drag(470, 140, 15);
    EXPECT_NEAR(split->GetValue(), before + 1.0 / 180 - 0.5 / 18, 1e-12);
    EXPECT_TRUE(BalancedEdits(HostEvents()));
}

TEST_F(KnobWindow, WheelNotchesAndDoubleClicksAreWholeEdits) {
    const double start = split->GetValue();
    platform::headless::MoveMouse(window, 470, 145);
    platform::headless::TurnWheel(120);
    EXPECT_NEAR(split->GetValue(), start + 0.01, 1e-12);
    EXPECT_EQ(HostEvents(),
              (std::vector<std::string>{"begin 1", "perform 1 " + FormatValue(start + 0.01), "end 1"}));
    platform::headless::PressKey(platform::KeyShift);
    platform::headless::TurnWheel(-120);
    platform::headless::ReleaseKey(platform::KeyShift);
    EXPECT_NEAR(split->GetValue(), start + 0.009, 1e-12);
    EXPECT_TRUE(BalancedEdits(HostEvents()));

    // A notch during a drag belongs to the drag's edit.
    platform::headless::PressButton(platform::KeyLeftButton);
    platform::headless::TurnWheel(120);
    platform::headless::MoveMouse(window, 470, 140);
    platform::headless::ReleaseButton(platform::KeyLeftButton);
    std::vector<std::string> events = HostEvents();
    EXPECT_EQ(events.front(), "begin 1");
    EXPECT_EQ(events.back(), "end 1");
    EXPECT_TRUE(BalancedEdits(events));

    // A double click returns to the default, the value the knob first had from the plug-in.
    platform::headless::AdvanceClock(1000);
    DoubleClick(470, 145);
    EXPECT_DOUBLE_EQ(split->GetValue(), start);
    EXPECT_EQ(Value(kParamSplit), -23);
    events = HostEvents();
    EXPECT_TRUE(BalancedEdits(events));
    EXPECT_EQ(events.back(), "end 1");
    EXPECT_NE(std::find(events.begin(), events.end(), "perform 1 " + FormatValue(start)), events.end());
}

TEST_F(KnobWindow, WindowSizeKnobHandsItsValueOverOnPressAndRelease) {
    plug.ParameterAt(kParamWindowSize)->Set(4);
    editor->SetControlsFromPlug(kParamWindowSize, 4, false);
    const std::string perform = "perform 3 " + FormatValue(windowSize->GetValue());
    Click(495, 545);
    EXPECT_EQ(HostEvents(), (std::vector<std::string>{"begin 3", perform, perform, "end 3"}));
    // The release after a double click comes outside any press and is still one whole edit.
    platform::headless::AdvanceClock(1000);
    DoubleClick(495, 545);
    const std::vector<std::string> events = HostEvents();
    EXPECT_TRUE(BalancedEdits(events));
    EXPECT_EQ(Value(kParamWindowSize), 1); // the default
    // A VST3 host shows its own menu for a right click; the knob never sees the press (its release, like any
    // release, hands the value over once more).
    platform::headless::AdvanceClock(1000);
    Click(495, 545, platform::KeyRightButton);
    const std::vector<std::string> rightClick = HostEvents();
    EXPECT_EQ(rightClick.front(), "context 3 495 545");
    EXPECT_TRUE(BalancedEdits(rightClick));
}

} // namespace

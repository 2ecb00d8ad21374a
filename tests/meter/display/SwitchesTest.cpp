#include "ControlTestSupport.h"
#include "ControlWindowFixture.h"
#include "DisplayTestFixture.h"

#include "meter/display/Switches.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr IRECT kPanelRect{690, 75, 920, 505};

class SwitchDrawing : public DisplayTest {
protected:
    // Gives the control its parameter's current value, as the plug-in does.
    void Sync(IControl* control) {
        control->TakeValueFromPlug(plug.ParameterAt(control->ParamIdx())->NormalizedValue());
    }
};

TEST_F(SwitchDrawing, BoxesShowTheirState) {
    auto* shortTerm = Attach(new DisplaySwitch(&plug, &holder, IRECT{705, 535, 725, 555},
                                               kParamShortTermLogger, "S", kWhite, kGreen, kBrickRed, 5, 18));
    auto* autoReset =
        Attach(new AutoResetSwitch(&plug, &holder, IRECT{165, 490, 195, 520}, kAmber, kDarkBrown, 5));
    struct Case {
        IControl* control;
        int32_t param;
        double value;
        IARGB box;
    };
    const Case cases[] = {
        {shortTerm, kParamShortTermLogger, 1, kGreen},
        {shortTerm, kParamShortTermLogger, 0, kBrickRed},
        {autoReset, kParamAutoReset, 1, kAmber},
        {autoReset, kParamAutoReset, 0, kDarkBrown},
    };
    for (const Case& c : cases) {
        SetParameter(c.param, c.value);
        Sync(c.control);
        DrawAll();
        const IRECT r = c.control->GetDrawRECT();
        EXPECT_TRUE(IsColour(r.L + 2, r.T + 3, c.box)) << c.param << " " << c.value;
        // The letter in white about the middle, clear of the box's edges.
        const IRECT letter = r;
        bool white = false;
        for (int32_t y = letter.T + 3; y < letter.B - 3 && !white; ++y) {
            for (int32_t x = letter.L + 3; x < letter.R - 3 && !white; ++x) {
                white = IsColour(x, y, kWhite);
            }
        }
        EXPECT_TRUE(white);
    }
}

TEST_F(SwitchDrawing, PlayPauseAndTrackingIcons) {
    auto* pause =
        Attach(new PlayPauseSwitch(&plug, &holder, IRECT{215, 490, 245, 520}, kAmber, kDarkBrown, 5));
    auto* tracking =
        Attach(new TrackingSwitch(&plug, &holder, IRECT{900, 535, 920, 555}, kAmber, kDarkBrown));
    // Running: a white triangle (from x 222 to 240 around row 505) on amber.
    SetParameter(kParamPause, 0);
    Sync(pause);
    DrawAll();
    EXPECT_TRUE(IsColour(226, 505, kWhite));
    EXPECT_TRUE(IsColour(226, 495, kAmber));
    // Paused: two white bars at x 225 and 235 (line width 2 about them) on dark brown, no triangle.
    SetParameter(kParamPause, 1);
    Sync(pause);
    DrawAll();
    EXPECT_TRUE(IsColour(229, 505, kDarkBrown));
    for (int32_t x : {224, 225, 234, 235}) {
        EXPECT_TRUE(IsColour(x, 497, kWhite)) << x;
        EXPECT_TRUE(IsColour(x, 512, kWhite)) << x;
        EXPECT_TRUE(IsColour(x, 516, kDarkBrown)) << x;
    }

    // Tracking on: an amber triangle from (902, 537) to (918, 545) and a bar at x 917.
    SetParameter(kParamTrackingLogger, 1);
    Sync(tracking);
    DrawAll();
    EXPECT_TRUE(IsColour(906, 545, kAmber));
    EXPECT_TRUE(IsColour(906, 538, kBackgroundColour));
    SetParameter(kParamTrackingLogger, 0);
    Sync(tracking);
    DrawAll();
    EXPECT_TRUE(IsColour(906, 545, kDarkBrown));
    EXPECT_EQ(Ink(IRECT{900, 535, 920, 555}).B, 553);
}

TEST_F(SwitchDrawing, CogHasSevenTeethAndAHole) {
    // 40 pixels wide: outer radius 20, inner 40 / 2.7 = 14.81, hole 40 / 3.7 = 10.81, centre (120, 120).
    auto* cog = Attach(new SettingsSwitch(&plug, &holder, IRECT{100, 100, 140, 140}, kWhite));
    DrawAll();
    const auto at = [&](double radius, double angle) {
        return IsColour(static_cast<int32_t>(std::floor(120 + radius * std::cos(angle))),
                        static_cast<int32_t>(std::floor(120 + radius * std::sin(angle))), kWhite);
    };
    constexpr double pi = std::numbers::pi;
    int32_t teeth = 0;
    for (int32_t k = 0; k < 7; ++k) {
        const double tooth = (2 + 8 * k) * pi / 28; // the middle of a tooth's top
        const double gap = tooth + pi / 7;
        teeth += at(18, tooth) ? 1 : 0;
        EXPECT_FALSE(at(17.5, gap)) << k;
        EXPECT_TRUE(at(12.8, gap)) << k;
    }
    EXPECT_EQ(teeth, 7);
    EXPECT_FALSE(at(0, 0));
    EXPECT_FALSE(at(9.5, 1.0));
    EXPECT_FALSE(IsColour(140, 120, kWhite));
    (void)cog;
}

TEST_F(SwitchDrawing, RelativeScaleSliderMovesItsKnob) {
    // 45 x 20: track from x 787.3 to 817.7, knob circles of radius 10 around x 790 (off) or 815 (on).
    auto* slider = Attach(new RelativeLoudnessScaleSwitch(&plug, &holder, IRECT{780, 410, 825, 430},
                                                          kLightGrey, kGrey, kGreen, kWhite));
    struct Case {
        double value;
        IARGB knobLeft;
        IARGB knobRight;
    };
    for (const Case& c : {Case{0, kWhite, kGrey}, Case{1, kLightGrey, kGreen}}) {
        SetParameter(kParamRelativeScale, c.value);
        Sync(slider);
        DrawAll();
        EXPECT_TRUE(IsColour(790, 420, c.knobLeft)) << c.value;
        EXPECT_TRUE(IsColour(815, 420, c.knobRight)) << c.value;
    }
}

TEST_F(SwitchDrawing, PanelWithItsCloseMark) {
    auto* panel = Attach(new SettingsBackground(&plug, &holder, kPanelRect, kBrickRed, 5));
    EXPECT_TRUE(panel->closeMarkRect.IsEmpty());
    DrawAll();
    EXPECT_EQ(panel->closeMarkRect, (IRECT{895, 85, 910, 100}));
    EXPECT_TRUE(IsColour(800, 300, kBrickRed));
    // The cross: white on its diagonals, brick red between its arms.
    EXPECT_TRUE(IsColour(902, 92, kWhite));
    EXPECT_TRUE(IsColour(897, 87, kWhite));
    EXPECT_TRUE(IsColour(902, 87, kBrickRed));
}

class SwitchWindow : public ControlWindowTest {};

TEST_F(SwitchWindow, ClickFlipsADoubleClickFlipsTwiceEachAWholeEdit) {
    auto* shortTerm = Attach(new DisplaySwitch(&plug, &holder, IRECT{705, 535, 725, 555},
                                               kParamShortTermLogger, "S", kWhite, kGreen, kBrickRed, 5, 18));
    Open();
    HostEvents();
    Click(715, 545);
    EXPECT_EQ(Value(kParamShortTermLogger), 0);
    std::vector<std::string> events = HostEvents();
    EXPECT_EQ(events.front(), "begin 4");
    EXPECT_EQ(events[1], "perform 4 0");
    EXPECT_TRUE(BalancedEdits(events));
    platform::headless::AdvanceClock(8);
    EXPECT_EQ(WindowPixel(707, 538), kBrickRed.ToPixel() & 0xFFFFFFu);

    platform::headless::AdvanceClock(1000);
    Click(715, 545);
    EXPECT_EQ(Value(kParamShortTermLogger), 1);
    platform::headless::AdvanceClock(8);
    EXPECT_EQ(WindowPixel(707, 538), kGreen.ToPixel() & 0xFFFFFFu);
    HostEvents();

    platform::headless::AdvanceClock(1000);
    DoubleClick(715, 545);
    EXPECT_EQ(Value(kParamShortTermLogger), 1);
    events = HostEvents();
    EXPECT_TRUE(BalancedEdits(events));
    EXPECT_EQ(std::count(events.begin(), events.end(), "begin 4"), 2);

    // A normalized 0.5 from the host (which the parameter snaps to 1) shows and counts as on.
    editor->SetControlsFromPlug(kParamShortTermLogger, 0.5, true);
    platform::headless::AdvanceClock(8);
    EXPECT_EQ(WindowPixel(707, 538), kGreen.ToPixel() & 0xFFFFFFu);
    platform::headless::AdvanceClock(1000);
    Click(715, 545);
    EXPECT_EQ(Value(kParamShortTermLogger), 0);
    EXPECT_DOUBLE_EQ(shortTerm->GetValue(), 0.0);
}

TEST_F(SwitchWindow, CloseMarkHidesThePanelThroughItsParameter) {
    auto* cog = Attach(new SettingsSwitch(&plug, &holder, IRECT{880, 25, 910, 55}, kWhite));
    auto* panel = Attach(new SettingsBackground(&plug, &holder, kPanelRect, kBrickRed, 5));
    Open();
    // Before the panel was ever drawn there is no close mark.
    Click(900, 90);
    EXPECT_EQ(Value(kParamSettings), 0);
    Click(895, 40); // the cog opens the panel
    EXPECT_EQ(Value(kParamSettings), 1);
    EXPECT_DOUBLE_EQ(panel->GetValue(), 1.0);
    platform::headless::AdvanceClock(8);
    HostEvents();

    struct Case {
        int32_t x;
        int32_t y;
        bool closes;
    };
    // The close mark is {895, 85, 910, 100}: left and top inclusive, right and bottom exclusive.
    const Case cases[] = {{910, 85, false},  {894, 85, false}, {900, 100, false}, {600, 300, false},
                          {800, 300, false}, {909, 99, true},  {895, 85, true}};
    for (const Case& c : cases) {
        platform::headless::AdvanceClock(1000);
        Click(c.x, c.y);
        EXPECT_EQ(Value(kParamSettings), c.closes ? 0 : 1) << c.x << "," << c.y;
        const std::vector<std::string> events = HostEvents();
        EXPECT_EQ(events.empty(), !c.closes);
        EXPECT_TRUE(BalancedEdits(events));
        if (c.closes) {
            EXPECT_DOUBLE_EQ(cog->GetValue(), 0.0);
            // Open again for the next case.
            platform::headless::AdvanceClock(1000);
            Click(895, 40);
            platform::headless::AdvanceClock(8);
            HostEvents();
        }
    }

    // A hidden panel or one whose parameter is off takes no click on the mark.
    panel->Hide(true);
    panel->OnMouseDown(900, 90, nullptr);
    EXPECT_EQ(Value(kParamSettings), 1);
    panel->Hide(false);
    plug.ParameterAt(kParamSettings)->Set(0);
    editor->SetControlsFromPlug(kParamSettings, 0, false);
    panel->OnMouseDown(900, 90, nullptr);
    EXPECT_EQ(Value(kParamSettings), 0);
    EXPECT_TRUE(HostEvents().empty());
}

} // namespace

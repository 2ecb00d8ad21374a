// The editor's 56 controls, the settings panel and the relayout at several sizes.
#include "MeterFixture.h"

#include "framework/graphics/IEffectGUIResize.h"
#include "framework/graphics/IGraphics.h"
#include "meter/display/MeterParameters.h"

namespace {

using MeterLayout = MeterTest;

// A control's base rectangle in the current layout.
IDoubleRECT Base(const Corvane_Loudness_Meter& meter, const int32_t* index) {
    // Base reads layout 0's rectangle table at the index the meter's index pointer holds; at()
    // throws rather than reading past the table if the index is out of range.
    return meter.GUIResize()->Layout(0).drawRects.at(static_cast<size_t>(*index));
}

// All four edges are compared, each failure tagged with `what`, so a single failing call names the
// control and the edge that moved.
void ExpectRect(const IDoubleRECT& actual, const IDoubleRECT& expected, const char* what) {
    EXPECT_DOUBLE_EQ(actual.L, expected.L) << what;
    EXPECT_DOUBLE_EQ(actual.T, expected.T) << what;
    EXPECT_DOUBLE_EQ(actual.R, expected.R) << what;
    EXPECT_DOUBLE_EQ(actual.B, expected.B) << what;
}

TEST_F(MeterLayout, ControlsAttachInTableOrderWithThePanelHidden) {
    IGraphics* editor = meter->Editor();
    // Background, 56 meter controls, then the resizing layer's two edge strips and handle.
    ASSERT_EQ(editor->GetNControls(), 60);
    // The resizing layer is the last control, 59, so the background is 0, the meter's controls are
    // 1 to 56 and the two strips are 57 and 58.
    EXPECT_EQ(editor->GetControl(59), static_cast<IControl*>(meter->GUIResize()));
    EXPECT_EQ(*meter->titleBarIndex, 1);
    EXPECT_EQ(*meter->mainMeterIndex, 3);
    EXPECT_EQ(*meter->unitCaptionIndex, 8);
    EXPECT_EQ(*meter->distributionDisplayIndex, 25);
    EXPECT_EQ(*meter->loggerDisplayIndex, 26);
    EXPECT_EQ(*meter->loggerDisplayControlIndex, 30);
    EXPECT_EQ(*meter->channelConfigurationSelectorIndex, 31);
    EXPECT_EQ(*meter->windowSizeKnobIndex, 36);
    EXPECT_EQ(*meter->settingsSwitchIndex, 42);
    EXPECT_EQ(*meter->versionTextIndex, 56);

    // Bound parameters of the controls that have one.
    const std::pair<int32_t, int32_t> bound[] = {{31, 13}, {32, 15}, {33, 11}, {34, 12}, {36, 3},  {37, 10},
                                                 {38, 4},  {39, 5},  {40, 6},  {41, 8},  {42, 14}, {43, 14},
                                                 {46, 1},  {48, 0},  {50, 2},  {52, 7},  {53, 16}};
    // Each pair is control index, then parameter index; 42 (the settings switch) and 43 (the
    // panel's first control) both bind parameter 14, so either one can show or hide the panel.
    for (const auto& [index, parameter] : bound)
        EXPECT_EQ(editor->GetControl(index)->ParamIdx(), parameter) << "control " << index;

    // The panel's order is not control order: 54 comes before 53 and 56 before 55, so
    // SettingsPanelIndex(k) must be read through this table and cannot be derived by adding k to
    // 43.
    const int32_t expectedPanel[] = {43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 54, 53, 56, 55};
    for (int32_t k = 0; k < Corvane_Loudness_Meter::kSettingsPanelSize; ++k)
        EXPECT_EQ(meter->SettingsPanelIndex(k), expectedPanel[k]);
    // Exactly the fourteen panel controls, 43 to 56, start hidden; the resizing layer's 57 to 59
    // are not checked here.
    for (int32_t i = 0; i <= 56; ++i)
        EXPECT_EQ(editor->GetControl(i)->IsHidden(), i >= 43) << "control " << i;
}

TEST_F(MeterLayout, RelayoutFollowsTheEditorSize) {
    struct Size {
        double w, h;
    };
    // 935 by 575 is the size the in-host test expects the editor to report; 1870 by 1150 is twice
    // that.
    for (const Size size : {Size{935, 575}, Size{1200, 700}, Size{1870, 1150}}) {
        SCOPED_TRACE(size.w);
        const double w = size.w;
        const double h = size.h;
        // View mode 0 rewrites layout 0's rectangles in place, so each pass checks only what this
        // size produced.
        meter->OnGUIResizeLayout(0, w, h);
        const Corvane_Loudness_Meter& m = *meter;
        // Right-anchored controls keep their distance to the right edge: at w 1200 the switch
        // spans 1145 to 1175.
        ExpectRect(Base(m, m.settingsSwitchIndex), {w - 55, 25, w - 25, 55}, "settings switch");
        ExpectRect(Base(m, m.trackingSwitchIndex), {w - 35, h - 40, w - 15, h - 20}, "tracking switch");
        ExpectRect(Base(m, m.loggerDisplayIndex), {440, 85, w - 15, h - 120}, "history graph");
        ExpectRect(Base(m, m.loggerTextIndex), {440, h - 110, w - 15, h - 95}, "time labels");
        ExpectRect(Base(m, m.loggerDisplayControlIndex), {440, h - 85, w - 15, h - 55}, "overview");
        ExpectRect(Base(m, m.settingsBackgroundIndex), {w - 245, 75, w - 15, 505}, "panel");
        ExpectRect(Base(m, m.unitCaptionIndex), {25, h - 85, 140, h - 55}, "unit caption");
        ExpectRect(Base(m, m.channelConfigurationSelectorIndex), {25, h - 45, 140, h - 15},
                   "layout selector");
        ExpectRect(Base(m, m.standardSelectorIndex), {150, h - 45, 310, h - 15}, "standard selector");
        ExpectRect(Base(m, m.windowSizeKnobIndex), {440, h - 45, 550, h - 15}, "window size");
        ExpectRect(Base(m, m.historyModeIndex), {560, h - 45, 695, h - 15}, "history mode");
        ExpectRect(Base(m, m.momentarySwitchIndex), {735, h - 40, 755, h - 20}, "M");
        // The bars stop 120 above the bottom at every height: at h 700 they end at 580, the same
        // bottom as the history graph and the distribution.
        ExpectRect(Base(m, m.mainMeterIndex), {70, 85, 95, h - 120}, "meter bar");
        ExpectRect(Base(m, m.meterScaleIndex), {15, 76, 40, h - 111}, "meter scale");
        ExpectRect(Base(m, m.shortTermMarkerIndex), {125, 78, 140, h - 113}, "marker");
        ExpectRect(Base(m, m.distributionDisplayIndex), {320, 85, 430, h - 120}, "distribution");
        ExpectRect(Base(m, m.loggerScaleIndex), {440, 76, 465, h - 111}, "history scale");
        ExpectRect(Base(m, m.titleBarIndex), {15, 15, w - 15, 65}, "title bar");
        // Panel controls centred in the panel.
        const double panelLeft = w - 245;
        // The panel is 230 wide (w - 245 to w - 15), so a control of width c sits at (230 - c) /
        // 2: the 105-wide knob at 62.5, the 135-wide title at 47.5, the 45-wide switch at 92.5.
        ExpectRect(Base(m, m.splitKnobIndex), {panelLeft + 62.5, 130, panelLeft + 167.5, 160}, "split knob");
        ExpectRect(Base(m, m.settingsTitleIndex), {panelLeft + 47.5, 80, panelLeft + 182.5, 120},
                   "panel title");
        ExpectRect(Base(m, m.relativeScaleSwitchIndex), {panelLeft + 92.5, 410, panelLeft + 137.5, 430},
                   "relative");
        ExpectRect(Base(m, m.relativeScaleLabelIndex), {panelLeft + 35, 430, panelLeft + 195, 460},
                   "relative label");
        ExpectRect(Base(m, m.separatorIndex), {panelLeft + 15, 465, panelLeft + 215, 467}, "separator");
        // The read-out column and the switches under it stay where they are.
        ExpectRect(meter->GUIResize()->Layout(0).drawRects.at(11), {150, 90, 310, 125},
                   "short-term read-out");
        ExpectRect(meter->GUIResize()->Layout(0).drawRects.at(35), {265, 490, 295, 520}, "reset switch");
    }
}

TEST_F(MeterLayout, OtherViewModesAreLeftAlone) {
    // The rectangles are copied before the call; holding a reference instead would compare the
    // table with itself and always pass.
    const auto before = meter->GUIResize()->Layout(0).drawRects;
    // Even at 2000 by 1500, a relayout for view mode 1 must leave layout 0's rectangles as they
    // were.
    meter->OnGUIResizeLayout(1, 2000, 1500);
    const auto& after = meter->GUIResize()->Layout(0).drawRects;
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i)
        ExpectRect(after[i], before[i], "unchanged");
}

TEST_F(MeterLayout, SettingsShowAndHideThePanelTogether) {
    IGraphics* editor = meter->Editor();
    // SetParameter goes through the parameter, then the controls, then OnParameterChanged, as a
    // change from the host would.
    SetParameter(kParamSettings, 1);
    for (int32_t k = 0; k < Corvane_Loudness_Meter::kSettingsPanelSize; ++k)
        EXPECT_FALSE(editor->GetControl(meter->SettingsPanelIndex(k))->IsHidden());
    SetParameter(kParamSettings, 0);
    for (int32_t k = 0; k < Corvane_Loudness_Meter::kSettingsPanelSize; ++k) {
        IControl* control = editor->GetControl(meter->SettingsPanelIndex(k));
        EXPECT_TRUE(control->IsHidden());
        EXPECT_TRUE(control->IsDirty()) << "a hidden control is redrawn (as background) once";
    }
    // The history graph spans 440 to w - 15 and so lies under the panel at its right end, yet
    // stays shown: hiding reaches only the panel's own controls.
    EXPECT_FALSE(editor->GetControl(*meter->loggerDisplayIndex)->IsHidden());
}

} // namespace

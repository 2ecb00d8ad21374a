// The meter's editor: the 56 controls over the background control, and their placement for each editor size.
#include "meter/Corvane_Loudness_Meter.h"

#include "framework/graphics/IDoubleRECT.h"
#include "framework/graphics/IEffectGUIResize.h"
#include "framework/graphics/IGraphics.h"
#include "meter/display/CairoSurfaceHolder.h"
#include "meter/display/DistributionDisplay.h"
#include "meter/display/Knobs.h"
#include "meter/display/LoggerDisplay.h"
#include "meter/display/LoggerDisplayControl.h"
#include "meter/display/LoggerText.h"
#include "meter/display/MainMeter.h"
#include "meter/display/MenuSelectors.h"
#include "meter/display/MeterLines.h"
#include "meter/display/MeterParameters.h"
#include "meter/display/MeterTextScale.h"
#include "meter/display/MeterTriangle.h"
#include "meter/display/ResetSwitch.h"
#include "meter/display/RoundedRect.h"
#include "meter/display/Switches.h"
#include "meter/display/TextDraw.h"
#include "meter/display/TextDrawGrowableString.h"
#include "meter/display/TextReadout.h"

#include <cstdio>

namespace {

constexpr IARGB kCharcoal{255, 35, 35, 35};
constexpr IARGB kRed{255, 255, 0, 0};
constexpr int32_t kTextCentred = 0;
constexpr int32_t kTextAtBottom = 2;

} // namespace

// Builds every control in attach order and keeps each one's index reference for OnGUIResizeLayout
// and ShowSettingsPanel to move, show or hide. It also keeps pointers to the controls that the
// block driver and the parameter reactions feed or mark dirty.
void Corvane_Loudness_Meter::CreateControls(IGraphics* editor) {
    // Every control draws through this one holder, which stays owned by surface.
    CairoSurfaceHolder* holder = surface.get();
    const IARGB& black = colours[0];
    const IARGB& white = colours[2];
    const IARGB& grey = colours[3];
    const IARGB& lightGrey = colours[4];
    const IARGB& green = colours[5];
    const IARGB& brickRed = colours[6];
    const IARGB& amber = colours[7];
    const IARGB& darkBrown = colours[8];
    const IARGB& lightBlue = colours[9];

    // Attaches the control and answers its index reference.
    auto attach = [editor](IControl* control) { return &editor->AttachControl(control); };
    // Answers the index reference, since captions are only moved or hidden later and never fed.
    auto text = [&](const char* words, double size, const IRECT& rect, int32_t vertical = kTextCentred) {
        return attach(new TextDraw(this, holder, words, size, white, rect, vertical));
    };
    // Answers the control itself, because FeedResults and ClearHeldMaxima call its methods. Each
    // readout reads unitIsLK and targetLevel through pointers, so a new standard reaches it
    // without rebuilding.
    auto readout = [&](const IRECT& rect, double size, bool loudness, bool hold, bool range) {
        auto* control =
            new TextReadout(this, holder, rect, white, size, loudness, &unitIsLK, &targetLevel, hold, range);
        attach(control);
        return control;
    };

    // The title text shares the bar's rectangle and is attached after it.
    titleBarIndex = attach(new RoundedRect(this, holder, {15, 15, 920, 65}, brickRed, 5));
    titleTextIndex = text("Corvane Loudness Meter", 32, {15, 15, 920, 65});
    // Each control the meter feeds or marks dirty is kept as a pointer and as an index.
    mainMeter = new MainMeter(this, holder, {70, 85, 95, 455}, lightGrey, brickRed);
    mainMeterIndex = attach(mainMeter);
    meterScale = new MeterTextScale(this, holder, {15, 76, 40, 464}, white, 13.5, &targetLevel);
    meterScaleIndex = attach(meterScale);
    meterLinesLeft = new MeterLines(this, holder, {50, 85, 60, 455}, white, 1, &targetLevel);
    meterLinesLeftIndex = attach(meterLinesLeft);
    meterLinesRight = new MeterLines(this, holder, {105, 85, 115, 455}, white, 1, &targetLevel);
    meterLinesRightIndex = attach(meterLinesRight);
    shortTermMarker = new MeterTriangle(this, holder, {125, 78, 140, 462}, white);
    shortTermMarkerIndex = attach(shortTermMarker);
    unitCaptionControl =
        new TextDrawGrowableString(this, holder, &unitCaptions[0], 26, white, {25, 490, 140, 520});
    unitCaptionIndex = attach(unitCaptionControl);

    // Each result box attaches its rounded rectangle first, then the value and caption inside its
    // bounds. For example, the Short Term box spans y 85 to 150, with the value at 90 to 125 and
    // the caption at 125 to 145.
    attach(new RoundedRect(this, holder, {150, 85, 310, 150}, green, 5));
    text("Short Term", 16, {150, 125, 310, 145});
    shortTermReadout = readout({150, 90, 310, 125}, 30, true, false, false);
    attach(new RoundedRect(this, holder, {150, 160, 310, 225}, green, 5));
    integratedReadout = readout({150, 165, 310, 200}, 30, true, false, false);
    text("Integrated", 16, {150, 200, 310, 220});
    attach(new RoundedRect(this, holder, {150, 235, 310, 300}, green, 5));
    loudnessRangeReadout = readout({150, 240, 310, 275}, 30, true, false, true);
    text("Loudness Range", 16, {150, 275, 310, 295});
    // The charcoal box holds the three held maxima (hold true). True Peak is the only readout
    // passed loudness false.
    attach(new RoundedRect(this, holder, {150, 310, 310, 480}, kCharcoal, 5));
    momentaryMaxReadout = readout({150, 315, 310, 345}, 26, true, true, false);
    text("Momentary Max", 16, {150, 345, 310, 365});
    shortTermMaxReadout = readout({150, 370, 310, 400}, 26, true, true, false);
    text("Short Term Max", 16, {150, 400, 310, 420});
    truePeakMaxReadout = readout({150, 425, 310, 455}, 26, false, true, false);
    text("True Peak Max", 16, {150, 455, 310, 475});

    distributionDisplay =
        new DistributionDisplay(this, holder, {320, 85, 430, 455}, lightGrey, brickRed, lightBlue, black);
    distributionDisplayIndex = attach(distributionDisplay);
    // The logger text and the strip below take loggerDisplay itself, so it must be made before
    // them.
    loggerDisplay = new LoggerDisplay(&tracker, this, holder, {440, 85, 915, 455}, brickRed, lightBlue,
                                      lightGrey, kRed, white, black, &unitIsLK, &targetLevel);
    loggerDisplayIndex = attach(loggerDisplay);
    // The logger's own lines and scale keep only indices: the layout moves them, but nothing feeds
    // them.
    loggerLinesIndex = attach(new MeterLines(this, holder, {475, 85, 485, 455}, white, 1, &targetLevel));
    loggerScaleIndex =
        attach(new MeterTextScale(this, holder, {440, 76, 465, 464}, white, 13.5, &targetLevel));
    loggerText = new LoggerText(loggerDisplay, &tracker, this, holder, {440, 465, 915, 480}, white, 5);
    loggerTextIndex = attach(loggerText);
    loggerDisplayControl =
        new LoggerDisplayControl(loggerDisplay, &tracker, this, holder, {440, 490, 915, 520}, brickRed,
                                 lightGrey, lightGrey, kRed, white, black);
    loggerDisplayControlIndex = attach(loggerDisplayControl);

    channelConfigurationSelector =
        new ChannelConfigurationSelector(this, holder, {25, 530, 140, 560}, white, green, 25);
    channelConfigurationSelectorIndex = attach(channelConfigurationSelector);
    standardSelectorIndex =
        attach(new StandardSelector(this, holder, {150, 530, 310, 560}, white, green, 25));
    // These switches keep no index because the layout never moves them. ResetSwitch takes the
    // histogram, the three maxima readouts, the tracker and the analyzer, so all of them must
    // already exist.
    attach(new AutoResetSwitch(this, holder, {165, 490, 195, 520}, amber, darkBrown, 5));
    attach(new PlayPauseSwitch(this, holder, {215, 490, 245, 520}, amber, darkBrown, 5));
    attach(new ResetSwitch(distributionDisplay, momentaryMaxReadout, shortTermMaxReadout, truePeakMaxReadout,
                           &tracker, &analyzer, this, holder, {265, 490, 295, 520}, lightGrey, brickRed, 5));
    windowSizeKnob = new WindowSizeKnob(this, holder, {440, 530, 550, 560}, green, 10, 5);
    windowSizeKnobIndex = attach(windowSizeKnob);
    historyModeIndex = attach(new HistoryMode(this, holder, {560, 530, 695, 560}, white, green, 25));
    // The three logger switches differ only in rectangle, parameter and letter.
    auto letterSwitch = [&](const IRECT& rect, int32_t parameter, const char* letter) {
        return attach(
            new DisplaySwitch(this, holder, rect, parameter, letter, white, green, brickRed, 5.0, 18));
    };
    shortTermSwitchIndex = letterSwitch({705, 535, 725, 555}, kParamShortTermLogger, "S");
    momentarySwitchIndex = letterSwitch({735, 535, 755, 555}, kParamMomentaryLogger, "M");
    truePeakSwitchIndex = letterSwitch({765, 535, 785, 555}, kParamTruePeakLogger, "T");
    trackingSwitchIndex = attach(new TrackingSwitch(this, holder, {895, 535, 915, 555}, amber, darkBrown));
    settingsSwitchIndex = attach(new SettingsSwitch(this, holder, {880, 25, 920, 55}, white));

    // The settings panel, hidden until "Settings" is switched on.
    const int32_t firstPanelControl = editor->GetNControls();
    // Every control attached from here to the end of the function belongs to the settings panel,
    // starting with its background.
    settingsBackgroundIndex = attach(new SettingsBackground(this, holder, {690, 75, 920, 505}, brickRed, 5));
    settingsTitleIndex = text("Settings:", 32, {735, 80, 870, 120});
    // The panel's x positions of 425 to 530 lie outside the background (690 to 920).
    // OnGUIResizeLayout centres these controls horizontally on it.
    splitLabelIndex = text("Split", 24, {425, 160, 530, 190});
    splitKnobIndex =
        attach(new SplitKnob(this, holder, {425, 130, 530, 160}, white, green, 25, 18, &targetLevel));
    offsetLabelIndex = text("Offset", 24, {425, 230, 530, 260});
    offsetKnobIndex = attach(new OffsetKnob(this, holder, {425, 200, 530, 230}, white, green, 25, 6.75));
    rangeLabelIndex = text("Range", 24, {425, 300, 530, 330});
    // Range and True Peak are the same knob class, told apart by the parameter they set.
    rangeKnobIndex =
        attach(new RangeKnob(this, holder, {425, 270, 530, 300}, white, green, 25, kParamZoom, 13.5));
    truePeakLabelIndex = text("True Peak", 24, {425, 370, 530, 400});
    truePeakKnobIndex = attach(
        new RangeKnob(this, holder, {425, 340, 530, 370}, white, green, 25, kParamTruePeakThreshold, 13.5));
    relativeScaleSwitchIndex = attach(
        new RelativeLoudnessScaleSwitch(this, holder, {780, 410, 825, 430}, lightGrey, grey, green, white));
    relativeScaleLabelIndex = text("Relative Scale", 24, {710, 430, 870, 460});
    separatorIndex = attach(new RoundedRect(this, holder, {705, 465, 905, 467}, white, 1));
    // Version packs the first number above bit 16, the second in bits 8 to 15 and the third in
    // bits 0 to 7. For example, 0x010203 formats as "v1.2.3".
    const int32_t version = Version();
    std::snprintf(versionBuffer, sizeof versionBuffer, "v%d.%d.%d", version >> 16, (version >> 8) & 0xFF,
                  version & 0xFF);
    versionCaption.Set(versionBuffer);
    versionTextIndex = text(versionCaption.Get(), 22, {705, 472, 905, 497}, kTextAtBottom);
    // Hides only the controls attached since firstPanelControl was counted.
    for (int32_t i = firstPanelControl; i < editor->GetNControls(); ++i)
        editor->GetControl(i)->Hide(true);

    // Must list exactly kSettingsPanelSize entries. A shorter list would leave null entries that
    // ShowSettingsPanel dereferences.
    const int32_t* panel[kSettingsPanelSize] = {
        settingsBackgroundIndex, settingsTitleIndex, splitLabelIndex,         splitKnobIndex,
        offsetLabelIndex,        offsetKnobIndex,    rangeLabelIndex,         rangeKnobIndex,
        truePeakLabelIndex,      truePeakKnobIndex,  relativeScaleLabelIndex, relativeScaleSwitchIndex,
        versionTextIndex,        separatorIndex,
    };
    std::copy(std::begin(panel), std::end(panel), settingsPanelIndices);
}

// Only view mode 0 with a resize helper is handled. Controls on the left keep their x, while the
// rest hold fixed distances from the right and bottom edges. For example, at w 930 and h 575 the
// logger display's right edge is 915 and its bottom is 455, as created.
void Corvane_Loudness_Meter::OnGUIResizeLayout(int32_t viewMode, double w, double h) {
    IEffectGUIResize* resize = GUIResize();
    if (viewMode != 0 || !resize)
        return;

    // The settings switch stays 30 wide, 25 in from the right edge.
    resize->SetControlRight(*settingsSwitchIndex, w - 25);
    resize->SetControlLeft(*settingsSwitchIndex, w - 55);
    const IDoubleRECT rightEdge{0, 0, w - 15, h};
    // The background is placed first, because the panel's other controls are then centred
    // (fraction 0.5) within wherever it lands.
    resize->PlaceHorizontallyInRECT(*settingsBackgroundIndex, &rightEdge, 1.0);
    const int32_t* centred[] = {settingsTitleIndex,      splitLabelIndex,          splitKnobIndex,
                                offsetLabelIndex,        offsetKnobIndex,          rangeLabelIndex,
                                rangeKnobIndex,          truePeakLabelIndex,       truePeakKnobIndex,
                                relativeScaleLabelIndex, relativeScaleSwitchIndex, versionTextIndex,
                                separatorIndex};
    for (const int32_t* index : centred)
        resize->PlaceHorizontallyInControl(*index, *settingsBackgroundIndex, 0.5);

    // The bottom rows follow the bottom edge: the unit caption from 85 to 55 above it, and the
    // selector row from 45 to 15 above it.
    resize->SetControlTop(*unitCaptionIndex, h - 85);
    resize->SetControlBottom(*unitCaptionIndex, h - 55);
    for (const int32_t* index :
         {channelConfigurationSelectorIndex, standardSelectorIndex, windowSizeKnobIndex, historyModeIndex}) {
        resize->SetControlTop(*index, h - 45);
        resize->SetControlBottom(*index, h - 15);
    }
    // These 20-high switches sit 5 inside the 30-high selector row, from 40 to 20 above the
    // bottom.
    for (const int32_t* index : {momentarySwitchIndex, shortTermSwitchIndex, truePeakSwitchIndex}) {
        resize->SetControlTop(*index, h - 40);
        resize->SetControlBottom(*index, h - 20);
    }
    // Moves the top-left corner, so the 20-wide switch ends 15 from the right edge.
    resize->MoveControlTo(*trackingSwitchIndex, w - 35, h - 40);

    // The logger stack keeps 10-pixel gaps: the graph ends at h-120, the text runs from h-110 to
    // h-95, and the strip runs from h-85 to h-55.
    resize->SetControlRight(*loggerDisplayIndex, w - 15);
    resize->SetControlBottom(*loggerDisplayIndex, h - 120);
    resize->SetControlRight(*loggerTextIndex, w - 15);
    resize->SetControlTop(*loggerTextIndex, h - 110);
    resize->SetControlBottom(*loggerTextIndex, h - 95);
    resize->SetControlRight(*loggerDisplayControlIndex, w - 15);
    resize->SetControlTop(*loggerDisplayControlIndex, h - 85);
    resize->SetControlBottom(*loggerDisplayControlIndex, h - 55);
    resize->SetControlBottom(*distributionDisplayIndex, h - 120);
    resize->SetControlBottom(*loggerLinesIndex, h - 120);
    // The scales end 9 below the graphs (464 against 455 as created), so h-111 against h-120. The
    // triangle's 462 gives h-113.
    resize->SetControlBottom(*loggerScaleIndex, h - 111);

    for (const int32_t* index : {mainMeterIndex, meterLinesLeftIndex, meterLinesRightIndex})
        resize->SetControlBottom(*index, h - 120);
    resize->SetControlBottom(*meterScaleIndex, h - 111);
    resize->SetControlBottom(*shortTermMarkerIndex, h - 113);

    // The title bar and its text stretch together, ending 15 from the right edge.
    resize->SetControlRight(*titleBarIndex, w - 15);
    resize->SetControlRight(*titleTextIndex, w - 15);
}

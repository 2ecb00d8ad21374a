/*
 * Lays out the meter's controls at fixed rectangles on the fixture's editor, gives each its
 * parameter's value, and starts with the settings panel hidden. Each test first changes parameters
 * through Change, then runs FeedProgramme, then Write. FeedProgramme sends five minutes of
 * generated sine through the analyzer into the distribution. Write draws ten frames, saves the
 * surface as a PNG, and returns its path; a few pixel checks then confirm where colours landed.
 * The panel vector groups the settings controls so ShowPanel can hide or show them together, while
 * the editor keeps ownership of every control.
 */
#include "ControlTestSupport.h"
#include "DisplayTestFixture.h"

#include "meter/display/DistributionDisplay.h"
#include "meter/display/Knobs.h"
#include "meter/display/MainMeter.h"
#include "meter/display/MenuSelectors.h"
#include "meter/display/MeterLines.h"
#include "meter/display/MeterParameters.h"
#include "meter/display/MeterTextScale.h"
#include "meter/display/ResetSwitch.h"
#include "meter/display/RoundedRect.h"
#include "meter/display/Switches.h"
#include "meter/display/TextDraw.h"
#include "meter/engine/LoudnessAnalyzer.h"
#include "meter/engine/TransportTracker.h"

#include <cairo.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>

namespace {

// Writes pictures of the meter's selectors, knobs, switches, reset button, settings panel and distribution,
// placed as the editor places them at 935 x 575 and fed with a generated programme, for a person to look at
// (in the build tree, see CORVANE_PICTURE_DIR).
class ControlsPicture : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        Attach(new RoundedRect(&plug, &holder, IRECT{15, 15, 920, 65}, kBrickRed, 5));
        Attach(new TextDraw(&plug, &holder, "Corvane Loudness Meter", 32, kWhite, IRECT{15, 15, 920, 65},
                            kTextMiddle));
        meter = Attach(new MainMeter(&plug, &holder, IRECT{70, 85, 95, 455}, kLightGrey, kBrickRed));
        Attach(new MeterTextScale(&plug, &holder, IRECT{15, 76, 40, 464}, kWhite, 13.5, &targetLevel));
        Attach(new MeterLines(&plug, &holder, IRECT{50, 85, 60, 455}, kWhite, 1, &targetLevel));
        Attach(new MeterLines(&plug, &holder, IRECT{105, 85, 115, 455}, kWhite, 1, &targetLevel));
        distribution = Attach(new DistributionDisplay(&plug, &holder, IRECT{320, 85, 430, 455}, kLightGrey,
                                                      kBrickRed, kLightBlue, kBlack));

        // The bottom row.
        Attach(
            new ChannelConfigurationSelector(&plug, &holder, IRECT{25, 530, 140, 560}, kWhite, kGreen, 25));
        Attach(new StandardSelector(&plug, &holder, IRECT{150, 530, 310, 560}, kWhite, kGreen, 25));
        Attach(new AutoResetSwitch(&plug, &holder, IRECT{165, 490, 195, 520}, kAmber, kDarkBrown, 5));
        Attach(new PlayPauseSwitch(&plug, &holder, IRECT{215, 490, 245, 520}, kAmber, kDarkBrown, 5));
        // The reset button is given this fixture's distribution, tracker and analyzer; its three
        // other slots are null.
        Attach(new ResetSwitch(distribution, nullptr, nullptr, nullptr, &tracker, &analyzer, &plug, &holder,
                               IRECT{265, 490, 295, 520}, kLightGrey, kBrickRed, 5));
        windowSize = Attach(new WindowSizeKnob(&plug, &holder, IRECT{440, 530, 550, 560}, kGreen, 10, 5));
        Attach(new HistoryMode(&plug, &holder, IRECT{560, 530, 695, 560}, kWhite, kGreen, 25));
        const char* letters[] = {"S", "M", "T"};
        for (int32_t i = 0; i < 3; ++i) {
            // The switches step by 30 pixels: i = 0 spans x 705 to 725, i = 2 spans 765 to 785.
            // Their parameters are kParamShortTermLogger + i, so the S, M and T parameters must be
            // consecutive.
            Attach(new DisplaySwitch(&plug, &holder, IRECT{705 + 30 * i, 535, 725 + 30 * i, 555},
                                     kParamShortTermLogger + i, letters[i], kWhite, kGreen, kBrickRed, 5,
                                     18));
        }
        Attach(new TrackingSwitch(&plug, &holder, IRECT{900, 535, 920, 555}, kAmber, kDarkBrown));
        Attach(new SettingsSwitch(&plug, &holder, IRECT{880, 25, 910, 55}, kWhite));

        // The settings panel, centred in its backdrop as the relayout places it.
        panel.push_back(
            Attach(new SettingsBackground(&plug, &holder, IRECT{690, 75, 920, 505}, kBrickRed, 5)));
        panel.push_back(Attach(
            new TextDraw(&plug, &holder, "Settings:", 32, kWhite, IRECT{737, 80, 872, 120}, kTextMiddle)));
        struct Row {
            const char* caption;
            int32_t top;
        };
        // Each caption is drawn 30 pixels below its row's top, under its knob: Split's knob spans
        // y 130 to 160 and its caption 160 to 190.
        const Row rows[] = {{"Split", 130}, {"Offset", 200}, {"Range", 270}, {"True Peak", 340}};
        for (const Row& row : rows) {
            panel.push_back(Attach(new TextDraw(&plug, &holder, row.caption, 24, kWhite,
                                                IRECT{752, row.top + 30, 857, row.top + 60}, kTextMiddle)));
        }
        panel.push_back(Attach(
            new SplitKnob(&plug, &holder, IRECT{752, 130, 857, 160}, kWhite, kGreen, 25, 18, &targetLevel)));
        panel.push_back(
            Attach(new OffsetKnob(&plug, &holder, IRECT{752, 200, 857, 230}, kWhite, kGreen, 25, 6.75)));
        panel.push_back(Attach(
            new RangeKnob(&plug, &holder, IRECT{752, 270, 857, 300}, kWhite, kGreen, 25, kParamZoom, 13.5)));
        panel.push_back(Attach(new RangeKnob(&plug, &holder, IRECT{752, 340, 857, 370}, kWhite, kGreen, 25,
                                             kParamTruePeakThreshold, 13.5)));
        panel.push_back(Attach(new RelativeLoudnessScaleSwitch(&plug, &holder, IRECT{782, 410, 827, 430},
                                                               kLightGrey, kGrey, kGreen, kWhite)));
        panel.push_back(Attach(new TextDraw(&plug, &holder, "Relative Scale", 24, kWhite,
                                            IRECT{725, 430, 885, 460}, kTextMiddle)));
        panel.push_back(Attach(new RoundedRect(&plug, &holder, IRECT{705, 465, 905, 467}, kWhite, 1)));
        panel.push_back(Attach(
            new TextDraw(&plug, &holder, "v1.0.3", 22, kWhite, IRECT{705, 472, 905, 497}, kTextBottom)));

        // Every control shows its parameter's value, as after the plug-in first applies its parameters.
        for (int32_t i = 0; i < editor->GetNControls(); ++i) {
            IControl* control = editor->GetControl(i);
            // ParameterAt gives null for a control without a parameter; such a control keeps its
            // own state.
            if (IParameter* parameter = plug.ParameterAt(control->ParamIdx())) {
                control->TakeValueFromPlug(parameter->NormalizedValue());
            }
        }
        // The knob's index comes from the parameter's plain value, truncated to an integer, not
        // from the normalized value the loop passes.
        windowSize->SetWindowSizeIndex(static_cast<int32_t>(plug.ParameterAt(kParamWindowSize)->Value()));
        // The panel starts hidden; only OpenSettingsPanel shows it again.
        ShowPanel(false);
    }

    void ShowPanel(bool shown) {
        for (IControl* control : panel) {
            control->Hide(!shown);
        }
    }
    // Sets a parameter and hands it to its controls, as a change from the host does.
    void Change(int32_t index, double value) {
        // The plug-in's parameter is updated before the controls are told, so both hold the same
        // value.
        SetParameter(index, value);
        editor->SetControlsFromPlug(index, value, false);
    }
    // Five minutes of a 1 kHz sine whose level wanders between about -31 and -15 LUFS.
    void FeedProgramme() {
        ::FeedProgramme(analyzer, distribution, 300.0, [](double t) {
            // At t = 0 both sines are zero, giving -20 dBFS; the two swings have periods of 47 s
            // and 11 s, and their sum stays within ±8 dB of -20.
            return -20.0 + 5.0 * std::sin(2 * std::numbers::pi * t / 47.0) +
                   3.0 * std::sin(2 * std::numbers::pi * t / 11.0);
        });
        // The main meter shows the momentary loudness that remains after the last sample.
        meter->SetMeterValue(analyzer.momentaryLoudness);
    }
    std::string Write(const std::string& name) {
        // Frames as the editor's timer runs them, so the reset button's flash after its construction is over.
        for (int32_t frame = 0; frame < 10; ++frame) {
            // The dirty rectangle is never read; each frame repaints the whole surface through
            // DrawAll.
            IRECT dirty;
            editor->FindDirtyArea(dirty);
            DrawAll();
        }
        const std::filesystem::path folder = CORVANE_PICTURE_DIR;
        // create_directories does nothing if the folder already exists, so repeated runs do not
        // fail here.
        std::filesystem::create_directories(folder);
        const std::string path = (folder / name).string();
        // A failed write only marks the test as failed and still returns the path, so the caller's
        // exists check reports the missing file.
        EXPECT_EQ(cairo_surface_write_to_png(holder.imageSurface, path.c_str()), CAIRO_STATUS_SUCCESS);
        return path;
    }

    // The analyzer is built with null and drives only the distribution and the main meter here.
    LoudnessAnalyzer analyzer{nullptr};
    TransportTracker tracker{&plug};
    MainMeter* meter = nullptr;
    DistributionDisplay* distribution = nullptr;
    WindowSizeKnob* windowSize = nullptr;
    // The editor owns these controls; this list only lets ShowPanel reach them together.
    std::vector<IControl*> panel;
};

TEST_F(ControlsPicture, BottomRowAndDistribution) {
    Change(kParamMomentaryLogger, 0);
    Change(kParamPause, 1);
    // Index 44 is set directly on the knob, not through its parameter; the label check at the end
    // expects "24 hrs".
    windowSize->SetWindowSizeIndex(44);
    FeedProgramme();
    EXPECT_TRUE(std::filesystem::exists(Write("controls-935x575.png")));
    // The reset button has flashed and settled; the selectors and the knob sit on their green boxes.
    EXPECT_TRUE(IsColour(268, 505, kBrickRed));
    // (443, 545) lies just inside the window-size knob's left edge, within 440 to 550 by 530 to
    // 560.
    EXPECT_TRUE(IsColour(443, 545, kGreen));
    EXPECT_STREQ(windowSize->Label(), "24 hrs");
}

TEST_F(ControlsPicture, OpenSettingsPanel) {
    Change(kParamSettings, 1);
    Change(kParamRelativeScale, 1);
    ShowPanel(true);
    FeedProgramme();
    EXPECT_TRUE(std::filesystem::exists(Write("settings-panel-935x575.png")));
    // (700, 300) falls inside the settings backdrop, 690 to 920 by 75 to 505, but left of every
    // panel control, so the backdrop colour shows there.
    EXPECT_TRUE(IsColour(700, 300, kBrickRed));
    EXPECT_TRUE(IsColour(815, 420, kGreen)); // the slider's knob on the right: relative scale on
}

} // namespace

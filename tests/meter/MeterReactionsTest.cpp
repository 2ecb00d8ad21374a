// The reactions to parameter changes: standards, relative scale, layouts, history modes, offset limits.
#include "MeterFixture.h"

#include "meter/LoudnessStandards.h"
#include "meter/display/Knobs.h"
#include "meter/display/LoggerDisplay.h"
#include "meter/display/MeterParameters.h"
#include "meter/display/TextReadout.h"

#include <algorithm>

namespace {

using MeterReactions = MeterTest;

bool Heard(const Corvane_Loudness_Meter& meter, const std::string& call) {
    return std::find(meter.hostCalls.begin(), meter.hostCalls.end(), call) != meter.hostCalls.end();
}

TEST_F(MeterReactions, EachStandardSetsUnitTargetGateAndTruePeakThreshold) {
    struct Row {
        const char* unit;
        const char* relativeUnit;
        int32_t target;
        double gateFactor;
        int32_t threshold;
    };
    const Row rows[kLoudnessStandardCount] = {
        {"LKFS", "LK", -24, 0.1, -2},      {"LUFS", "LU", -23, 0.1, -1}, {"LUFS", "LU", -23, 0.1, -1},
        {"LKFS", "LK", -24, 0.1, -2},      {"LKFS", "LK", -24, 0.1, -2}, {"LKFS", "LK", -24, 0.1, -1},
        {"LUFS", "LU", -24, 0.158489, -2},
    };
    // From the default EBU R128 to BS.1770: the host hears of the new split (-24) and threshold (-2).
    SetParameter(kParamLoudnessStandard, BS1770);
    EXPECT_TRUE(Heard(*meter, "perform 1 0.46"));
    EXPECT_TRUE(Heard(*meter, "perform 7 0.9"));

    for (int32_t standard = 0; standard < kLoudnessStandardCount; ++standard) {
        for (bool relative : {false, true}) {
            SCOPED_TRACE(testing::Message() << "standard " << standard << (relative ? " relative" : ""));
            SetParameter(kParamRelativeScale, relative);
            SetParameter(kParamLoudnessStandard, standard);
            const Row& row = rows[standard];
            EXPECT_STREQ(meter->UnitCaption(), relative ? row.relativeUnit : row.unit);
            EXPECT_EQ(meter->TargetLevel(), row.target);
            EXPECT_EQ(Parameter(kParamSplit), row.target);
            EXPECT_NEAR(meter->analyzer.relativeGateFactor, row.gateFactor, 1e-6);
            EXPECT_EQ(meter->TruePeakThreshold(), row.threshold);
            EXPECT_EQ(Parameter(kParamTruePeakThreshold), row.threshold);
            EXPECT_EQ(meter->UnitIsLK(), row.unit[1] == 'K');
        }
    }
    // Switching Relative Scale alone changes the caption.
    SetParameter(kParamLoudnessStandard, ATSCA85);
    SetParameter(kParamRelativeScale, 1);
    EXPECT_STREQ(meter->UnitCaption(), "LK");
    SetParameter(kParamRelativeScale, 0);
    EXPECT_STREQ(meter->UnitCaption(), "LKFS");
}

// A host that sends every parameter again (Audacity before each run) and the first block's pass send the
// standard unchanged: the Split and threshold the user set stay; only another standard brings its levels.
TEST_F(MeterReactions, OnlyAnotherStandardReplacesTheSplitAndThresholdTheUserSet) {
    SetParameter(kParamSplit, -16);
    SetParameter(kParamTruePeakThreshold, -3);
    SetParameter(kParamLoudnessStandard, EBUR128); // the default, sent again
    EXPECT_EQ(Parameter(kParamSplit), -16);
    EXPECT_EQ(Parameter(kParamTruePeakThreshold), -3);
    Prepare();
    Play(0.1, -20.0); // the first block applies every parameter
    EXPECT_EQ(Parameter(kParamSplit), -16);
    EXPECT_EQ(Parameter(kParamTruePeakThreshold), -3);

    SetParameter(kParamLoudnessStandard, ATSCA85);
    EXPECT_EQ(Parameter(kParamSplit), -24);
    EXPECT_EQ(Parameter(kParamTruePeakThreshold), -2);
    SetParameter(kParamSplit, -20);
    for (int32_t index = 0; index < kMeterParameterCount; ++index)
        SetParameter(index, Parameter(index));
    EXPECT_EQ(Parameter(kParamSplit), -20);
    EXPECT_EQ(meter->TargetLevel(), -24);
    SetParameter(kParamLoudnessStandard, EBUR128);
    EXPECT_EQ(Parameter(kParamSplit), -23);
    EXPECT_EQ(Parameter(kParamTruePeakThreshold), -1);
}

TEST_F(MeterReactions, ChannelConfigurationSetsMeasuredAndPassedChannels) {
    const int32_t channels[] = {1, 2, 6, 6, 6};
    for (int32_t configuration = 0; configuration < 5; ++configuration) {
        SetParameter(kParamChannelConfiguration, configuration);
        EXPECT_EQ(meter->analyzer.configurationChannelCount, channels[configuration]);
        EXPECT_EQ(meter->analyzer.channelConfiguration, configuration);
        EXPECT_EQ(meter->PassThroughChannelCount(), channels[configuration]);
    }
}

TEST_F(MeterReactions, HistoryModesSetAnalyzerAndTrackerAndZeroSelectsNone) {
    for (int32_t mode : {2, 3, 1, 0}) {
        SetParameter(kParamHistoryMode, mode);
        const int32_t expected = mode == 0 ? Elapsed : mode; // 0 leaves the last mode in place
        EXPECT_EQ(meter->analyzer.modeElapsed, expected == Elapsed) << mode;
        EXPECT_EQ(meter->analyzer.modeTimeCode, expected == TimeCode) << mode;
        EXPECT_EQ(meter->analyzer.modeSystemTime, expected == SystemTime) << mode;
        EXPECT_EQ(meter->tracker.modeElapsed.load(), expected == Elapsed) << mode;
        EXPECT_EQ(meter->tracker.modeTimeCode.load(), expected == TimeCode) << mode;
        EXPECT_EQ(meter->tracker.modeSystemTime.load(), expected == SystemTime) << mode;
    }
}

TEST_F(MeterReactions, ZoomAndOffsetNeverSpanMoreThanSeventyUnits) {
    struct Case {
        double zoom, offset, expectedOffset;
    };
    for (const Case c :
         {Case{70, -10, 0}, Case{70, 0, 0}, Case{10, -60, -60}, Case{70, -60, 0}, Case{60, -20, -10}}) {
        SetParameter(kParamZoom, 10);
        SetParameter(kParamOffset, c.offset);
        meter->hostCalls.clear();
        SetParameter(kParamZoom, c.zoom);
        EXPECT_EQ(Parameter(kParamOffset), c.expectedOffset) << c.zoom << " " << c.offset;
        const bool moved = c.expectedOffset != c.offset;
        const double normalised = (c.expectedOffset + 60) / 90;
        char call[64];
        std::snprintf(call, sizeof call, "perform 0 %g", normalised);
        EXPECT_EQ(Heard(*meter, call), moved) << c.zoom << " " << c.offset;
    }
}

TEST_F(MeterReactions, AfterTheFirstBlockLayoutAndStandardAlwaysRestartButAnUnchangedModeDoesNot) {
    Prepare();
    meter->transport.playing = true;
    Play(1.0, -20.0);
    const int64_t measured = meter->analyzer.histories.Size();
    ASSERT_GT(measured, 90);
    auto restarted = [&] { return meter->analyzer.histories.Size() <= 1; };

    SetParameter(kParamHistoryMode, Elapsed); // re-sent unchanged
    EXPECT_FALSE(restarted());
    SetParameter(kParamChannelConfiguration, Stereo); // re-sent unchanged: still a restart
    EXPECT_TRUE(restarted());
    EXPECT_EQ(Parameter(kParamTrackingLogger), 1.0);
    EXPECT_TRUE(meter->loggerDisplay->jumpToLive.load());

    Play(1.0, -20.0);
    SetParameter(kParamLoudnessStandard, EBUR128);
    EXPECT_TRUE(restarted());
    Play(1.0, -20.0);
    SetParameter(kParamHistoryMode, 0); // not a mode, but another value than the last one applied
    EXPECT_TRUE(restarted());
    EXPECT_EQ(meter->LastHistoryMode(), 0);
    Play(1.0, -20.0);
    SetParameter(kParamPause, 1);
    SetParameter(kParamAutoReset, 0);
    SetParameter(kParamWindowSize, 7);
    EXPECT_FALSE(restarted());
    EXPECT_EQ(meter->analyzer.paused, 1);
    EXPECT_FALSE(meter->tracker.autoReset.load());
    EXPECT_EQ(meter->windowSizeKnob->WindowSizeIndex(), 7);
}

// Each restart clears the three held maxima, as the reset button and the auto reset do: after Stereo to Mono,
// a new standard or a new mode, no maximum shown or saved is older than the restart, and the next values are
// held again.
TEST_F(MeterReactions, ARestartClearsTheHeldMaxima) {
    const struct {
        const char* change;
        int32_t parameter;
        double value;
    } restarts[] = {{"layout", kParamChannelConfiguration, Mono},
                    {"standard", kParamLoudnessStandard, BS1770},
                    {"history mode", kParamHistoryMode, TimeCode}};
    for (const auto& restart : restarts) {
        SCOPED_TRACE(restart.change);
        meter = std::make_unique<Corvane_Loudness_Meter>();
        Prepare();
        meter->transport.playing = true;
        Play(1.0, -10.0);
        Play(0.1, -30.0);
        TextReadout* maxima[] = {meter->momentaryMaxReadout, meter->shortTermMaxReadout,
                                 meter->truePeakMaxReadout};
        for (TextReadout* readout : maxima)
            ASSERT_GT(readout->ReadoutValue(), -20.0);
        SetParameter(restart.parameter, restart.value);
        for (TextReadout* readout : maxima) {
            EXPECT_EQ(readout->ReadoutValue(), TextReadout::kNoValue);
            EXPECT_EQ(readout->HeldMaximum(), TextReadout::kNoValue);
        }
        Play(1.0, -30.0);
        EXPECT_NEAR(meter->momentaryMaxReadout->ReadoutValue(), meter->analyzer.momentaryLoudness, 0.05);
        EXPECT_LT(meter->shortTermMaxReadout->ReadoutValue(), -25.0);
        EXPECT_LT(meter->truePeakMaxReadout->ReadoutValue(), -25.0);
    }
}

TEST_F(MeterReactions, TrackingBackOnReturnsTheGraphToTheLiveEnd) {
    Prepare();
    Play(0.1, -20.0);
    meter->loggerDisplay->scrollOffset.store(500);
    meter->loggerDisplay->recomputeCurves.store(false);
    SetParameter(kParamTrackingLogger, 1);
    EXPECT_EQ(meter->loggerDisplay->scrollOffset.load(), 0);
    EXPECT_TRUE(meter->loggerDisplay->recomputeCurves.load());
}

// The host turns "Tracking - Logger" off, and later on again, each time after the editor was last drawn: the
// graph holds its view while it is off and follows the live end once it is on, as with the editor open.
TEST_F(MeterReactions, TrackingChangedWhileTheEditorIsClosedTakesEffectAtOnce) {
    Prepare();
    IGraphics* editor = meter->Editor();
    IRECT all{0, 0, editor->Width(), editor->Height()};
    editor->Draw(&all);
    meter->transport.playing = true;
    Play(3.0, -20.0);
    SetParameter(kParamTrackingLogger, 0);
    Play(1.0, -20.0);
    EXPECT_EQ(meter->loggerDisplay->scrollOffset.load(), 100);
    editor->Draw(&all);
    SetParameter(kParamTrackingLogger, 1);
    Play(1.0, -20.0);
    EXPECT_EQ(meter->loggerDisplay->scrollOffset.load(), 0);
    editor->Draw(&all);
    const LoggerDisplay& graph = *meter->loggerDisplay;
    EXPECT_EQ(graph.viewStart + graph.viewCount, meter->analyzer.histories.Size());
}

} // namespace

// The audio-block driver: measuring while the transport plays, resets, relocation, loops, slices,
// pass-through.
#include "MeterFixture.h"
#include "tests/meter/Libebur128Reference.h"

#include "framework/graphics/IGraphics.h"
#include "meter/display/DistributionDisplay.h"
#include "meter/display/LoggerDisplay.h"
#include "meter/display/MainMeter.h"
#include "meter/display/MeterParameters.h"
#include "meter/display/MeterTriangle.h"
#include "meter/display/TextReadout.h"

#include <cstring>

namespace {

using MeterDriver = MeterTest;

bool Identical(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST_F(MeterDriver, AudioPassesBitForBitAndUnusedOutputsAreSilent) {
    struct Case {
        int32_t hostChannels;
        int32_t configuration;
        int32_t passed;
        int32_t hostBlock;
    };
    const Case cases[] = {{2, Stereo, 2, 512},         {2, Mono, 1, 512}, {6, Stereo, 2, 300},
                          {6, Surround51ITU, 6, 1500}, {1, Mono, 1, 64},  {2, Stereo, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hostChannels << " channels, configuration " << c.configuration);
        meter = std::make_unique<Corvane_Loudness_Meter>();
        meter->ParameterAt(kParamChannelConfiguration)->Set(c.configuration);
        Prepare(48000, c.hostChannels, 512);
        meter->transport.playing = true;
        for (int32_t block = 0; block < 3; ++block) {
            Fill(c.hostBlock, [](double) { return -6.0; });
            meter->Process(inputs, outputs, c.hostBlock);
            for (int32_t ch = 0; ch < c.hostChannels; ++ch) {
                if (ch < c.passed)
                    EXPECT_TRUE(Identical(outputs[ch], inputs[ch])) << "output " << ch;
                else
                    EXPECT_EQ(outputs[ch], std::vector<double>(c.hostBlock, 0.0)) << "output " << ch;
            }
        }
    }
}

TEST_F(MeterDriver, OutputsAreWrittenEvenBeforeTheFirstProcessingReset) {
    // A host that sends audio before it ever announced its processing set-up.
    meter->ChangeBlockSize(128);
    meter->connectedChannels = 2;
    for (int32_t c = 0; c < 2; ++c) {
        meter->InputChannelAt(c)->connected = true;
        meter->OutputChannelAt(c)->connected = true;
    }
    inputs.assign(2, {});
    outputs.assign(2, {});
    Fill(100, [](double) { return -10.0; });
    meter->Process(inputs, outputs, 100);
    EXPECT_TRUE(Identical(outputs[0], inputs[0]));
    EXPECT_TRUE(Identical(outputs[1], inputs[1]));
}

TEST_F(MeterDriver, AHostThatNeverPlaysGetsExactlyOneSampleMeasured) {
    Prepare();
    Play(2.0, -20.0);
    EXPECT_TRUE(meter->Initialised());
    EXPECT_EQ(meter->tracker.position.load(), 0);
    EXPECT_EQ(meter->analyzer.histories.Size(), 1); // the first sample's slot
    EXPECT_EQ(meter->analyzer.blockCount, 1);       // the first sample makes the first 100 ms step
    EXPECT_EQ(meter->analyzer.momentaryLoudness, -100.0);
    EXPECT_TRUE(Identical(outputs[0], inputs[0]));
    // The displays are fed all the same.
    EXPECT_EQ(meter->mainMeter->MeterValue(), -100.0);
    EXPECT_TRUE(meter->callsDuringProcess.empty());
}

TEST_F(MeterDriver, PlayingMeasuresAndFeedsEveryDisplay) {
    Prepare();
    meter->transport.playing = true;
    Play(12.0, [](double t) { return t < 6 ? -20.0 : -30.0; });
    const LoudnessAnalyzer& a = meter->analyzer;
    EXPECT_EQ(meter->tracker.position.load(), static_cast<int64_t>(12.0 * 48000));
    // A sine at -30 dBFS reads -33.01 LUFS per channel; the second channel has 0.81 of the first's power.
    EXPECT_NEAR(a.momentaryLoudness, -30.0 - 3.01 + 10 * std::log10(1.81), 0.05);
    EXPECT_EQ(meter->mainMeter->MeterValue(), a.momentaryLoudness);
    EXPECT_EQ(meter->shortTermMarker->MeterValue(), a.shortTermLoudness);
    EXPECT_EQ(meter->shortTermReadout->ReadoutValue(), a.shortTermLoudness);
    EXPECT_EQ(meter->integratedReadout->ReadoutValue(), a.integratedLoudness);
    EXPECT_EQ(meter->loudnessRangeReadout->ReadoutValue(), a.loudnessRange);
    EXPECT_GT(meter->momentaryMaxReadout->ReadoutValue(),
              a.momentaryLoudness + 9); // held from the louder part
    EXPECT_GT(meter->truePeakMaxReadout->ReadoutValue(), -21.0);
    double counted = 0;
    for (int32_t bin = 0; bin < DistributionDisplay::binCount; ++bin)
        counted += meter->distributionDisplay->Bin(bin);
    EXPECT_NEAR(counted, 1200, 3); // one count per 10 ms slot
    EXPECT_EQ(meter->loggerDisplay->liveEnd.load(), a.histories.Size());
    EXPECT_FALSE(meter->loggerDisplay->notReady.load());
    EXPECT_TRUE(meter->callsDuringProcess.empty());
}

// A steady tone at -23 LUFS played from its first sample for 10 s: the gating blocks are full 400 ms windows,
// so the read-out shows -23.0 (partly empty windows once made it -23.1).
TEST_F(MeterDriver, ATenSecondToneAtMinus23LufsShowsMinus23Point0) {
    Prepare();
    meter->transport.playing = true;
    // The second channel carries 0.81 of the first's power.
    Play(10.0, -23.0 - 10 * std::log10(1.81 / 2));
    meter->integratedReadout->Draw(meter->Editor());
    EXPECT_STREQ(meter->integratedReadout->Text(), "-23.0 LUFS");
}

TEST_F(MeterDriver, LongHostBlocksSeeTheTransportAdvanceSliceBySlice) {
    // With Auto Reset in Elapsed mode, a slice that saw the whole block's transport would look like a jump
    // and wipe the measurement. Blocks of 2048 frames through a block size of 512 must measure as blocks of
    // 512.
    Prepare(48000, 2, 512);
    meter->transport.playing = true;
    Play(5.0, -18.0, 2048);
    Corvane_Loudness_Meter& sliced = *meter;
    auto reference = std::make_unique<Corvane_Loudness_Meter>();
    reference->Prepare(48000, 2, 512);
    reference->transport.playing = true;
    std::swap(meter, reference);
    phase = 0;
    Prepare(48000, 2, 512);
    meter->transport.playing = true;
    Play(5.0, -18.0, 512);
    EXPECT_EQ(sliced.tracker.position.load(), meter->tracker.position.load());
    EXPECT_EQ(sliced.analyzer.histories.Size(), meter->analyzer.histories.Size());
    EXPECT_EQ(sliced.analyzer.integratedLoudness, meter->analyzer.integratedLoudness);
    EXPECT_EQ(sliced.momentaryMaxReadout->ReadoutValue(), meter->momentaryMaxReadout->ReadoutValue());
    std::swap(meter, reference);
}

TEST_F(MeterDriver, RelocationWithAutoResetRestartsAtTheFirstPlayedSample) {
    Prepare();
    meter->transport.playing = true;
    Play(3.0, -15.0);
    const double heldMaximum = meter->momentaryMaxReadout->ReadoutValue();
    EXPECT_GT(heldMaximum, -20.0);
    SetParameter(kParamTrackingLogger, 0);
    meter->hostCalls.clear();

    // Stopped and moved: the reset waits for the transport.
    meter->transport.playing = false;
    meter->Locate(48000.0 * 60);
    Play(0.5, -15.0);
    EXPECT_EQ(meter->momentaryMaxReadout->ReadoutValue(), heldMaximum);
    EXPECT_EQ(Parameter(kParamTrackingLogger), 0.0);

    // Played again: one short block resets everything at its first sample; the maxima start again.
    meter->transport.playing = true;
    Play(256 / 48000.0, -40.0, 256);
    EXPECT_LT(meter->momentaryMaxReadout->ReadoutValue(), -40.0);
    EXPECT_LT(meter->shortTermMaxReadout->ReadoutValue(), -40.0);
    EXPECT_EQ(meter->tracker.position.load(), 256);
    EXPECT_EQ(meter->analyzer.histories.Size(), 1);
    EXPECT_EQ(Parameter(kParamTrackingLogger), 1.0);
    EXPECT_TRUE(meter->loggerDisplay->jumpToLive.load());
    // The host hears of "Tracking - Logger" after the process call, not from inside it.
    EXPECT_TRUE(meter->callsDuringProcess.empty());
    EXPECT_NE(std::find(meter->hostCalls.begin(), meter->hostCalls.end(), "perform 8 1"),
              meter->hostCalls.end());
}

TEST_F(MeterDriver, ALoopInTimeCodeModeRestartsTheWindowsButKeepsTheHistory) {
    SetParameter(kParamHistoryMode, TimeCode);
    Prepare();
    meter->transport.looping = true;
    meter->transport.loopStart = 0.0;
    meter->transport.loopEnd = 4.0; // beats: 2 s at 120 bpm
    meter->transport.playing = true;
    // Play to the loop's end in blocks of 480 frames, so that it ends on a block boundary.
    Play(2.0, -20.0, 480);
    const int64_t slotsBefore = meter->analyzer.histories.Size();
    const double maximum = meter->momentaryMaxReadout->ReadoutValue();
    meter->Locate(0.0);
    Play(0.2, -20.0, 480);
    EXPECT_EQ(meter->analyzer.histories.Size(), slotsBefore) << "the wrap writes over the loop's own slots";
    EXPECT_EQ(meter->tracker.position.load(), static_cast<int64_t>(0.2 * 48000));
    EXPECT_EQ(meter->momentaryMaxReadout->ReadoutValue(), maximum);
    // A full window would read -20.43 LUFS; restarted at the wrap, it holds 0.2 s of the 0.4 s.
    EXPECT_NEAR(meter->analyzer.momentaryLoudness, -20.43 - 3.01, 0.3) << "windows restarted at the wrap";
}

TEST_F(MeterDriver, RateChangesResetNothingAndAbsurdRatesKeepTheLastGoodOne) {
    Prepare(48000);
    meter->transport.playing = true;
    Play(3.0, -20.0);
    const int64_t position = meter->tracker.position.load();
    const double integrated = meter->analyzer.integratedLoudness;
    for (double bad : {0.0, 50.0, -48000.0, std::nan(""), HUGE_VAL, 1e12}) {
        meter->Prepare(bad, 2, 512);
        EXPECT_EQ(meter->MeterSampleRate(), 48000.0) << bad;
        EXPECT_EQ(meter->SampleRate(), 48000.0) << bad;
    }
    meter->Prepare(96000, 2, 512);
    EXPECT_EQ(meter->analyzer.sampleRate, 96000.0);
    EXPECT_EQ(meter->tracker.position.load(), 2 * position) << "the same slot, in samples of the new rate";
    EXPECT_EQ(meter->analyzer.integratedLoudness, integrated);
    EXPECT_EQ(meter->loggerDisplay->sampleRate.load(), 96000);
    EXPECT_EQ(meter->distributionDisplay->RedrawPeriod(), 960);
}

// 10 s at -20 dBFS at 48 kHz, then the host stops its engine, sets 44.1 kHz and plays 10 s at -30 dBFS on
// from where it stood: the measurement goes on in its 10 ms slots, with or without Auto Reset, and reads as
// libebur128 does over both parts (its windows too start again in the new rate); the maxima stay.
TEST_F(MeterDriver, ARateChangeGoesOnMeasuringInItsSlots) {
    for (const bool autoReset : {true, false}) {
        SCOPED_TRACE(autoReset ? "Auto Reset" : "no Auto Reset");
        meter = std::make_unique<Corvane_Loudness_Meter>();
        SetParameter(kParamAutoReset, autoReset ? 1.0 : 0.0);
        Prepare(48000);
        keepPlayed = true;
        played.clear();
        meter->transport.playing = true;
        Play(10.0, -20.0);
        const ReferencePart first{48000, played};
        const double momentaryMaximum = meter->momentaryMaxReadout->ReadoutValue();
        played.clear();
        Prepare(44100);
        meter->Locate(10.0 * 44100);
        Play(10.0, -30.0);
        const ReferenceReadings reference = MeasureStereoParts({first, {44100, played}});

        EXPECT_EQ(meter->analyzer.histories.Size(), 2000);
        EXPECT_EQ(meter->tracker.position.load(), 10 * 44100 + 10 * 44100);
        EXPECT_NEAR(meter->analyzer.histories.At(500).momentary, -20.43, 0.05);
        EXPECT_NEAR(meter->analyzer.histories.At(1500).momentary, -30.43, 0.05);
        // The windows' first blocks after the start and after the change reach 0.03 LU below the reference.
        EXPECT_NEAR(meter->analyzer.integratedLoudness, reference.integrated, 0.04);
        EXPECT_NEAR(meter->analyzer.loudnessRange, reference.range, 0.1);
        EXPECT_EQ(meter->momentaryMaxReadout->ReadoutValue(), momentaryMaximum);
    }
}

TEST_F(MeterDriver, PauseKeepsTheDisplaysMovingButGatesNothing) {
    Prepare();
    meter->transport.playing = true;
    Play(4.0, -20.0);
    const double integrated = meter->analyzer.integratedLoudness;
    SetParameter(kParamPause, 1);
    Play(4.0, -40.0);
    EXPECT_EQ(meter->analyzer.integratedLoudness, integrated);
    EXPECT_LT(meter->analyzer.momentaryLoudness, -35.0);
    EXPECT_EQ(meter->mainMeter->MeterValue(), meter->analyzer.momentaryLoudness);
}

int32_t clockNow = 0;
int32_t ScriptedClock() {
    return clockNow;
}

TEST_F(MeterDriver, ASystemTimeSessionKeepsMeasuringAcrossMidnight) {
    // Restarted at 23:59:50 and played for 5 s; played again 30 s after the restart, at 00:00:20.
    SetParameter(kParamAutoReset, 0);
    SetParameter(kParamHistoryMode, SystemTime);
    Prepare();
    meter->tracker.secondsOfDay = ScriptedClock;
    clockNow = 86390;
    meter->tracker.Restart();
    meter->transport.playing = true;
    Play(5.0, -20.0);
    const LoudnessAnalyzer& a = meter->analyzer;
    ASSERT_EQ(a.histories.Size(), 500);
    const float firstShortTerm = a.histories.At(450).shortTerm;
    const int64_t firstBlocks = a.momentaryBlockPowers.Size();
    meter->transport.playing = false;
    Play(0.1, -20.0);
    clockNow = 20;
    meter->transport.playing = true;
    Play(5.0, -30.0);
    EXPECT_EQ(a.histories.Size(), 3500) << "30 s after the restart, then 5 s of slots";
    EXPECT_EQ(a.histories.At(450).shortTerm, firstShortTerm) << "the first play's slots stay";
    EXPECT_EQ(a.histories.At(2990).pauseFlag, 1) << "the stop is a gap";
    EXPECT_EQ(a.histories.At(3450).pauseFlag, 0);
    EXPECT_NEAR(a.histories.At(3450).shortTerm, firstShortTerm - 10.0, 0.1);
    EXPECT_EQ(a.momentaryBlockPowers.Size(), firstBlocks + 50);
}

TEST_F(MeterDriver, AnAbsurdHostPositionGrowsTheHistoriesByABoundedAmount) {
    // Time Code without Auto Reset follows the host wherever it goes: 47 hours ahead the stores grow to it
    // (in shared gap segments), a position beyond 48 hours ahead of their end is measured but not stored.
    SetParameter(kParamAutoReset, 0);
    SetParameter(kParamHistoryMode, TimeCode);
    Prepare();
    meter->transport.playing = true;
    Play(4.0, -20.0);
    const LoudnessAnalyzer& a = meter->analyzer;
    const double momentary = a.momentaryLoudness;
    const int64_t bytes = a.histories.AllocatedBytes();
    const double hour = 3600.0 * 48000;
    meter->Locate(47 * hour);
    Play(1.0, -20.0);
    EXPECT_EQ(a.histories.Size(), 47 * 360000 + 100);
    EXPECT_EQ(a.momentaryBlockPowers.Size(), 47 * 36000 + 10);
    EXPECT_LT(a.histories.AllocatedBytes() - bytes, 1000000) << "the gap holds no slots of its own";
    const double integrated = a.integratedLoudness;
    for (const double absurd : {2147483646.0 * 480, 4e15, 1e300}) {
        const int64_t slots = a.histories.Size();
        const int64_t blocks = a.momentaryBlockPowers.Size();
        meter->Locate(absurd);
        Play(1.0, -20.0);
        EXPECT_EQ(a.histories.Size(), slots) << absurd;
        EXPECT_EQ(a.momentaryBlockPowers.Size(), blocks) << absurd;
        EXPECT_GT(meter->tracker.position.load(), 48 * hour) << absurd;
        EXPECT_NEAR(a.momentaryLoudness, momentary, 0.1) << "still measured";
    }
    EXPECT_EQ(a.integratedLoudness, integrated) << "blocks not stored are not counted";
    // Back on the timeline the stores take the measurement again.
    meter->Locate(10 * hour);
    EXPECT_EQ(a.histories.At(10 * 360000 + 50).pauseFlag, 1);
    Play(1.0, -20.0);
    EXPECT_EQ(a.histories.At(10 * 360000 + 50).pauseFlag, 0);
}

} // namespace

// The transport stands, or the plug-in is bypassed, between two stretches of a -18 dBFS sine: the first ends
// at a crest, the second starts at the opposite crest. The second is K-weighted and interpolated as a stretch
// of its own: neither the true peak nor the momentary loudness sees the jump between the two, nor an onset
// from silence.
TEST_F(MeterDriver, PlayAfterAStopOrABypassMeasuresAFreshStretch) {
    for (const bool bypass : {false, true}) {
        SCOPED_TRACE(bypass ? "bypass" : "stop");
        meter = std::make_unique<Corvane_Loudness_Meter>();
        phase = 0;
        Prepare();
        const auto process = [&](int32_t frames) {
            Fill(frames, [](double) { return -18.0; });
            meter->Process(inputs, outputs, frames);
        };
        // 1 kHz at 48 kHz: 48 samples a period, crests 12 samples after a rising zero crossing.
        meter->transport.playing = true;
        for (int32_t block = 0; block < 100; ++block)
            process(480);
        process(13); // ends at a crest
        const double momentary = meter->analyzer.momentaryLoudness;
        meter->transport.playing = bypass;
        for (int32_t block = 0; block < 10; ++block) {
            if (bypass)
                meter->OnBypassedSlice(512);
            else
                process(512);
        }
        phase = 48 * 2000 + 36; // the opposite crest
        meter->transport.playing = true;
        for (int32_t block = 0; block < 100; ++block)
            process(480);
        EXPECT_NEAR(meter->truePeakMaxReadout->ReadoutValue(), -18.0, 0.02);
        EXPECT_NEAR(meter->momentaryMaxReadout->ReadoutValue(), momentary, 0.02);
    }
}

TEST_F(MeterDriver, AStoppedHostsLongBlocksAreNoJump) {
    // While the transport stands, every slice of a long block sees the same position; advanced by the slice
    // offsets, the next block would look like a jump back and Auto Reset would wipe the measurement.
    Prepare(48000, 2, 512);
    meter->transport.playing = true;
    Play(3.0, -20.0, 2048);
    const int64_t position = meter->tracker.position.load();
    const int64_t slots = meter->analyzer.histories.Size();
    meter->transport.playing = false;
    Play(1.0, -20.0, 2048);
    meter->transport.playing = true;
    Play(0.5, -20.0, 2048);
    EXPECT_EQ(meter->tracker.position.load(), position + 24000);
    EXPECT_GT(meter->analyzer.histories.Size(), slots);
    EXPECT_GT(meter->analyzer.blockCount, 30);
}

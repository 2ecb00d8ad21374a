// The saved meter state: layout, round trips, validation of what a host hands back, and positions.
#include "MeterFixture.h"

#include "meter/LoudnessStandards.h"
#include "meter/display/DistributionDisplay.h"
#include "meter/display/LoggerDisplay.h"
#include "meter/display/LoggerDisplayControl.h"
#include "meter/display/LoggerText.h"
#include "meter/display/MeterParameters.h"
#include "meter/display/ResetSwitch.h"
#include "meter/display/TextReadout.h"

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <numbers>

namespace {

using MeterState = MeterTest;

std::vector<uint8_t> Bytes(const StateChunk& chunk) {
    return {chunk.Data(), chunk.Data() + chunk.Size()};
}

void SetBytes(StateChunk& chunk, const std::vector<uint8_t>& bytes) {
    chunk.Clear();
    if (!bytes.empty())
        std::memcpy(chunk.Extend(static_cast<int32_t>(bytes.size())), bytes.data(), bytes.size());
}

std::vector<uint8_t> Saved(Corvane_Loudness_Meter& meter) {
    StateChunk chunk;
    EXPECT_TRUE(meter.SaveState(&chunk));
    return Bytes(chunk);
}

template <typename T> void Poke(std::vector<uint8_t>& bytes, size_t offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

template <typename T> T Peek(const std::vector<uint8_t>& bytes, size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

std::vector<uint8_t> Golden() {
    std::ifstream file(CORVANE_GOLDEN_DIR "/meter-state.bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Offsets of the golden state's vectors (three slots, two blocks, three range powers).
constexpr size_t kBins = 88;
constexpr size_t kMomentary = kBins + 4 + 800;
constexpr size_t kShortTerm = kMomentary + 16;
constexpr size_t kTruePeak = kShortTerm + 16;
constexpr size_t kPauseFlags = kTruePeak + 16;
constexpr size_t kSlotStates = kPauseFlags + 16;
constexpr size_t kMomentaryBlocks = kSlotStates + 16;
constexpr size_t kShortTermBlocks = kMomentaryBlocks + 12;
constexpr size_t kRange = kShortTermBlocks + 12;
constexpr size_t kParameters = kRange + 16;

TEST_F(MeterState, TheGoldenStateLoadsFieldByFieldAndSavesBackByteForByte) {
    const std::vector<uint8_t> golden = Golden();
    ASSERT_EQ(golden.size(), kParameters + 20 * 8);
    StateChunk chunk;
    SetBytes(chunk, golden);
    EXPECT_EQ(meter->LoadState(&chunk, 0), static_cast<int32_t>(golden.size()));

    EXPECT_EQ(meter->momentaryMaxReadout->ReadoutValue(), -18.5);
    EXPECT_EQ(meter->shortTermMaxReadout->ReadoutValue(), -20.25);
    EXPECT_EQ(meter->truePeakMaxReadout->ReadoutValue(), -3.0);
    const LoudnessAnalyzer& a = meter->analyzer;
    EXPECT_EQ(a.integratedLoudness, -21.5);
    EXPECT_EQ(a.loudnessRange, 4.25);
    // Shown before any processing, as a reopened project shows them.
    EXPECT_EQ(meter->integratedReadout->ReadoutValue(), -21.5);
    EXPECT_EQ(meter->loudnessRangeReadout->ReadoutValue(), 4.25);
    EXPECT_TRUE(meter->integratedReadout->IsDirty());
    EXPECT_EQ(a.integratedSum, 0.5);
    EXPECT_EQ(a.integratedCount, 7.0);
    EXPECT_EQ(a.rangeSum, 0.25);
    EXPECT_EQ(a.rangeCount, 3.0);
    EXPECT_EQ(meter->tracker.position.load(), 4800);
    EXPECT_EQ(meter->tracker.startSecondsOfDay.load(), 3600);
    EXPECT_EQ(meter->distributionDisplay->Bin(48), 3.0);
    EXPECT_EQ(meter->distributionDisplay->Bin(50), 12.0);
    EXPECT_EQ(meter->distributionDisplay->Bin(49), 0.0);
    ASSERT_EQ(a.histories.Size(), 3);
    const SlotValues second = a.histories.At(1);
    EXPECT_EQ(second.momentary, -25.5f);
    EXPECT_EQ(second.shortTerm, -26.0f);
    EXPECT_EQ(second.truePeak, -9.5f);
    EXPECT_EQ(second.pauseFlag, 0);
    EXPECT_EQ(second.slotState, SlotValid);
    EXPECT_EQ(a.histories.At(2).slotState, SlotEmpty);
    EXPECT_EQ(a.momentaryBlockPowers.Values(), (std::vector<float>{0.001f, 0.002f}));
    EXPECT_EQ(a.shortTermBlockPowers.Values(), (std::vector<float>{0.0015f, 0.0025f}));
    EXPECT_EQ(a.rangePowers.Values(), (std::vector<float>{0.0005f, 0.001f, 0.002f}));
    EXPECT_TRUE(meter->loggerDisplay->recomputeCurves.load());

    EXPECT_EQ(Saved(*meter), golden);
}

TEST_F(MeterState, AFreshPluginSavesEmptyVectorsAndTheDocumentedSize) {
    const std::vector<uint8_t> bytes = Saved(*meter);
    EXPECT_EQ(Peek<int32_t>(bytes, 0), 10003);
    EXPECT_EQ(Peek<int32_t>(bytes, kBins), 100);
    size_t at = kBins + 4 + 800;
    for (int32_t v = 0; v < 8; ++v, at += 4)
        EXPECT_EQ(Peek<int32_t>(bytes, at), 0) << "vector " << v;
    EXPECT_EQ(bytes.size(), 88 + 36 + 800 + 20 * 8);

    auto other = std::make_unique<Corvane_Loudness_Meter>();
    StateChunk chunk;
    SetBytes(chunk, bytes);
    EXPECT_EQ(other->LoadState(&chunk, 0), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(other->analyzer.histories.Size(), 0);
}

TEST_F(MeterState, SaveLoadSaveGivesTheSameBytesAndTheSameHistories) {
    Prepare();
    meter->transport.playing = true;
    // Silence at the end: the block powers' sliding sums come out a rounding error below 0 there.
    Play(1.0, [](double t) { return t < 0.6 ? -20.0 : -400.0; });
    const std::vector<uint8_t> saved = Saved(*meter);
    // One second at 48 kHz from a reset: 100 slots, 10 blocks.
    EXPECT_EQ(Peek<int32_t>(saved, kMomentary), 100);
    EXPECT_EQ(meter->analyzer.momentaryBlockPowers.Size(), 10);
    EXPECT_EQ(meter->analyzer.shortTermBlockPowers.Size(), 10);
    EXPECT_EQ(saved.size(),
              88 + 36 + 800 + 5 * 100 * 4 + (20 + meter->analyzer.rangePowers.Size()) * 4 + 20 * 8);

    auto reopened = std::make_unique<Corvane_Loudness_Meter>();
    StateChunk chunk;
    SetBytes(chunk, saved);
    EXPECT_EQ(reopened->LoadState(&chunk, 0), static_cast<int32_t>(saved.size()));
    EXPECT_EQ(Saved(*reopened), saved);
    const SlotHistory::View original = meter->analyzer.histories.Read();
    const SlotHistory::View restored = reopened->analyzer.histories.Read();
    ASSERT_EQ(restored.Size(), original.Size());
    for (int64_t i = 0; i < original.Size(); ++i) {
        EXPECT_EQ(restored.Momentary()[i], original.Momentary()[i]);
        EXPECT_EQ(restored.ShortTerm()[i], original.ShortTerm()[i]);
        EXPECT_EQ(restored.TruePeak()[i], original.TruePeak()[i]);
        EXPECT_EQ(restored.SlotStates()[i], original.SlotStates()[i]);
    }
    EXPECT_EQ(reopened->analyzer.integratedLoudness, meter->analyzer.integratedLoudness);
    EXPECT_EQ(reopened->analyzer.loudnessRange, meter->analyzer.loudnessRange);
    EXPECT_EQ(reopened->momentaryMaxReadout->ReadoutValue(), meter->momentaryMaxReadout->ReadoutValue());

    // The reopened meter goes on measuring after the restored history, and its first block's parameter pass
    // does not wipe what it loaded.
    reopened->Prepare(48000, 2, 512);
    reopened->transport.playing = true;
    reopened->Locate(48000);
    std::swap(meter, reopened);
    Play(0.5, -20.0);
    EXPECT_EQ(meter->analyzer.histories.Size(), 150);
    std::swap(meter, reopened);
}

// A host that reloads a project and runs the meter with its transport standing (Ardour does) gets the same
// state back when it saves again, also when the measurement stopped within a slot.
TEST_F(MeterState, AReloadedMeterWhoseHostStandsStillSavesTheSameState) {
    Prepare();
    meter->transport.playing = true;
    Play(1.0 + 100 / 48000.0, -20.0);
    const std::vector<uint8_t> saved = Saved(*meter);

    auto reopened = std::make_unique<Corvane_Loudness_Meter>();
    StateChunk chunk;
    SetBytes(chunk, saved);
    ASSERT_EQ(reopened->LoadState(&chunk, 0), static_cast<int32_t>(saved.size()));
    reopened->Prepare(48000, 2, 512);
    std::swap(meter, reopened);
    Play(0.5, -20.0);
    std::swap(meter, reopened);
    EXPECT_EQ(Saved(*reopened), saved);
}

// Slots written again (a relocate in Elapsed mode writes from slot 0 on, Time Code mode writes at the host's
// position): the distribution counts each slot of the history exactly once, slot 0 included, so no bin goes
// below zero and the state saves back byte for byte.
TEST_F(MeterState, TheDistributionCountsEachSlotOnceThroughRelocatesAndSavesBack) {
    struct Case {
        const char* session;
        int32_t historyMode;
        bool autoReset;
        std::vector<double> relocations; // seconds, each followed by 1.5 s of play
    };
    const Case cases[] = {
        {"Elapsed, played on", Elapsed, false, {}},
        {"Elapsed, relocated twice", Elapsed, false, {20.0, 3.0}},
        {"Elapsed, relocated with Auto Reset", Elapsed, true, {20.0}},
        {"Time Code, back by 6 ms into the slot just written", TimeCode, false, {1.494}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.session);
        meter = std::make_unique<Corvane_Loudness_Meter>();
        SetParameter(kParamHistoryMode, c.historyMode);
        SetParameter(kParamAutoReset, c.autoReset ? 1 : 0);
        Prepare(48000, 2, 64);
        meter->transport.playing = true;
        // Play meets a signal already going: its first sample is a peak of -10 dBFS, which slot 0 holds.
        phase = 12;
        double level = -10.0;
        Play(1.5, level, 64);
        for (const double seconds : c.relocations) {
            meter->Locate(seconds * 48000);
            level -= 7.0;
            Play(1.5, level, 64);
        }
        std::array<double, DistributionDisplay::binCount> counted{};
        const SlotHistory::View history = meter->analyzer.histories.Read();
        for (int64_t slot = 0; slot < history.Size(); ++slot) {
            const int32_t bin = DistributionDisplay::BinOf(history.ShortTerm()[slot]);
            if (bin >= 0)
                ++counted[static_cast<size_t>(bin)];
        }
        for (int32_t bin = 0; bin < DistributionDisplay::binCount; ++bin)
            EXPECT_EQ(meter->distributionDisplay->Bin(bin), counted[static_cast<size_t>(bin)])
                << "bin " << bin;

        const std::vector<uint8_t> saved = Saved(*meter);
        auto reopened = std::make_unique<Corvane_Loudness_Meter>();
        StateChunk chunk;
        SetBytes(chunk, saved);
        ASSERT_EQ(reopened->LoadState(&chunk, 0), static_cast<int32_t>(saved.size()));
        EXPECT_EQ(Saved(*reopened), saved);
    }
}

// The levels the user set after choosing a standard come back with the state, also when the meter that
// loads it runs another standard, and stay through its first block.
TEST_F(MeterState, ALoadedStateKeepsTheSplitAndThresholdItWasSavedWith) {
    SetParameter(kParamLoudnessStandard, ATSCA85);
    SetParameter(kParamSplit, -20);
    SetParameter(kParamTruePeakThreshold, -3);
    const std::vector<uint8_t> saved = Saved(*meter);

    auto reopened = std::make_unique<Corvane_Loudness_Meter>(); // EBU R128: -23 and -1
    StateChunk chunk;
    SetBytes(chunk, saved);
    ASSERT_EQ(reopened->LoadState(&chunk, 0), static_cast<int32_t>(saved.size()));
    std::swap(meter, reopened);
    Prepare();
    Play(0.1, -20.0);
    EXPECT_EQ(Parameter(kParamLoudnessStandard), ATSCA85);
    EXPECT_EQ(meter->TargetLevel(), -24);
    EXPECT_EQ(Parameter(kParamSplit), -20);
    EXPECT_EQ(Parameter(kParamTruePeakThreshold), -3);
}

TEST_F(MeterState, AStateLoadedIntoARunningMeterIsNotWipedByItsOwnParameters) {
    const std::vector<uint8_t> golden = Golden();
    Prepare();
    meter->transport.playing = true;
    Play(0.5, -20.0);
    StateChunk chunk;
    SetBytes(chunk, golden);
    ASSERT_GT(meter->LoadState(&chunk, 0), 0);
    EXPECT_EQ(meter->analyzer.histories.Size(), 3);
    EXPECT_EQ(meter->analyzer.integratedLoudness, -21.5);
    // The loaded maximum (-18.5) is above what the meter held from its own -20 dBFS sine.
    EXPECT_EQ(meter->momentaryMaxReadout->ReadoutValue(), -18.5);
}

// A state loaded into a meter that is playing goes on from the audio after the load alone, as a meter opened
// with that state does: none of the replaced session's louder audio, still in the windows, reaches it.
TEST_F(MeterState, AStateLoadedWhilePlayingMeasuresOnFromItsOwnAudio) {
    Prepare();
    meter->transport.playing = true;
    Play(6.0, -30.0);
    StateChunk chunk;
    SetBytes(chunk, Saved(*meter));

    struct Reading {
        double integrated;
        double range;
    };
    auto readAfterLoad = [&](bool playingBefore) {
        meter = std::make_unique<Corvane_Loudness_Meter>();
        Prepare();
        meter->transport.playing = true;
        if (playingBefore)
            Play(4.0, -6.0);
        EXPECT_GT(meter->LoadState(&chunk, 0), 0);
        Play(5.0, -30.0);
        return Reading{meter->analyzer.integratedLoudness, meter->analyzer.loudnessRange};
    };
    const Reading opened = readAfterLoad(false);
    const Reading loadedWhilePlaying = readAfterLoad(true);
    EXPECT_NEAR(opened.integrated, -30.4, 0.1);
    EXPECT_NEAR(opened.range, 0.0, 0.1);
    EXPECT_NEAR(loadedWhilePlaying.integrated, opened.integrated, 1e-6);
    EXPECT_NEAR(loadedWhilePlaying.range, opened.range, 1e-6);
}

TEST_F(MeterState, AHigherHeldMaximumStaysShown) {
    meter->momentaryMaxReadout->SetReadoutValue(-5.0);
    StateChunk chunk;
    SetBytes(chunk, Golden());
    meter->LoadState(&chunk, 0);
    EXPECT_EQ(meter->momentaryMaxReadout->ReadoutValue(), -5.0);
    EXPECT_EQ(meter->shortTermMaxReadout->ReadoutValue(), -20.25);
}

TEST_F(MeterState, ACutOrMalformedStateChangesNothingAndReportsFailure) {
    Prepare();
    meter->transport.playing = true;
    Play(0.3, -20.0);
    const std::vector<uint8_t> before = Saved(*meter);
    const std::vector<uint8_t> golden = Golden();

    std::vector<std::vector<uint8_t>> bad;
    for (size_t cut : {size_t{0}, size_t{3}, size_t{50}, size_t{87}, kBins + 2, kMomentary + 5,
                       kSlotStates + 4, kRange + 8})
        bad.emplace_back(golden.begin(), golden.begin() + static_cast<std::ptrdiff_t>(cut));
    for (const auto& [offset, count] : {std::pair{kBins, -1}, std::pair{kMomentary, 0x7FFFFFFF},
                                        std::pair{kShortTerm, 1 << 28}, std::pair{kRange, 40}}) {
        std::vector<uint8_t> bytes = golden;
        Poke<int32_t>(bytes, offset, count);
        bad.push_back(bytes);
    }
    // A 100-byte chunk whose first count asks for gigabytes.
    std::vector<uint8_t> small(golden.begin(), golden.begin() + 100);
    Poke<int32_t>(small, kBins, 0x10000000);
    bad.push_back(small);

    for (size_t k = 0; k < bad.size(); ++k) {
        StateChunk chunk;
        SetBytes(chunk, bad[k]);
        EXPECT_EQ(meter->LoadState(&chunk, 0), -1) << "case " << k;
        EXPECT_EQ(Saved(*meter), before) << "case " << k;
    }
    StateChunk chunk;
    SetBytes(chunk, golden);
    EXPECT_EQ(meter->LoadState(&chunk, -1), -1);
    EXPECT_EQ(meter->LoadState(&chunk, static_cast<int32_t>(golden.size())), -1);
    EXPECT_EQ(meter->LoadState(nullptr, 0), -1);
    EXPECT_EQ(Saved(*meter), before);
}

TEST_F(MeterState, LoadedValuesAreHeldToWhatTheMeterCanShow) {
    std::vector<uint8_t> bytes = Golden();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Poke<double>(bytes, 28, nan);                      // integrated loudness
    Poke<double>(bytes, 44, -1.0);                     // integrated sum
    Poke<double>(bytes, 4, HUGE_VAL);                  // momentary maximum
    Poke<int32_t>(bytes, 80, 90000);                   // seconds of day
    Poke<int32_t>(bytes, 84, 1000000);                 // scroll offset
    Poke<double>(bytes, kBins + 4 + 8 * 10, nan);      // a bin
    Poke<float>(bytes, kMomentary + 4, std::nanf("")); // momentary slot 0
    Poke<float>(bytes, kTruePeak + 8, HUGE_VALF);      // true peak slot 1
    Poke<int32_t>(bytes, kPauseFlags + 4, 5);          // pause flag slot 0
    Poke<int32_t>(bytes, kSlotStates + 8, 9);          // slot state slot 1
    Poke<float>(bytes, kMomentaryBlocks + 4, -2.0f);   // block power
    Poke<float>(bytes, kRange + 4, 0.5f);              // range powers out of order
    Poke<float>(bytes, kRange + 8, std::nanf(""));
    StateChunk chunk;
    SetBytes(chunk, bytes);
    meter->analyzer.integratedLoudness = -33.0;
    ASSERT_EQ(meter->LoadState(&chunk, 0), static_cast<int32_t>(bytes.size()));

    const LoudnessAnalyzer& a = meter->analyzer;
    EXPECT_EQ(a.integratedLoudness, -33.0);
    EXPECT_EQ(a.integratedSum, 0.0);
    EXPECT_EQ(meter->momentaryMaxReadout->ReadoutValue(), -100.0);
    EXPECT_EQ(meter->tracker.startSecondsOfDay.load(), 86399);
    EXPECT_EQ(meter->loggerDisplay->scrollOffset.load(), 3);
    EXPECT_EQ(meter->distributionDisplay->Bin(10), 0.0);
    EXPECT_EQ(a.histories.At(0).momentary, -100.0f);
    EXPECT_EQ(a.histories.At(1).truePeak, -100.0f);
    EXPECT_EQ(a.histories.At(0).pauseFlag, 1);
    EXPECT_EQ(a.histories.At(1).slotState, SlotEmpty);
    EXPECT_EQ(a.momentaryBlockPowers.At(0), 0.0f);
    EXPECT_EQ(a.rangePowers.Values(), (std::vector<float>{0.002f, 0.5f}));
}

TEST_F(MeterState, AClampedPositionOrOneBeyondTheHistoryIsRebuiltFromTheHistoryLength) {
    // The golden history holds three slots (1440 samples at 48 kHz): a position up to one slot past its end
    // stays, judged with 192 kHz's slots of 1920 samples (a host may load before it sets its rate); one
    // further, or a clamped one, goes on after the history instead of growing it by gap slots.
    struct Case {
        int32_t saved;
        int64_t restored;
    };
    StateChunk chunk;
    Prepare(48000);
    for (const Case c : {Case{1000, 1000}, Case{4 * 1920, 4 * 1920}, Case{4 * 1920 + 1, 1440},
                         Case{std::numeric_limits<int32_t>::max() - 1, 1440},
                         Case{std::numeric_limits<int32_t>::max(), 1440}}) {
        SCOPED_TRACE(c.saved);
        std::vector<uint8_t> bytes = Golden();
        Poke<int32_t>(bytes, 76, c.saved);
        SetBytes(chunk, bytes);
        ASSERT_GT(meter->LoadState(&chunk, 0), 0);
        EXPECT_EQ(meter->tracker.position.load(), c.restored);
    }

    // A 24-hour session's position does not fit the field: saved clamped.
    meter->tracker.position.store(int64_t{48000} * 86400);
    meter->analyzer.histories.Resize(8640000);
    const std::vector<uint8_t> saved = Saved(*meter);
    EXPECT_EQ(Peek<int32_t>(saved, 76), std::numeric_limits<int32_t>::max());
    meter->tracker.position.store(0);
    SetBytes(chunk, saved);
    ASSERT_GT(meter->LoadState(&chunk, 0), 0);
    EXPECT_EQ(meter->tracker.position.load(), int64_t{8640000} * 480);
}

// A reloaded session in Elapsed mode goes on after its history, whatever rate it was saved at, whether the
// host sets its rate before or after loading, and also when the position did not fit the saved field (3.2 h
// at 192 kHz): the next slots follow the loaded ones, none of which is overwritten.
TEST_F(MeterState, AReloadedSessionGoesOnAfterItsHistoryInEitherOrderAtAnyRate) {
    struct Case {
        const char* name;
        double savedRate;
        double loadedRate;
        bool rateBeforeLoad;
        int64_t longHistory; // slots of a session that ran that long, 0: one that played 2 s
    };
    const Case cases[] = {{"same rate, loaded first", 48000, 48000, false, 0},
                          {"44.1 kHz state at 96 kHz, loaded first", 44100, 96000, false, 0},
                          {"96 kHz state at 44.1 kHz, rate first", 96000, 44100, true, 0},
                          {"3.2 h at 192 kHz, loaded first", 192000, 192000, false, 1152000},
                          {"3.2 h at 192 kHz, rate first", 192000, 192000, true, 1152000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        meter = std::make_unique<Corvane_Loudness_Meter>();
        Prepare(c.savedRate);
        meter->transport.playing = true;
        Play(2.0, -20.0);
        if (c.longHistory > 0) {
            meter->analyzer.histories.Resize(c.longHistory);
            meter->tracker.position.store(c.longHistory * meter->analyzer.SlotLength());
        }
        const int64_t slots = meter->analyzer.histories.Size();
        const SlotValues last = meter->analyzer.histories.At(slots - 1);
        const std::vector<uint8_t> saved = Saved(*meter);

        meter = std::make_unique<Corvane_Loudness_Meter>();
        StateChunk chunk;
        SetBytes(chunk, saved);
        if (c.rateBeforeLoad)
            Prepare(c.loadedRate);
        ASSERT_GT(meter->LoadState(&chunk, 0), 0);
        if (!c.rateBeforeLoad)
            Prepare(c.loadedRate);
        meter->transport.playing = true;
        meter->Locate(0);
        Play(0.5, -30.0);
        ASSERT_EQ(meter->analyzer.histories.Size(), slots + 50);
        EXPECT_EQ(meter->analyzer.histories.At(slots - 1).momentary, last.momentary);
        EXPECT_EQ(meter->analyzer.histories.At(slots - 1).slotState, last.slotState);
        EXPECT_NEAR(meter->analyzer.histories.At(slots + 49).momentary, -30.43, 0.05);
    }
}

// The history graph and its overview as the editor draws them: their pixels, row by row.
std::vector<uint32_t> DrawnHistory(Corvane_Loudness_Meter& meter) {
    IGraphics* editor = meter.Editor();
    IRECT all{0, 0, editor->Width(), editor->Height()};
    editor->Draw(&all);
    std::vector<uint32_t> pixels;
    for (const int32_t* index : {meter.loggerDisplayIndex, meter.loggerDisplayControlIndex}) {
        const IRECT rect = editor->GetControl(*index)->GetDrawRECT();
        for (int32_t y = rect.T; y < rect.B; ++y) {
            for (int32_t x = rect.L; x < rect.R; ++x)
                pixels.push_back(editor->GetBackBuffer()->PixelAt(x, y));
        }
    }
    return pixels;
}

// Pixels whose colour differs by more than an anti-aliased edge would make it.
int64_t DifferentPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int64_t different = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        for (int32_t shift = 0; shift < 24; shift += 8) {
            const int32_t channelA = static_cast<int32_t>((a[i] >> shift) & 0xFFu);
            const int32_t channelB = static_cast<int32_t>((b[i] >> shift) & 0xFFu);
            if (std::abs(channelA - channelB) > 64) {
                ++different;
                break;
            }
        }
    }
    return different;
}

// A reopened project shows its history at once, where the meter that measured it showed it, before the host
// runs any audio (some hosts run no plug-in while the transport stands); the first block afterwards goes on
// from there as it would in the meter that measured it.
TEST_F(MeterState, AReopenedMeterShowsItsHistoryBeforeAnyAudio) {
    // With tracking off, the graph holds its view while the history grows: the view is saved looking back.
    struct Case {
        const char* name;
        int32_t mode;
        double startSeconds;
        bool tracking;
        // The editor stays closed from the load to the first block.
        bool editorClosed = false;
        // The host sets its rate only after the load.
        bool rateAfterLoad = false;
        // A jump to the live end, asked for before the load and not yet drawn.
        bool jumpPending = false;
    };
    for (const Case c :
         {Case{"elapsed, tracking", 1, 0.0, true}, Case{"elapsed, fixed view", 1, 0.0, false},
          Case{"time code, tracking", 2, 5.0, true}, Case{"time code, fixed view", 2, 5.0, false},
          Case{"editor closed", 1, 0.0, false, true}, Case{"rate after the load", 2, 5.0, false, false, true},
          Case{"jump pending", 1, 0.0, false, false, false, true}}) {
        SCOPED_TRACE(c.name);
        meter = std::make_unique<Corvane_Loudness_Meter>();
        Prepare();
        SetParameter(kParamHistoryMode, c.mode);
        DrawnHistory(*meter);
        meter->Locate(c.startSeconds * 48000);
        meter->transport.playing = true;
        const auto level = [](double t) { return -30.0 + 12.0 * std::sin(2 * std::numbers::pi * t / 3.0); };
        Play(6.0, level);
        SetParameter(kParamTrackingLogger, c.tracking ? 1.0 : 0.0);
        DrawnHistory(*meter);
        Play(2.0, level);
        // Standing, as when the project is saved: the graph is drawn and fed at the final position.
        meter->transport.playing = false;
        Play(0.02, -20.0);
        const std::vector<uint32_t> measured = DrawnHistory(*meter);
        const std::vector<uint8_t> saved = Saved(*meter);
        EXPECT_EQ(meter->loggerDisplay->scrollOffset.load() > 0, !c.tracking);

        auto reopened = std::make_unique<Corvane_Loudness_Meter>();
        if (!c.rateAfterLoad)
            reopened->Prepare(48000, 2, 512);
        const std::vector<uint32_t> empty = DrawnHistory(*reopened);
        reopened->loggerDisplay->jumpToLive.store(c.jumpPending);
        StateChunk chunk;
        SetBytes(chunk, saved);
        ASSERT_EQ(reopened->LoadState(&chunk, 0), static_cast<int32_t>(saved.size()));
        if (c.rateAfterLoad)
            reopened->Prepare(48000, 2, 512);
        LoggerDisplay& graph = *reopened->loggerDisplay;
        EXPECT_EQ(graph.liveEnd.load(), meter->loggerDisplay->liveEnd.load());
        EXPECT_EQ(graph.historySize.load(), meter->analyzer.histories.Size());
        EXPECT_EQ(graph.previousLiveEnd.load(), graph.liveEnd.load());
        EXPECT_EQ(reopened->loggerDisplayControl->liveEnd.load(), meter->loggerDisplayControl->liveEnd.load());
        EXPECT_EQ(reopened->loggerDisplayControl->historyLength.load(), meter->analyzer.histories.Size());
        EXPECT_TRUE(graph.IsDirty());
        EXPECT_TRUE(reopened->loggerText->IsDirty());

        // The curves cover a good part of the graph and the strip, and the reopened meter draws them the same.
        if (!c.editorClosed) {
            const std::vector<uint32_t> restored = DrawnHistory(*reopened);
            ASSERT_EQ(restored.size(), measured.size());
            const auto pixels = static_cast<int64_t>(measured.size());
            EXPECT_GT(DifferentPixels(measured, empty), pixels / 20);
            EXPECT_LT(DifferentPixels(restored, measured), pixels / 200);
            EXPECT_EQ(graph.viewCount, meter->loggerDisplay->viewCount);
            EXPECT_EQ(graph.scrollOffset.load(), meter->loggerDisplay->scrollOffset.load());
        }

        // The first second played afterwards: the same as in the meter that measured the history.
        reopened->Locate(meter->transport.samplePosition);
        for (Corvane_Loudness_Meter* m : {meter.get(), reopened.get()})
            m->transport.playing = true;
        const int64_t phaseBefore = phase;
        Play(1.0, -20.0);
        std::swap(meter, reopened);
        phase = phaseBefore;
        Play(1.0, -20.0);
        std::swap(meter, reopened);
        EXPECT_EQ(graph.liveEnd.load(), meter->loggerDisplay->liveEnd.load());
        EXPECT_EQ(graph.scrollOffset.load(), meter->loggerDisplay->scrollOffset.load());
        EXPECT_EQ(graph.scrollOffset.load() > 0, !c.tracking);
        EXPECT_EQ(reopened->analyzer.histories.Size(), meter->analyzer.histories.Size());
    }
}

// A reopened project whose view looks back: before any audio runs, the reset button or "Tracking - Logger"
// turned on takes the view to the live end, and it follows the live end when the audio starts.
TEST_F(MeterState, AResetOrTrackingOnBeforeAnyAudioTakesALoadedViewToTheLiveEnd) {
    Prepare();
    DrawnHistory(*meter);
    meter->transport.playing = true;
    Play(6.0, -20.0);
    SetParameter(kParamTrackingLogger, 0.0);
    DrawnHistory(*meter);
    Play(2.0, -20.0);
    const std::vector<uint8_t> saved = Saved(*meter);
    ASSERT_EQ(meter->loggerDisplay->scrollOffset.load(), 200);

    for (const bool resetButton : {true, false}) {
        SCOPED_TRACE(resetButton ? "reset button" : "tracking on");
        meter = std::make_unique<Corvane_Loudness_Meter>();
        Prepare();
        StateChunk chunk;
        SetBytes(chunk, saved);
        ASSERT_GT(meter->LoadState(&chunk, 0), 0);
        // As the bindings do after a load.
        meter->RefreshParameterControls();
        DrawnHistory(*meter);
        ASSERT_EQ(meter->loggerDisplay->scrollOffset.load(), 200);
        if (resetButton) {
            IGraphics* editor = meter->Editor();
            for (int32_t i = 0; i < editor->GetNControls(); ++i) {
                if (auto* reset = dynamic_cast<ResetSwitch*>(editor->GetControl(i)))
                    reset->OnMouseDown(0, 0, nullptr);
            }
        } else {
            SetParameter(kParamTrackingLogger, 1.0);
        }
        DrawnHistory(*meter);
        EXPECT_EQ(Parameter(kParamTrackingLogger), 1.0);
        EXPECT_EQ(meter->loggerDisplay->scrollOffset.load(), 0);

        meter->transport.playing = true;
        Play(1.0, -20.0);
        DrawnHistory(*meter);
        const LoggerDisplay& graph = *meter->loggerDisplay;
        EXPECT_EQ(graph.scrollOffset.load(), 0);
        EXPECT_EQ(graph.viewStart + graph.viewCount, meter->analyzer.histories.Size());
    }
}

} // namespace

#include "meter/engine/LoudnessAnalyzer.h"
#include "meter/engine/SlotHistory.h"
#include "tests/meter/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

void UseTimeCode(LoudnessAnalyzer& analyzer) {
    analyzer.modeElapsed = false;
    analyzer.modeTimeCode = true;
}

void PlayMono(LoudnessAnalyzer& analyzer, double seconds, double lufs) {
    const double amplitude = DbToAmplitude(lufs + 3.0103);
    Feed(analyzer, 1, static_cast<int64_t>(seconds * 48000),
         [&](int64_t n, double* v) { v[0] = amplitude * Sine(997, 48000, n); });
}

LoudnessAnalyzer& Fresh(LoudnessAnalyzer& analyzer) {
    Configure(analyzer, 48000, 1, Mono);
    return analyzer;
}

TEST(History, ElapsedModeFillsOneSlotPer10msAndValidatesAfter31Blocks) {
    LoudnessAnalyzer analyzer(nullptr);
    PlayMono(Fresh(analyzer), 1.0, -20);
    EXPECT_EQ(analyzer.histories.Size(), 100);
    EXPECT_EQ(analyzer.momentaryBlockPowers.Size(), 10);
    EXPECT_EQ(analyzer.shortTermBlockPowers.Size(), 10);
    for (int64_t i = 0; i < 100; ++i)
        ASSERT_EQ(analyzer.histories.At(i).slotState, SlotWarmingUp) << i;
    PlayMono(analyzer, 2.5, -20);
    for (int64_t i = 0; i < analyzer.histories.Size(); ++i) {
        const SlotValues v = analyzer.histories.At(i);
        ASSERT_EQ(v.slotState, i <= 300 ? SlotWarmingUp : SlotValid) << i;
        ASSERT_EQ(v.pauseFlag, 0) << i;
    }
    EXPECT_NEAR(analyzer.histories.At(340).shortTerm, -20, 0.01);
    EXPECT_NEAR(analyzer.histories.At(340).momentary, -20, 0.01);
    EXPECT_EQ(analyzer.slotIndex, 349);
    EXPECT_FALSE(analyzer.slotExisted);
}

TEST(History, AJumpAheadFillsTheGapWithEmptySlotsAndZeroBlocks) {
    LoudnessAnalyzer analyzer(nullptr);
    UseTimeCode(analyzer);
    PlayMono(Fresh(analyzer), 1.0, -20); // last slot 99 at 0.99 s, last block 9
    analyzer.position = 99 * 480 + 2 * 48000;
    PlayMono(analyzer, 1 / 48000.0, -20);
    ASSERT_EQ(analyzer.histories.Size(), 300);
    for (int64_t i = 100; i < 299; ++i) {
        const SlotValues v = analyzer.histories.At(i);
        ASSERT_EQ(v.momentary, -100.0f) << i;
        ASSERT_EQ(v.shortTerm, -100.0f) << i;
        ASSERT_EQ(v.truePeak, -100.0f) << i;
        ASSERT_EQ(v.pauseFlag, 1) << i;
        ASSERT_EQ(v.slotState, SlotEmpty) << i;
    }
    EXPECT_EQ(analyzer.histories.At(299).pauseFlag, 0);
    ASSERT_EQ(analyzer.momentaryBlockPowers.Size(), 30);
    for (size_t b = 10; b < 29; ++b) {
        EXPECT_EQ(analyzer.momentaryBlockPowers.At(b), 0.0f) << b;
        EXPECT_EQ(analyzer.shortTermBlockPowers.At(b), 0.0f) << b;
    }
    EXPECT_NE(analyzer.momentaryBlockPowers.At(29), 0.0f);
}

TEST(History, GoingBackKeepsValidSlotsUntilTheWindowsAreFullAgain) {
    LoudnessAnalyzer analyzer(nullptr);
    UseTimeCode(analyzer);
    PlayMono(Fresh(analyzer), 7.0, -20);
    // The position jumps back to 2 s; the driver restarts the windows.
    analyzer.position = 2 * 48000;
    analyzer.ResetWindows();
    bool sawExisted = false;
    Feed(
        analyzer, 1, 4 * 48000,
        [](int64_t n, double* v) { v[0] = DbToAmplitude(-30 + 3.0103) * Sine(997, 48000, n); },
        [&] { sawExisted |= analyzer.slotSampleCounter == 1 && analyzer.slotExisted; });
    EXPECT_TRUE(sawExisted);
    // Slots 200 to 300 were still warming up: rewritten, and warming up again.
    EXPECT_EQ(analyzer.histories.At(250).slotState, SlotWarmingUp);
    EXPECT_NEAR(analyzer.histories.At(250).momentary, -30, 0.01);
    // Slots 301 to 500 were valid and met windows that were still filling (31 blocks: to 5.0 s): kept.
    EXPECT_EQ(analyzer.histories.At(400).slotState, SlotValid);
    EXPECT_NEAR(analyzer.histories.At(400).momentary, -20, 0.01);
    EXPECT_NEAR(analyzer.histories.At(500).shortTerm, -20, 0.01);
    // After that everything is overwritten and valid.
    EXPECT_EQ(analyzer.histories.At(501).slotState, SlotValid);
    EXPECT_NEAR(analyzer.histories.At(501).shortTerm, -30, 0.01);
    EXPECT_NEAR(analyzer.histories.At(599).shortTerm, -30, 0.01);
    EXPECT_NEAR(analyzer.histories.At(650).shortTerm, -20, 0.01); // not reached again
    EXPECT_EQ(analyzer.histories.Size(), 700);
}

TEST(History, TheReplacedShortTermValueIsReportedWithTheRewrite) {
    LoudnessAnalyzer analyzer(nullptr);
    UseTimeCode(analyzer);
    PlayMono(Fresh(analyzer), 4.0, -20);
    const float old = analyzer.histories.At(350).shortTerm;
    analyzer.position = 350 * 480;
    PlayMono(analyzer, 1 / 48000.0, -10);
    EXPECT_EQ(analyzer.slotIndex, 350);
    EXPECT_TRUE(analyzer.slotExisted);
    EXPECT_EQ(analyzer.replacedShortTerm, old);
}

TEST(History, AFullResetLeavesOneEmptySlotAndOneZeroBlock) {
    LoudnessAnalyzer analyzer(nullptr);
    PlayMono(Fresh(analyzer), 4.0, -20);
    ASSERT_GT(analyzer.pendingSamples, 0); // the reset measures them first
    const int32_t slotCounter = analyzer.slotSampleCounter + 0;
    analyzer.position = 12345;
    analyzer.Reset();
    ASSERT_EQ(analyzer.histories.Size(), 1);
    const SlotValues v = analyzer.histories.At(0);
    EXPECT_EQ(v.momentary, -100.0f);
    EXPECT_EQ(v.shortTerm, -100.0f);
    EXPECT_EQ(v.truePeak, -100.0f);
    EXPECT_EQ(v.pauseFlag, 1);
    EXPECT_EQ(v.slotState, SlotEmpty);
    EXPECT_EQ(analyzer.momentaryBlockPowers.Values(), std::vector<float>{0});
    EXPECT_EQ(analyzer.shortTermBlockPowers.Values(), std::vector<float>{0});
    EXPECT_EQ(analyzer.rangePowers.Values(), std::vector<float>{0});
    EXPECT_EQ(analyzer.integratedLoudness, -100);
    EXPECT_EQ(analyzer.loudnessRange, 0);
    EXPECT_EQ(analyzer.rangeLowPower, 0);
    EXPECT_EQ(analyzer.truePeak, -100);
    EXPECT_EQ(analyzer.momentaryLoudness, -100);
    EXPECT_EQ(analyzer.momentaryWindow.sum, 0);
    EXPECT_EQ(analyzer.shortTermWindow.sum, 0);
    EXPECT_EQ(analyzer.blockCount, 0);
    EXPECT_EQ(analyzer.blockSampleCounter, 0);
    EXPECT_EQ(analyzer.pendingSamples, 0);
    // A fresh stretch: the filter states and the samples that the true-peak interpolation reaches back to.
    EXPECT_EQ(analyzer.kWeightingFilters[0].shelfState.y1, 0);
    for (int32_t k = 0; k < TruePeakOversampler::earlierSamples; ++k)
        ASSERT_EQ(analyzer.truePeakOversamplers[0].ring[k], 0) << k;
    // Left alone: the 10 ms counter and the position.
    EXPECT_EQ(analyzer.slotSampleCounter, slotCounter);
    EXPECT_EQ(analyzer.position, 12345);
}

// A jump breaks the stretch in every mode; System Time's windows go on.
TEST(History, ThePartialResetRestartsTheWindowsInElapsedAndTimeCodeModeOnly) {
    for (const HistoryTimeMode mode : {Elapsed, TimeCode, SystemTime}) {
        SCOPED_TRACE(mode);
        LoudnessAnalyzer analyzer(nullptr);
        Fresh(analyzer);
        analyzer.modeElapsed = mode == Elapsed;
        analyzer.modeTimeCode = mode == TimeCode;
        analyzer.modeSystemTime = mode == SystemTime;
        PlayMono(analyzer, 1.0, -20);
        const int64_t slots = analyzer.histories.Size();
        analyzer.ResetWindows();
        const bool acts = mode != SystemTime;
        EXPECT_EQ(analyzer.blockCount == 0, acts);
        EXPECT_EQ(analyzer.momentaryWindow.sum == 0, acts);
        EXPECT_EQ(analyzer.kWeightingFilters[0].highPassState.y1, 0);
        EXPECT_EQ(analyzer.truePeakOversamplers[0].ring[TruePeakOversampler::earlierSamples - 1], 0);
        EXPECT_EQ(analyzer.histories.Size(), slots);
        EXPECT_NE(analyzer.momentaryLoudness, -100); // results stay
    }
}

TEST(History, PrependHistoryInsertsWholeSlotsAtTheFront) {
    struct Case {
        int64_t samples;
        int64_t inserted;
    };
    // More than 48 hours of slots (a loop of an absurd length) is no front extension.
    for (const Case c : {Case{0, 0}, Case{479, 0}, Case{1200, 2}, Case{96000, 200},
                         Case{49LL * 3600 * 48000, 0},
                         Case{INT64_MAX, 0}}) {
        SCOPED_TRACE(c.samples);
        LoudnessAnalyzer analyzer(nullptr);
        PlayMono(Fresh(analyzer), 0.5, -20);
        const SlotValues first = analyzer.histories.At(0);
        const std::vector<float> blocks = analyzer.momentaryBlockPowers.Values();
        analyzer.PrependHistory(c.samples);
        ASSERT_EQ(analyzer.histories.Size(), 50 + c.inserted);
        for (int64_t i = 0; i < c.inserted; ++i)
            EXPECT_EQ(analyzer.histories.At(i).slotState, SlotEmpty);
        EXPECT_EQ(analyzer.histories.At(c.inserted).momentary, first.momentary);
        EXPECT_EQ(analyzer.histories.At(c.inserted).slotState, first.slotState);
        EXPECT_EQ(analyzer.momentaryBlockPowers.Values(), blocks);
    }
}

TEST(History, SystemTimeModeAppendsAndReportsTheLastSlot) {
    LoudnessAnalyzer analyzer(nullptr);
    Fresh(analyzer);
    analyzer.modeElapsed = false;
    analyzer.modeSystemTime = true;
    analyzer.position = 480 * 10; // slot 10: nine gap slots after the reset's slot 0
    bool alwaysLast = true;
    Feed(
        analyzer, 1, 48000, [](int64_t n, double* v) { v[0] = 0.3 * Sine(997, 48000, n); },
        [&] { alwaysLast &= analyzer.slotIndex == analyzer.histories.Size() - 1; });
    EXPECT_TRUE(alwaysLast);
    EXPECT_EQ(analyzer.histories.Size(), 110);
    EXPECT_EQ(analyzer.histories.At(5).pauseFlag, 1);
    EXPECT_EQ(analyzer.histories.At(50).pauseFlag, 0);
    EXPECT_EQ(analyzer.histories.At(50).slotState, SlotEmpty);
    EXPECT_FALSE(analyzer.slotExisted);
    EXPECT_EQ(analyzer.replacedShortTerm, -100);
    // The block stores are appended to, one per 100 ms step, after the reset's block.
    EXPECT_EQ(analyzer.momentaryBlockPowers.Size(), 11);
    EXPECT_EQ(analyzer.blockIndex, 10);
}

TEST(SlotHistory, WritesOverwriteAppendOrFillGaps) {
    SlotHistory history;
    history.Write(0, {1, 2, 3, 0, SlotValid});
    history.Write(3, {4, 5, 6, 0, SlotWarmingUp});
    ASSERT_EQ(history.Size(), 4);
    EXPECT_EQ(history.At(1).shortTerm, -100.0f);
    EXPECT_EQ(history.At(2).pauseFlag, 1);
    EXPECT_EQ(history.At(2).slotState, SlotEmpty);
    history.Write(1, {7, 8, 9, 0, SlotValid});
    EXPECT_EQ(history.Size(), 4);
    EXPECT_EQ(history.At(1).truePeak, 9.0f);
    history.Resize(2);
    EXPECT_EQ(history.Size(), 2);
    history.Resize(3);
    EXPECT_EQ(history.At(2).momentary, -100.0f); // regrown slots are gaps, not old values
    // Beyond the largest directory (2^40 slots) nothing grows, and nothing throws.
    EXPECT_FALSE(history.Write(int64_t{1} << 41, {1, 2, 3, 0, SlotValid}));
    EXPECT_FALSE(history.Write(INT64_MAX, {1, 2, 3, 0, SlotValid}));
    EXPECT_FALSE(history.Prepend(INT64_MAX));
    EXPECT_FALSE(history.Resize(INT64_MAX));
    EXPECT_EQ(history.Size(), 3);
    EXPECT_TRUE(history.Write(3, {1, 2, 3, 0, SlotValid}));
}

TEST(SlotHistory, AViewKeepsItsLengthAndStorageWhileTheHistoryGrowsAndShrinks) {
    SlotHistory history;
    for (int64_t i = 0; i < 1000; ++i)
        history.Write(i, {static_cast<float>(i), 0, 0, 0, SlotValid});
    {
        const SlotHistory::View view = history.Read();
        ASSERT_EQ(view.Size(), 1000);
        for (int64_t i = 1000; i < 5000; ++i) // grows the storage several times
            history.Write(i, {static_cast<float>(i), 0, 0, 0, SlotValid});
        history.Prepend(3000);
        history.Resize(1);
        EXPECT_EQ(view.Size(), 1000);
        for (int64_t i = 0; i < 1000; ++i)
            ASSERT_EQ(view.Momentary()[i], static_cast<float>(i));
        std::vector<float> copied(10);
        view.Momentary().Copy(990, 10, copied.data());
        for (int64_t i = 0; i < 10; ++i)
            ASSERT_EQ(copied[i], static_cast<float>(990 + i));
    }
    const SlotHistory::View after = history.Read();
    EXPECT_EQ(after.Size(), 1);
    EXPECT_EQ(after.SlotStates()[0], SlotEmpty);
}

TEST(SlotHistory, PrependInsertsGapsBeforeTheOldSlots) {
    for (const int64_t count : {int64_t{10}, int64_t{5000}}) {
        SlotHistory history;
        for (int64_t i = 0; i < 100; ++i)
            history.Write(i, {static_cast<float>(i), 0, 0, 0, SlotValid});
        history.Prepend(count);
        ASSERT_EQ(history.Size(), 100 + count);
        const SlotHistory::View view = history.Read();
        for (int64_t i = 0; i < count; ++i)
            ASSERT_EQ(view.PauseFlags()[i], 1);
        for (int64_t i = 0; i < 100; ++i)
            ASSERT_EQ(view.Momentary()[count + i], static_cast<float>(i));
    }
}

// The slots lie in segments of HistorySegment::kSlots; these cases sit on and across their boundaries.
constexpr int64_t kSegment = HistorySegment::kSlots;

SlotValues Numbered(int64_t i) {
    return {static_cast<float>(i), static_cast<float>(-i), 0, 0, static_cast<int32_t>(i % 2)};
}

void WriteNumbered(SlotHistory& history, int64_t first, int64_t end) {
    for (int64_t i = first; i < end; ++i)
        history.Write(i, Numbered(i));
}

// Checks slots [first, end) of the view against Numbered(i - shift), through operator[] and through Copy.
void ExpectNumbered(const SlotHistory::View& view, int64_t first, int64_t end, int64_t shift = 0) {
    std::vector<float> copied(static_cast<size_t>(end - first));
    view.ShortTerm().Copy(first, end - first, copied.data());
    for (int64_t i = first; i < end; ++i) {
        const SlotValues expected = Numbered(i - shift);
        ASSERT_EQ(view.Momentary()[i], expected.momentary) << i;
        ASSERT_EQ(copied[static_cast<size_t>(i - first)], expected.shortTerm) << i;
        ASSERT_EQ(view.SlotStates()[i], expected.slotState) << i;
    }
}

void ExpectGaps(const SlotHistory::View& view, int64_t first, int64_t end) {
    std::vector<int32_t> states(static_cast<size_t>(end - first));
    view.SlotStates().Copy(first, end - first, states.data());
    for (int64_t i = first; i < end; ++i) {
        ASSERT_EQ(states[static_cast<size_t>(i - first)], SlotEmpty) << i;
        ASSERT_EQ(view.Momentary()[i], -100.0f) << i;
        ASSERT_EQ(view.PauseFlags()[i], 1) << i;
    }
}

TEST(SlotHistory, ReadsAndCopiesAcrossSegmentBoundaries) {
    SlotHistory history;
    WriteNumbered(history, 0, 3 * kSegment + 5);
    const SlotHistory::View view = history.Read();
    ASSERT_EQ(view.Size(), 3 * kSegment + 5);
    ExpectNumbered(view, kSegment - 3, kSegment + 3);     // one boundary
    ExpectNumbered(view, kSegment - 1, 3 * kSegment + 5); // several, up to the last slot
    ExpectNumbered(view, 2 * kSegment, 2 * kSegment + 1); // a segment's first slot alone
    float one = 0;
    view.Momentary().Copy(3 * kSegment + 4, 1, &one);
    EXPECT_EQ(one, static_cast<float>(3 * kSegment + 4));
    view.Momentary().Copy(0, 0, nullptr); // nothing to copy
}

TEST(SlotHistory, AViewKeepsItsSlotsWhileTheHistoryGrowsFarAndPrepends) {
    SlotHistory history;
    WriteNumbered(history, 0, kSegment + 10);
    const SlotHistory::View before = history.Read();
    const int64_t bytes = history.AllocatedBytes();
    // A jump far ahead: past the directory's first capacity, and gaps over thousands of segments.
    const int64_t far = (HistoryDirectory::kInitialEntries + 100) * kSegment + 123;
    history.Write(far, Numbered(far));
    history.Prepend(2 * kSegment + 7);
    history.Write(far + 2 * kSegment + 8, Numbered(1));
    ASSERT_EQ(history.Size(), far + 2 * kSegment + 9);
    // Gaps cost no slot storage: the far slot and its neighbour took one segment each at most.
    EXPECT_LE(history.AllocatedBytes(), bytes + 2 * static_cast<int64_t>(sizeof(HistorySegment)) + 64 * 1024);

    EXPECT_EQ(before.Size(), kSegment + 10);
    ExpectNumbered(before, 0, kSegment + 10);

    const SlotHistory::View after = history.Read();
    const int64_t shift = 2 * kSegment + 7;
    ExpectGaps(after, 0, shift);
    ExpectNumbered(after, shift, shift + kSegment + 10, shift);
    ExpectGaps(after, shift + kSegment + 10, shift + kSegment + 20);
    ExpectGaps(after, shift + far - 5, shift + far);
    ExpectNumbered(after, shift + far, shift + far + 1, shift);
    EXPECT_EQ(after.Momentary()[shift + far + 1], 1.0f);
}

TEST(SlotHistory, PrependsAcrossSegmentsKeepTheOldSlotsInOrder) {
    // Counts that fit in front of the first slot, fill a segment exactly, or need several new segments; each
    // applied twice, so the second one starts from where the first left the front.
    for (const int64_t count : {int64_t{1}, kSegment - 3, kSegment, 2 * kSegment + 7}) {
        SCOPED_TRACE(count);
        SlotHistory history;
        WriteNumbered(history, 0, kSegment + 2);
        history.Prepend(count);
        history.Prepend(count);
        const int64_t shift = 2 * count;
        ASSERT_EQ(history.Size(), kSegment + 2 + shift);
        const SlotHistory::View view = history.Read();
        ExpectGaps(view, 0, shift);
        ExpectNumbered(view, shift, shift + kSegment + 2, shift);
        // The new front slots take writes like any other, also inside a shared gap segment.
        history.Write(0, Numbered(-1));
        history.Write(shift - 1, Numbered(-2));
        EXPECT_EQ(history.At(0).momentary, -1.0f);
        EXPECT_EQ(history.At(shift - 1).momentary, -2.0f);
        if (shift > 2) {
            EXPECT_EQ(history.At(1).slotState, SlotEmpty);
            EXPECT_EQ(history.At(shift - 2).slotState, SlotEmpty);
        }
        EXPECT_EQ(history.At(shift).momentary, 0.0f);
    }
}

TEST(SlotHistory, ShrinkAndRegrowGiveGapsAndReuseTheSegments) {
    SlotHistory history;
    WriteNumbered(history, 0, 3 * kSegment + 100);
    const int64_t bytes = history.AllocatedBytes();
    const SlotHistory::View old = history.Read();
    // As a full reset does: the length drops, then the history grows again from slot 0.
    history.Resize(0);
    history.Write(0, SlotHistory::kGap);
    EXPECT_EQ(old.Size(), 3 * kSegment + 100);
    // A jump over the old slots, then a write into the middle of them, then a regrowth by Resize.
    history.Write(2 * kSegment + 50, Numbered(7));
    history.Write(kSegment + 1, Numbered(8));
    history.Resize(4 * kSegment);
    const SlotHistory::View view = history.Read();
    ASSERT_EQ(view.Size(), 4 * kSegment);
    ExpectGaps(view, 0, kSegment + 1);
    EXPECT_EQ(view.Momentary()[kSegment + 1], 8.0f);
    ExpectGaps(view, kSegment + 2, 2 * kSegment + 50);
    EXPECT_EQ(view.Momentary()[2 * kSegment + 50], 7.0f);
    ExpectGaps(view, 2 * kSegment + 51, 4 * kSegment);
    // Regrowth took back the segments it had instead of allocating more.
    EXPECT_EQ(history.AllocatedBytes(), bytes);
    // The view from before the shrink still reads storage of its length (values may have been rewritten).
    for (int64_t i = 0; i < old.Size(); i += 997)
        ASSERT_GE(old.Momentary()[i], -100.0f);
}

} // namespace

// A reader that keeps derived values learns what changed: rewrites below the length as one range (taken
// once), appends from the length, and moved or dropped slots from the layout generation.
TEST(SlotHistory, ReportsRewrittenRangesAndLayoutChanges) {
    SlotHistory history;
    history.Resize(100);
    EXPECT_GT(history.TakeRewritten().first, history.TakeRewritten().last); // appends are no rewrites
    history.Write(40, {});
    history.Write(7, {});
    history.Write(63, {});
    history.Write(120, {}); // beyond the length: an append
    const SlotHistory::RewrittenRange range = history.TakeRewritten();
    EXPECT_EQ(range.first, 7);
    EXPECT_EQ(range.last, 63);
    const SlotHistory::RewrittenRange again = history.TakeRewritten();
    EXPECT_GT(again.first, again.last);

    // A negative index is no slot: nothing is written, and the range is not widened to the packed maximum.
    history.Write(-1, SlotValues{-5.0f, -5.0f, -5.0f, 0, SlotValid});
    history.Write(-4097, SlotValues{-5.0f, -5.0f, -5.0f, 0, SlotValid});
    EXPECT_EQ(history.Size(), 121);
    const SlotHistory::RewrittenRange none = history.TakeRewritten();
    EXPECT_GT(none.first, none.last);
    EXPECT_EQ(history.At(0).momentary, SlotHistory::kGap.momentary);

    const uint64_t generation = history.LayoutGeneration();
    history.Resize(150); // growth keeps every slot in place
    EXPECT_EQ(history.LayoutGeneration(), generation);
    history.Prepend(0);
    EXPECT_EQ(history.LayoutGeneration(), generation);
    history.Prepend(3);
    EXPECT_NE(history.LayoutGeneration(), generation);
    const uint64_t afterPrepend = history.LayoutGeneration();
    history.Resize(10);
    EXPECT_NE(history.LayoutGeneration(), afterPrepend);
}

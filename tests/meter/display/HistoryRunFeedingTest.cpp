// Feeding the history displays a run of samples at once must leave them as feeding each sample does.
#include "HistoryDisplayFixture.h"

#include "meter/display/RedrawCounter.h"

#include <cstdint>

namespace {

// One feeding call's counter rule, as each display applies it.
bool StepOnce(int64_t& counter, int64_t period) {
    if (counter == 1) {
        counter = 2;
        return true;
    }
    if (counter >= period)
        counter = 1;
    else
        ++counter;
    return false;
}

TEST(RedrawCounter, ARunFiresAndEndsAsItsCallsOneByOne) {
    // Counters above the period stand for a period that shrank; periods of 0 and below for rates without a
    // 10 ms slot. Long runs cross many cycles.
    for (int64_t period = -1; period <= 12; ++period) {
        for (int64_t start = -2; start <= 14; ++start) {
            for (int64_t calls : {0, 1, 2, 3, 4, 5, 11, 12, 13, 24, 25, 100, 1001}) {
                int64_t expected = start;
                bool expectedFired = false;
                for (int64_t i = 0; i < calls; ++i)
                    expectedFired = StepOnce(expected, period) || expectedFired;
                int64_t counter = start;
                const bool fired = AdvanceRedrawCounter(counter, period, calls);
                ASSERT_EQ(counter, expected) << "period " << period << ", from " << start << ", " << calls;
                ASSERT_EQ(fired, expectedFired) << "period " << period << ", from " << start << ", " << calls;
            }
        }
    }
    // The 32-bit counter of the histogram at a 10 ms slot of 48 kHz.
    int32_t counter = 1;
    EXPECT_TRUE(AdvanceRedrawCounter<int32_t>(counter, 480, 480));
    EXPECT_EQ(counter, 1);
    EXPECT_FALSE(AdvanceRedrawCounter<int32_t>(counter, 480, 0));
    EXPECT_TRUE(AdvanceRedrawCounter<int32_t>(counter, 480, 1));
    EXPECT_FALSE(AdvanceRedrawCounter<int32_t>(counter, 480, 478));
    EXPECT_EQ(counter, 480);
}

using HistoryRuns = HistoryDisplayTest;

struct GraphState {
    int64_t liveEnd;
    int64_t previousLiveEnd;
    int64_t historySize;
    int64_t scrollOffset;
    bool recomputeCurves;
    bool dirty;
    bool operator==(const GraphState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const GraphState& s) {
    return out << "{live end " << s.liveEnd << ", previous " << s.previousLiveEnd << ", size "
               << s.historySize << ", scroll " << s.scrollOffset << ", recompute " << s.recomputeCurves
               << ", dirty " << s.dirty << "}";
}

// Reads the graph's fed state and clears its marks, as a draw would.
GraphState Take(LoggerDisplay& graph) {
    const GraphState state{
        graph.liveEnd.load(),      graph.previousLiveEnd.load(),          graph.historySize.load(),
        graph.scrollOffset.load(), graph.recomputeCurves.exchange(false), graph.IsDirty()};
    graph.SetClean();
    return state;
}

TEST_F(HistoryRuns, AGraphFedInRunsMatchesOneFedSampleBySample) {
    struct Run {
        int64_t samples;
        int64_t newSlots; // the history grows before the run
        bool moving;      // the position advances by one per sample (the transport runs)
    };
    const Run runs[] = {{1, 1, true},   {2, 0, true},    {3, 2, true},  {7, 1, true},  {1, 0, true},
                        {480, 1, true}, {1000, 3, true}, {1, 1, false}, {5, 0, false}, {479, 1, true},
                        {1, 1, true},   {1, 0, true},    {2, 2, true},  {96, 0, true}};
    for (int32_t mode : {Elapsed, TimeCode}) {
        for (int64_t period : {0, 1, 2, 3, 7, 480}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", period " << period);
            SetMode(mode);
            FillFlat(3, SlotValues{});
            LoggerDisplay* inRuns = AttachGraph();
            LoggerDisplay* perSample = AttachGraph();
            for (LoggerDisplay* g : {inRuns, perSample}) {
                g->sampleRate = 48000;
                g->visibleSpan = 1000;
                g->redrawPeriod = period;
                g->tracking = false; // the scroll offset keeps a fixed view fixed
            }
            int64_t position = 1234;
            for (const Run& run : runs) {
                history.Resize(history.Size() + run.newSlots);
                const int64_t step = run.moving ? 1 : 0;
                const int64_t last = position + (run.samples - 1) * step;
                inRuns->UpdateHistoryRun(last, last - step, &history, run.samples);
                for (int64_t i = 0; i < run.samples; ++i)
                    perSample->UpdateHistory(position + i * step, &history);
                position = last + step;
                ASSERT_EQ(Take(*inRuns), Take(*perSample)) << "run of " << run.samples << " at " << last;
            }
        }
    }
}

TEST_F(HistoryRuns, AnUpdateRemembersTheEndThatTheUpdateBeforeItLeft) {
    AttachGraph();
    graph->sampleRate = 48000;
    graph->visibleSpan = 1000;
    graph->tracking = false;
    SetMode(Elapsed);
    FillFlat(10, SlotValues{});
    Update(0);
    history.Resize(13);
    Update(0);
    EXPECT_EQ(graph->previousLiveEnd.load(), 10);
    EXPECT_EQ(graph->liveEnd.load(), 13);
    EXPECT_EQ(graph->scrollOffset.load(), 13);
    graph->UpdateHistoryRun(0, 0, &history, 5);
    EXPECT_EQ(graph->previousLiveEnd.load(), 13);

    // Time Code: the live end follows the position (480 samples per slot) plus a tenth of the span.
    SetMode(TimeCode);
    Update(4800);
    EXPECT_EQ(graph->liveEnd.load(), 110);
    EXPECT_EQ(graph->previousLiveEnd.load(), 13);
    graph->UpdateHistoryRun(9600, 9599, &history, 4801);
    EXPECT_EQ(graph->liveEnd.load(), 120);
    EXPECT_EQ(graph->previousLiveEnd.load(), 119);
    EXPECT_EQ(graph->scrollOffset.load(), 120);
}

} // namespace

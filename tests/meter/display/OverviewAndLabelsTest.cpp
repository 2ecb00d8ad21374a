#include "HistoryDisplayFixture.h"

#include "meter/display/HistoryTime.h"

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using HistoryOverview = HistoryDisplayTest;
using HistoryLabels = HistoryDisplayTest;

constexpr double OL = kOverviewRect.L;
constexpr double OR = kOverviewRect.R;
constexpr double OW = OR - OL;

TEST_F(HistoryOverview, PlacesTheFrameOnTheGraphsViewAndShiftsTheDataWhenTheViewLeavesIt) {
    AttachGraph();
    AttachOverview();
    struct Case {
        const char* what;
        bool timeCode;
        int64_t E, o, S, H;
        double left, right, padLeft, padRight;
    };
    const Case cases[] = {
        {"live, long history", false, 100000, 0, 6000, 100000, OR - OW * 6000 / 100000, OR, 0, 0},
        {"live, short history", false, 300, 0, 1000, 300, OL, OR, -0.7 * OW, 0},
        {"before the first slot", false, 100000, 100000 - 6000 + 1000, 6000, 100000, OL,
         OL + OW * 6000 / 100000, -1000.0 / 100000 * OW, 1000.0 / 100000 * OW},
        {"looking back", false, 100000, 50000, 6000, 100000, OL + OW * 44001 / 100000,
         OL + OW * 50001 / 100000, 0, 0},
        {"time code, live", true, 100600, 0, 6000, 100000, OR - OW * 6000 / 100000, OR, 600.0 / 100000 * OW,
         -600.0 / 100000 * OW - 601.0 / 100000 * OW},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tracker.modeTimeCode = c.timeCode;
        overview->PlaceWindow(c.E, c.o, c.S, c.H);
        EXPECT_NEAR(overview->windowLeft, c.left, 1e-6);
        EXPECT_NEAR(overview->windowRight, c.right, 1e-6);
        if (!c.timeCode) {
            EXPECT_NEAR(overview->dataPadLeft, c.padLeft, 1e-6);
            EXPECT_NEAR(overview->dataPadRight, c.padRight, 1e-6);
        }
    }
    // The frame of the first case spans about 28.5 pixels; hits reach a margin of W / 100 around it.
    overview->PlaceWindow(100000, 0, 6000, 100000);
    EXPECT_NEAR(overview->windowRight - overview->windowLeft, 28.5, 0.01);
    EXPECT_TRUE(overview->HitWindow(static_cast<int32_t>(overview->windowLeft) - 4));
    EXPECT_FALSE(overview->HitWindow(static_cast<int32_t>(overview->windowLeft) - 5));
    // No history: the frame covers the strip and nothing divides by zero.
    overview->PlaceWindow(0, 0, 1000, 0);
    EXPECT_EQ(overview->windowLeft, OL);
    EXPECT_EQ(overview->windowRight, OR);
}

TEST_F(HistoryOverview, DrawsTheWholeHistoryTheFrameAndTheTruePeakBand) {
    AttachGraph();
    AttachOverview();
    SetParameter(kParamWindowSize, 4); // 6000 slots
    SetParameter(kParamMomentaryLogger, 0);
    FillFlat(100000, SlotValues{-10.0f, -10.0f, -6.0f, 0, SlotValid});
    for (int64_t i = 50000; i < 50010; ++i)
        history.Write(i, SlotValues{-10.0f, -10.0f, 0.0f, 0, SlotValid});
    Update();
    DrawAll();
    const int32_t T = kOverviewRect.T;
    // The short-term curve at -10 on a 0 … -60 scale, 5 pixels below the top, in the above-split colour.
    const uint32_t curve = Pixel(kOverviewRect.L + 100, T + 5);
    EXPECT_GT(RedOf(curve), GreenOf(curve) + 30) << std::hex << curve;
    EXPECT_TRUE(IsColour(kOverviewRect.L + 100, T + 15, kBlack)); // not filled under the curve
    // The frame at the right end: white at alpha 150 over the strip.
    const auto frameLeft = static_cast<int32_t>(overview->windowLeft);
    EXPECT_GT(RedOf(Pixel(frameLeft, T + 20)), 100);
    EXPECT_TRUE(IsColour(frameLeft - 10, T + 20, kBlack));
    // The true-peak band: one row (a height of 30 gives 30 / 20) in the column of slot 50000.
    const int32_t x = kOverviewRect.L + static_cast<int32_t>(50005.0 / 99999 * 474);
    EXPECT_TRUE(IsColour(x, T, kRed));
    EXPECT_FALSE(IsColour(x, T + 1, kRed));
    EXPECT_FALSE(IsColour(x - 20, T, kRed));
}

// The strip keeps its points while neither the history nor what it shows changes (a drag on the graph),
// and reduces the history again after a rewrite, also one that the graph's draw took before it.
TEST_F(HistoryOverview, ReducesTheHistoryAgainOnlyWhenItOrWhatTheStripShowsChanged) {
    AttachGraph();
    AttachOverview();
    SetParameter(kParamWindowSize, 4); // 6000 slots
    SetParameter(kParamTruePeakThreshold, -3);
    FillFlat(60000, SlotValues{-10.0f, -12.0f, -6.0f, 0, SlotValid});
    Update();
    DrawAll();
    const size_t middle = graph->drawing.overview.curves.shortTerm.size() / 2;
    ASSERT_FLOAT_EQ(graph->drawing.overview.curves.shortTerm[middle], -12.0f);

    // Kept: a point changed by hand stays as it is while the graph is dragged.
    graph->drawing.overview.curves.shortTerm[middle] = 5.0f;
    IMouseState mouse{};
    mouse.L = true;
    graph->OnMouseDown(700, 200, &mouse);
    graph->OnMouseDrag(690, 200, -10, 0, &mouse);
    graph->OnMouseUp(690, 200, &mouse);
    DrawAll();
    EXPECT_FLOAT_EQ(graph->drawing.overview.curves.shortTerm[middle], 5.0f);

    struct Case {
        const char* what;
        std::function<void()> change;
        float shortTerm;
        float band;
    };
    const Case cases[] = {
        {"a rewrite the graph takes first",
         [&] {
             for (int64_t i = 29000; i < 31000; ++i)
                 history.Write(i, SlotValues{-10.0f, -30.0f, -1.0f, 0, SlotValid});
             Update();
         },
         -30.0f, 30.0f},
        // The curves are kept under their request; the band follows the threshold.
        {"the threshold", [&] { SetParameter(kParamTruePeakThreshold, 0); }, 5.0f, 0.0f},
        {"new slots",
         [&] {
             history.Write(history.Size(), SlotValues{-10.0f, -12.0f, -6.0f, 0, SlotValid});
             Update();
         },
         -30.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        graph->drawing.overview.curves.shortTerm[middle] = 5.0f;
        c.change();
        DrawAll();
        EXPECT_FLOAT_EQ(graph->drawing.overview.curves.shortTerm[middle], c.shortTerm);
        EXPECT_FLOAT_EQ(overview->truePeakBand[middle], c.band);
    }
}

// While the graph shows the whole history it reduces the same slots to the same points as the strip; the
// strip's curves are those of its own reduction in every case (the graph's curves interpolated, reduced,
// or older than a rewrite).
TEST_F(HistoryOverview, CurvesAreTheWholeHistoryReducedWhetherOrNotTheGraphReducedItBefore) {
    AttachGraph();
    AttachOverview();
    SetParameter(kParamTruePeakThreshold, 100); // the band holds nothing; its maxima are not compared
    auto expectOwnReduction = [&] {
        const SlotHistory::View view = history.Read();
        const auto points = static_cast<int32_t>(graph->drawing.overview.curves.shortTerm.size());
        std::vector<float> shortTerm(static_cast<size_t>(points));
        std::vector<float> momentary(static_cast<size_t>(points));
        std::vector<int32_t> pauses(static_cast<size_t>(points));
        graph->drawing.reduction.Resample(
            view, 0, view.Size(), points,
            {shortTerm.data(), momentary.data(), nullptr, pauses.data(), nullptr});
        EXPECT_EQ(graph->drawing.overview.curves.shortTerm, shortTerm);
        EXPECT_EQ(graph->drawing.overview.curves.momentary, momentary);
        EXPECT_EQ(graph->drawing.overview.curves.pauses, pauses);
    };
    auto programme = [](int64_t i) {
        const float level = -20.0f + 10.0f * static_cast<float>((i / 37) % 5);
        return SlotValues{level - 2.0f, level, -6.0f, i % 500 < 20 ? 1 : 0, SlotValid};
    };
    struct Case {
        const char* what;
        int32_t windowSize;
        int64_t length;
    };
    for (const Case c : {Case{"few slots per pixel: the graph interpolates", 2, 1500},
                         Case{"many slots per pixel: the graph reduces", 44, 100000}}) {
        SCOPED_TRACE(c.what);
        SetParameter(kParamWindowSize, c.windowSize);
        history.Resize(0);
        for (int64_t i = 0; i < c.length; ++i)
            history.Write(i, programme(i));
        Update();
        graph->recomputeCurves = true; // as the plug-in's reaction to the new Window Size does
        DrawAll();
        expectOwnReduction();
        // A rewrite that only the strip's draw takes.
        for (int64_t i = c.length / 2; i < c.length / 2 + c.length / 10; ++i)
            history.Write(i, SlotValues{-50.0f, -50.0f, -6.0f, 1, SlotValid});
        overview->Draw(editor);
        expectOwnReduction();
    }
}

// Live frames rewrite the newest slots and keep the length. With the graph scrolled away from the whole
// history the strip reduces it itself, again only at the points whose runs reach the rewritten slots. After
// every frame its curves and band equal a fresh reduction's, through the graph's live frames and two updates
// between two of its draws.
TEST_F(HistoryOverview, CurvesKeptThroughLiveFramesEqualAFreshReduction) {
    AttachGraph();
    AttachOverview();
    SetParameter(kParamWindowSize, 4); // 6000 slots: the graph shows a part only
    SetParameter(kParamTruePeakLogger, 1);
    SetParameter(kParamTruePeakThreshold, -3);
    constexpr int64_t kLength = 100000;
    FillProgramme(history, kLength);
    Update();
    DrawAll();
    std::vector<LiveFrame> frames = LiveFrames(kLength);
    frames.push_back({"two updates before the strip draws", [&] {
                          RewriteProgramme(history, 5000, 5100, kLength, -1.0f);
                          Update();
                          graph->Draw(editor);
                          RewriteProgramme(history, kLength - 100, kLength, kLength, -1.0f);
                      }});
    for (const LiveFrame& frame : frames) {
        SCOPED_TRACE(frame.what);
        frame.change();
        Update();
        DrawAll();

        const size_t n = graph->drawing.overview.curves.shortTerm.size();
        ASSERT_GT(n, 0u);
        const FreshStrip fresh = FreshReductionOfOverview(history, n, kOverviewRect.B - kOverviewRect.T);
        EXPECT_EQ(graph->drawing.overview.curves.shortTerm, fresh.curves.shortTerm);
        EXPECT_EQ(graph->drawing.overview.curves.momentary, fresh.curves.momentary);
        EXPECT_EQ(graph->drawing.overview.curves.pauses, fresh.curves.pauses);
        EXPECT_EQ(overview->truePeakBand, fresh.band);
    }
    // The band marks true peaks at all, so that its comparison means something.
    EXPECT_GT(std::count(overview->truePeakBand.begin(), overview->truePeakBand.end(), 0.0f), 0);
    EXPECT_LT(std::count(overview->truePeakBand.begin(), overview->truePeakBand.end(), 0.0f),
              static_cast<std::ptrdiff_t>(overview->truePeakBand.size()));
}

// Random sequences of what happens between two draws of the strip: live frames, rewrites far back, growth,
// prepends, shrinks, exchanged and replaced histories, parameter and mode changes, resizes (to no width as
// well), scrolling, and graph draws that update the shared reduction once, twice or not at all, and that
// reduce the whole history for the strip to copy. After every draw of the strip its curves and band equal a
// fresh reduction of the whole history.
TEST_F(HistoryOverview, CurvesAfterRandomSequencesEqualAFreshReduction) {
    AttachGraph();
    AttachOverview();
    SlotHistory other;
    SlotHistory* current = &history;
    auto draw = [&](const IRECT& rect) {
        graph->UpdateHistory(0, current);
        overview->UpdateHistory(0, current);
        overview->SetDrawRECT(rect);
        overview->Draw(editor);
    };
    auto expectFreshReduction = [&](const IRECT& rect) {
        const auto points = static_cast<int32_t>(rect.R - rect.L);
        if (current->Size() <= 0 || points <= 0)
            return;
        const FreshStrip fresh =
            FreshReductionOfOverview(*current, static_cast<size_t>(points), rect.B - rect.T);
        ASSERT_EQ(graph->drawing.overview.curves.shortTerm, fresh.curves.shortTerm);
        ASSERT_EQ(graph->drawing.overview.curves.momentary, fresh.curves.momentary);
        ASSERT_EQ(graph->drawing.overview.curves.pauses, fresh.curves.pauses);
        ASSERT_EQ(graph->drawing.overview.curves.slotStates, fresh.curves.slotStates);
        ASSERT_EQ(overview->truePeakBand, fresh.band);
    };

    for (const uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 random(seed);
        auto below = [&](int64_t n) {
            return static_cast<int64_t>(random() % static_cast<uint32_t>(std::max<int64_t>(n, 1)));
        };
        auto slot = [&] {
            SlotValues values;
            values.shortTerm = -40.0f + static_cast<float>(below(300)) / 10.0f;
            values.momentary = -40.0f + static_cast<float>(below(350)) / 10.0f;
            values.truePeak = -12.0f + static_cast<float>(below(130)) / 10.0f;
            values.pauseFlag = below(8) == 0 ? 1 : 0;
            values.slotState = static_cast<int32_t>(below(3));
            return values;
        };
        auto rewrite = [&](SlotHistory& target, int64_t first, int64_t end) {
            for (int64_t i = std::max<int64_t>(first, 0); i < end; ++i)
                target.Write(i, slot());
        };
        current = &history;
        history.Resize(0);
        rewrite(history, 0, 20000 + below(20000));
        SetParameter(kParamWindowSize, seed % 2 ? 4 : 44);
        SetMode(1);
        IRECT rect = kOverviewRect;
        graph->scrollOffset = 0;
        draw(rect);
        expectFreshReduction(rect);

        for (int step = 0; step < 150; ++step) {
            SCOPED_TRACE(testing::Message() << "step " << step);
            SlotHistory& target = *current;
            SlotHistory& spare = current == &history ? other : history;
            const int64_t size = target.Size();
            const int64_t what = below(100);
            if (what < 40) { // a live frame: the newest slots written again
                rewrite(target, size - 1 - below(300), size);
            } else if (what < 46) {
                const int64_t first = below(size);
                rewrite(target, first, std::min(size, first + 1 + below(200)));
            } else if (what < 52) {
                rewrite(target, size, size + 1 + below(500));
            } else if (what < 55) {
                target.Prepend(1 + below(100));
            } else if (what < 58) {
                target.Resize(std::max<int64_t>(size - 1 - below(500), 1));
            } else if (what < 60) { // a load exchanges the slots, often for as many
                spare.Resize(0);
                rewrite(spare, 0, below(2) ? size : 1 + below(30000));
                target.Exchange(spare);
            } else if (what < 62) { // other histories, as many slots
                spare.Resize(0);
                rewrite(spare, 0, size);
                current = &spare;
            } else if (what < 66) {
                SetParameter(kParamShortTermLogger, below(2));
            } else if (what < 69) {
                SetParameter(kParamMomentaryLogger, below(2));
            } else if (what < 72) {
                SetParameter(kParamTruePeakLogger, below(2));
            } else if (what < 75) {
                SetParameter(kParamTruePeakThreshold, -static_cast<double>(below(12)));
            } else if (what < 78) {
                SetMode(below(3) == 0 ? 2 : 1);
            } else if (what < 82) { // the graph shows a part, or the whole history (reducing it as the strip)
                SetParameter(kParamWindowSize, below(2) ? 4 : 44);
            } else if (what < 85) {
                graph->scrollOffset = below(3) == 0 ? below(size) : 0;
            } else if (what < 90) {
                const int64_t choice = below(4);
                const auto width = static_cast<int32_t>(choice == 0   ? below(3)
                                                        : choice == 1 ? 100 + below(375)
                                                                      : kOverviewRect.R - kOverviewRect.L);
                rect = IRECT{kOverviewRect.L, kOverviewRect.T, kOverviewRect.L + width, kOverviewRect.B};
            }
            // The graph draws before the strip, not at all, or twice with a live frame between.
            const int64_t graphDraws = below(4) == 0 ? 0 : below(4) == 0 ? 2 : 1;
            for (int64_t i = 0; i < graphDraws; ++i) {
                if (i > 0)
                    rewrite(*current, current->Size() - 1 - below(200), current->Size());
                graph->UpdateHistory(0, current);
                // As the graph's redraw counter does now and then: the graph reduces its view again.
                graph->recomputeCurves = below(3) != 0;
                graph->Draw(editor);
            }
            draw(rect);
            expectFreshReduction(rect);
            if (HasFatalFailure())
                break;
        }
        if (HasFatalFailure())
            break;
    }
    // The displays show the fixture's history again: `other` goes first.
    current = &history;
    draw(kOverviewRect);
}

TEST_F(HistoryOverview, ChevronsPointToDataOutsideTheStrip) {
    AttachGraph();
    AttachOverview();
    SetParameter(kParamWindowSize, 1);
    FillFlat(1000, SlotValues{-100.0f, -100.0f, -100.0f, 0, SlotValid});
    Update();
    const int32_t ym = kOverviewRect.T + 15;
    struct Case {
        int64_t scroll;
        bool left;
        bool right;
    };
    // Far after the live end the data lies left of the strip; far before the first slot, right of it.
    for (const Case c : {Case{-5000, true, false}, Case{6000, false, true}, Case{0, false, false}}) {
        SCOPED_TRACE(c.scroll);
        graph->scrollOffset = c.scroll;
        DrawAll();
        EXPECT_EQ(!IsColour(kOverviewRect.L + 12, ym, kBlack), c.left);
        EXPECT_EQ(!IsColour(kOverviewRect.R - 12, ym, kBlack), c.right);
    }
}

TEST_F(HistoryOverview, AHistoryOfOneSlotDrawsNoMarker) {
    AttachGraph();
    AttachOverview();
    FillFlat(1, SlotValues{-10.0f, -10.0f, -6.0f, 0, SlotValid});
    Update();
    DrawAll();
    EXPECT_FALSE(Ink(kOverviewRect).IsEmpty());
}

// The overview takes the history's rewritten range for the reduction it shares with the graph: a strip
// without width still applies it, so the graph does not keep the slots' old values.
TEST_F(HistoryOverview, AStripWithoutWidthStillPassesRewritesToTheGraph) {
    AttachGraph();
    AttachOverview(IRECT{kOverviewRect.L, kOverviewRect.T, kOverviewRect.L, kOverviewRect.B});
    FillFlat(4000, SlotValues{-30.0f, -30.0f, -20.0f, 0, SlotValid});
    Update();
    DrawAll();
    overview->Draw(editor);
    history.Write(1000, SlotValues{-5.0f, -5.0f, -1.0f, 0, SlotValid});
    overview->Draw(editor); // takes the rewrite
    const SlotHistory::View view = history.Read();
    graph->drawing.reduction.Update(view, graph->drawing.reduction.TakeChanges(history));
    float peak = 0.0f;
    graph->drawing.reduction.Resample(view, 0, view.Size(), 1, {nullptr, nullptr, &peak, nullptr, nullptr});
    EXPECT_EQ(peak, -1.0f);
}

struct LabelCase {
    const char* what;
    int32_t mode;
    int32_t windowSize;
    int64_t scroll;
    int64_t liveEnd;
    int64_t hostPosition;
    int32_t startOfDay;
    std::vector<std::pair<std::string, int32_t>> labels; // text and x relative to the strip's right end
};

TEST_F(HistoryLabels, LabelTextsAndPositionsInEveryMode) {
    AttachGraph();
    AttachLabels();
    labels->sampleRate = 48000.0;
    const LabelCase cases[] = {
        {"elapsed, live",
         1,
         1,
         0,
         0,
         0,
         0,
         {{"0s", 0}, {"2s", -95}, {"4s", -190}, {"6s", -285}, {"8s", -380}, {"10s", -475}, {"12s", -570}}},
        {"elapsed, looking back",
         1,
         1,
         150,
         0,
         0,
         0,
         {{"0s", 71}, {"2s", -24}, {"4s", -119}, {"6s", -214}, {"8s", -309}, {"10s", -404}, {"12s", -499}}},
        {"elapsed, live end inside",
         1,
         1,
         -250,
         0,
         0,
         0,
         {{"-2s", -23}, {"0s", -118}, {"2s", -213}, {"4s", -308}, {"6s", -403}, {"8s", -498}}},
        {"elapsed, minutes",
         1,
         5,
         0,
         0,
         0,
         0,
         {{"0s", 0}, {"30s", -118}, {"1m", -237}, {"1m 30s", -356}, {"2m", -475}, {"2m 30s", -593}}},
        {"time code",
         2,
         2,
         0,
         0,
         5100 * 480,
         0,
         {{"00:00:50", -23}, {"00:00:45", -141}, {"00:00:40", -260}, {"00:00:35", -379}, {"00:00:30", -498}}},
        {"system time",
         3,
         4,
         0,
         6000,
         0,
         36000,
         {{"10:01:00", 0},
          {"10:00:45", -118},
          {"10:00:30", -237},
          {"10:00:15", -356},
          {"10:00:00", -475},
          {"09:59:45", -593}}},
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetParameter(kParamHistoryMode, c.mode);
        SetParameter(kParamWindowSize, c.windowSize);
        graph->scrollOffset = c.scroll;
        graph->liveEnd = c.liveEnd;
        tracker.runningHostPosition = c.hostPosition;
        tracker.startSecondsOfDay = c.startOfDay;
        LoggerText::Label drawn[64];
        const int32_t n = labels->ComputeLabels(drawn, 64);
        std::vector<std::pair<std::string, int32_t>> got;
        for (int32_t i = 0; i < n; ++i)
            got.emplace_back(drawn[i].text, drawn[i].x - kLabelsRect.R);
        EXPECT_EQ(got, c.labels);
    }
    // "History Mode" 0 keeps the kind of labels last drawn (system time here).
    SetParameter(kParamHistoryMode, 0);
    LoggerText::Label drawn[64];
    ASSERT_GT(labels->ComputeLabels(drawn, 64), 0);
    EXPECT_STREQ(drawn[0].text, "10:01:00");
}

TEST_F(HistoryLabels, LabelsAreDrawnInWhiteUnderTheGraphAndFollowItsScrolling) {
    AttachGraph();
    AttachLabels();
    SetParameter(kParamWindowSize, 1);
    DrawAll();
    const IRECT strip{kLabelsRect.L, kLabelsRect.T, kLabelsRect.R, kLabelsRect.B};
    const IRECT ink = Ink(strip);
    ASSERT_FALSE(ink.IsEmpty());
    // "0s" is drawn from the right end and clipped away; "2s" starts 95 pixels left of it.
    EXPECT_TRUE(Ink(IRECT{kLabelsRect.R - 75, kLabelsRect.T, kLabelsRect.R, kLabelsRect.B}).IsEmpty());
    EXPECT_FALSE(Ink(IRECT{kLabelsRect.R - 95, kLabelsRect.T, kLabelsRect.R - 80, kLabelsRect.B}).IsEmpty());

    graph->scrollOffset = -100; // the live end 47 pixels inside: "0s" at R - 47
    DrawAll();
    EXPECT_FALSE(Ink(IRECT{kLabelsRect.R - 48, kLabelsRect.T, kLabelsRect.R - 30, kLabelsRect.B}).IsEmpty());
}

TEST(HistoryTime, SpansStepsAndTimeTexts) {
    const std::pair<int32_t, int64_t> spans[] = {
        {0, 500},     {1, 1000},     {3, 3000},     {4, 6000},     {12, 54000}, {13, 60000}, {22, 330000},
        {23, 360000}, {41, 6840000}, {42, 7200000}, {44, 8640000}, {45, 0},     {-1, 0}};
    for (const auto& [w, slots] : spans)
        EXPECT_EQ(VisibleSpanForWindowSize(w), slots) << w;

    const std::pair<int32_t, int32_t> steps[] = {
        {0, 2},     {1, 2},     {2, 5},     {3, 5},     {4, 15},    {5, 30},     {6, 60},
        {9, 60},    {10, 120},  {13, 120},  {14, 300},  {17, 300},  {18, 600},   {23, 600},
        {24, 1800}, {25, 3600}, {28, 3600}, {29, 7200}, {33, 7200}, {34, 14400}, {44, 14400}};
    for (const auto& [w, seconds] : steps)
        EXPECT_EQ(LoggerText::LabelStepSeconds(w), seconds) << w;

    GrowableString text;
    const std::pair<int64_t, const char*> elapsed[] = {
        {59, "59s"},      {60, "1m"},    {90, "1m 30s"}, {3600, "1h"},   {3660, "1h 1m"},
        {-90, "-1m 30s"}, {-30, "-30s"}, {0, "0s"},      {86400, "24h"}, {-7260, "-2h 1m"}};
    for (const auto& [seconds, expected] : elapsed) {
        FormatElapsedTime(seconds, text);
        EXPECT_STREQ(text.Get(), expected) << seconds;
    }
    const std::pair<int64_t, const char*> clock[] = {
        {3723, "01:02:03"}, {-5, "-00:00:05"}, {90000, "25:00:00"}, {0, "00:00:00"}};
    for (const auto& [seconds, expected] : clock) {
        FormatClockTime(seconds, text);
        EXPECT_STREQ(text.Get(), expected) << seconds;
    }
}

// The graph shows the whole history at the strip's width; the strip reduces a rewrite first (the graph not
// asked to recompute), then the graph recomputes at the same version and takes the strip's curves: they
// equal a fresh reduction.
TEST_F(HistoryOverview, TheGraphTakesTheStripsCurvesAsAFreshReductionGivesThem) {
    AttachGraph();
    AttachOverview();
    SetParameter(kParamWindowSize, 44);
    SetParameter(kParamTruePeakLogger, 1);
    SetParameter(kParamTruePeakThreshold, -3);
    history.Resize(0);
    for (int64_t i = 0; i < 100000; ++i)
        history.Write(i, SlotValues{-20.0f + (i / 500) % 7, -18.0f, i % 4000 == 0 ? -1.0f : -6.0f,
                                    i % 5000 < 40 ? 1 : 0, SlotValid});
    Update();
    graph->recomputeCurves = true;
    DrawAll();
    ASSERT_EQ(graph->viewStart, 0);
    ASSERT_EQ(graph->viewCount, history.Size());
    for (int64_t i = 30000; i < 31000; ++i)
        history.Write(i, SlotValues{-50.0f, -50.0f, 0.0f, 1, SlotValid});
    overview->Draw(editor);
    const uint64_t before = graph->drawing.graph.changes;
    graph->recomputeCurves = true;
    DrawAll();
    EXPECT_NE(graph->drawing.graph.changes, before);
    const FreshCurves fresh = FreshReductionOfGraph();
    EXPECT_EQ(graph->drawing.graph.curves.shortTerm, fresh.shortTerm);
    EXPECT_EQ(graph->drawing.graph.curves.truePeak, fresh.truePeak);
    EXPECT_EQ(graph->drawing.graph.curves.pauses, fresh.pauses);
    EXPECT_EQ(graph->drawing.graph.curves.shortTerm, graph->drawing.overview.curves.shortTerm);
}

} // namespace

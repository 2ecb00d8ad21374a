#include "HistoryDisplayFixture.h"

#include "meter/display/ccairo_background.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using HistoryGraph = HistoryDisplayTest;

constexpr double L = kGraphRect.L;
constexpr double T = kGraphRect.T;
constexpr double R = kGraphRect.R;
constexpr double B = kGraphRect.B;

SlotValues Flat(float shortTerm, float momentary, float truePeak, int32_t pause = 0,
                int32_t state = SlotValid) {
    return SlotValues{momentary, shortTerm, truePeak, pause, state};
}

// An empty slot without the pause flag: draws nothing of its own.
const SlotValues kSilent = Flat(-100.0f, -100.0f, -100.0f);

bool IsAmber(uint32_t p) {
    return RedOf(p) > 200 && GreenOf(p) > 140 && BlueOf(p) < 100;
}
bool IsMarkerRed(uint32_t p) {
    return RedOf(p) > 160 && GreenOf(p) < 60 && BlueOf(p) < 60;
}

TEST_F(HistoryGraph, RedrawsOncePerPixelColumnAndAtOrBeyondAShrunkPeriod) {
    AttachGraph();
    SetParameter(kParamWindowSize, 1);
    graph->sampleRate = 48000;
    FillFlat(10, kSilent);
    Update();
    DrawAll();
    EXPECT_EQ(graph->visibleSpan.load(), 1000);
    EXPECT_EQ(graph->redrawPeriod.load(), 1010); // 48000 / (475 / 1000) / 100 samples per column

    auto firesIn = [&](int32_t updates) {
        int32_t fires = 0;
        for (int32_t i = 0; i < updates; ++i) {
            graph->SetClean();
            Update();
            fires += graph->IsDirty() ? 1 : 0;
        }
        return fires;
    };
    graph->redrawPeriod = 5;
    firesIn(5); // settles the count
    EXPECT_EQ(firesIn(20), 4);
    graph->redrawPeriod = 1000;
    firesIn(500);
    graph->redrawPeriod = 3; // shrinks below the count reached
    EXPECT_GE(firesIn(3), 1);
    graph->redrawPeriod = 0;
    EXPECT_EQ(firesIn(20), 10);
}

TEST_F(HistoryGraph, ViewAndDataExtentFollowTheLiveEndAndTheScrollOffset) {
    AttachGraph();
    SetParameter(kParamWindowSize, 1); // 1000 slots
    const double p = (R - L) / 999.0;
    struct Case {
        int64_t length;
        int64_t scroll;
        int64_t viewStart;
        int64_t viewCount;
        double startX;
        double endX;
    };
    const Case cases[] = {
        {300, 0, 0, 300, L + 700 * p, R},                // shorter than the window: data at the right
        {5000, 0, 4000, 1000, L, R},                     // live
        {5000, 1000, 3000, 1000, L, R},                  // looking back
        {5000, -200, 4200, 800, L + 1 * p, R - 199 * p}, // the live end inside the view
        {5000, 7000, 0, 0, L, R},                        // entirely before the data
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length * 100000 + c.scroll);
        FillFlat(c.length, kSilent);
        Update();
        graph->scrollOffset = c.scroll;
        DrawAll();
        EXPECT_EQ(graph->viewStart, c.viewStart);
        EXPECT_EQ(graph->viewCount, c.viewCount);
        if (c.viewCount > 0) {
            EXPECT_NEAR(graph->curveStartX, c.startX, 1e-9);
            EXPECT_NEAR(graph->curveEndX, c.endX, 1e-9);
        }
    }
}

TEST_F(HistoryGraph, TimeCodeRunsTheLiveEndATenthAheadAndColoursTheMarkerWithoutUsingUpTheFirstRun) {
    AttachGraph();
    SetMode(2);
    SetParameter(kParamWindowSize, 1);
    graph->sampleRate = 48000;
    FillFlat(6000, kSilent);
    Update(0);
    DrawAll(); // the span is read at the draw
    Update(5000 * 480);
    EXPECT_EQ(graph->liveEnd.load(), 5100);

    const int32_t x = static_cast<int32_t>(R) - 475 / 10;
    auto markerPixel = [&] {
        graph->recomputeCurves = true;
        DrawAll();
        return Pixel(x - 1, static_cast<int32_t>(T) + 200);
    };
    EXPECT_TRUE(IsAmber(markerPixel())) << std::hex << markerPixel();
    EXPECT_TRUE(tracker.firstRun.load()); // asked, not used up
    graph->notReady = true;
    EXPECT_TRUE(IsMarkerRed(markerPixel()));
    graph->notReady = false;
    tracker.firstRun = false; // stopped transport
    EXPECT_TRUE(IsMarkerRed(markerPixel()));
    tracker.playing = true;
    EXPECT_TRUE(IsAmber(markerPixel()));

    // Elapsed: the marker stands at the tracker's position, counted back from the history's end.
    SetMode(1);
    FillFlat(3000, kSilent);
    tracker.position = 2800 * 480;
    Update();
    const int32_t elapsedX =
        static_cast<int32_t>(R) + static_cast<int32_t>(std::trunc((2800 - 3000) * 0.475));
    graph->recomputeCurves = true;
    DrawAll();
    EXPECT_TRUE(IsAmber(Pixel(elapsedX - 1, static_cast<int32_t>(T) + 200)));
}

TEST_F(HistoryGraph, WithTrackingOffTheViewStaysOnItsSlotsUntilItJumpsToLive) {
    AttachGraph();
    SetParameter(kParamWindowSize, 1);
    SetParameter(kParamTrackingLogger, 0);
    FillFlat(2000, kSilent);
    Update();
    DrawAll();
    const int64_t start = graph->viewStart;
    for (int64_t i = 2000; i < 2250; ++i) {
        history.Write(i, kSilent);
        Update();
    }
    EXPECT_EQ(graph->scrollOffset.load(), 250);
    DrawAll();
    EXPECT_EQ(graph->viewStart, start);

    graph->jumpToLive = true;
    DrawAll();
    EXPECT_EQ(graph->scrollOffset.load(), 0);
    EXPECT_EQ(graph->viewStart, 2250 - 1000);
    EXPECT_FALSE(graph->jumpToLive.load());
}

// Short-term at -10 LUFS on a scale from 0 down to -60 with the split at -23; a paused stretch, and one slot
// whose true peak reaches the threshold.
TEST_F(HistoryGraph, DrawsTheCurveSplitAtTheSplitLevelThePauseOverlayAndTheTruePeakBand) {
    AttachGraph();
    SetParameter(kParamWindowSize, 1);
    SetParameter(kParamMomentaryLogger, 0);
    SetParameter(kParamTruePeakLogger, 1);
    SetParameter(kParamTruePeakThreshold, -1);
    FillFlat(2000, Flat(-10.0f, -12.0f, -6.0f));
    for (int64_t i = 1000; i < 1400; ++i)
        history.Write(i, Flat(-10.0f, -12.0f, -6.0f, 1));
    history.Write(1700, Flat(-10.0f, -12.0f, -1.0f)); // equal to the threshold counts as reached
    Update();
    DrawAll();

    const auto column = static_cast<int32_t>(L) + 300;
    const uint32_t above = Pixel(column, static_cast<int32_t>(T) + 100); // between the curve and the split
    const uint32_t below = Pixel(column, static_cast<int32_t>(T) + 250);
    const uint32_t over = Pixel(column, static_cast<int32_t>(T) + 28); // above the curve, off the grid
    EXPECT_GT(RedOf(above), GreenOf(above) + 20) << std::hex << above;
    EXPECT_GT(BlueOf(below), RedOf(below) + 20) << std::hex << below;
    EXPECT_TRUE(IsColour(column, static_cast<int32_t>(T) + 28, kBackgroundColour)) << std::hex << over;
    // The curve itself: an opaque brick-red stroke about 61.7 pixels below the top.
    EXPECT_TRUE(IsColour(column, static_cast<int32_t>(T) + 61, kBrickRed));

    // The paused first 400 slots of the view are lighter above the curve.
    const uint32_t paused = Pixel(static_cast<int32_t>(L) + 100, static_cast<int32_t>(T) + 28);
    EXPECT_GT(RedOf(paused), RedOf(over) + 10) << std::hex << paused;

    // The true peak marks its column and the two to its right, in a band of (B - T) / 60 rows at the top.
    std::vector<size_t> marked;
    for (size_t d = 0; d < graph->truePeakMarks.size(); ++d) {
        if (graph->truePeakMarks[d] > 0)
            marked.push_back(d);
    }
    EXPECT_EQ(marked, (std::vector<size_t>{332, 333, 334}));
    for (const int32_t x : {333, 334}) {
        EXPECT_TRUE(IsColour(static_cast<int32_t>(L) + x, static_cast<int32_t>(T) + 2, kRed)) << x;
        EXPECT_FALSE(IsColour(static_cast<int32_t>(L) + x, static_cast<int32_t>(T) + 7, kRed)) << x;
    }
    EXPECT_FALSE(IsColour(static_cast<int32_t>(L) + 340, static_cast<int32_t>(T) + 2, kRed));
}

// Live frames rewrite the newest slots and keep the length: the graph reduces again only the points whose
// runs reach the rewritten slots, into its curves as they were. After every frame they equal a fresh
// reduction's, true-peak marks included: also after a frame that changes nothing, a rewrite far back, new
// slots, and curves left out while slots changed and then shown again.
TEST_F(HistoryGraph, CurvesKeptThroughLiveFramesEqualAFreshReduction) {
    AttachGraph();
    SetParameter(kParamWindowSize,
                 44); // the whole history, many slots to each pixel: reduced, not interpolated
    SetParameter(kParamTruePeakLogger, 1);
    SetParameter(kParamTruePeakThreshold, -3);
    constexpr int64_t kLength = 100000;
    FillProgramme(history, kLength);
    Update();
    DrawAll();
    for (const LiveFrame& frame : LiveFrames(kLength)) {
        SCOPED_TRACE(frame.what);
        frame.change();
        Update();
        graph->recomputeCurves = true; // as the redraw period does
        DrawAll();

        ASSERT_GT(graph->drawing.graph.curves.shortTerm.size(), 0u);
        FreshCurves fresh = FreshReductionOfGraph();
        const bool showShortTerm = graph->showShortTerm;
        const bool showMomentary = graph->showMomentary || !showShortTerm;
        if (showShortTerm) {
            EXPECT_EQ(graph->drawing.graph.curves.shortTerm, fresh.shortTerm);
        }
        if (showMomentary) {
            EXPECT_EQ(graph->drawing.graph.curves.momentary, fresh.momentary);
        }
        EXPECT_EQ(graph->drawing.graph.curves.pauses, fresh.pauses);
        if (graph->showTruePeak) {
            EXPECT_EQ(graph->drawing.graph.curves.truePeak, fresh.truePeak);
            graph->MarkOverThreshold(fresh.truePeak, graph->truePeakThreshold, static_cast<float>(B - T),
                                     history.Size(), graph->visibleSpan);
            EXPECT_EQ(graph->truePeakMarks, fresh.truePeak);
        }
    }
}

TEST_F(HistoryGraph, TimeCodeShadesColumnsThatAreStillWarmingUp) {
    AttachGraph();
    SetMode(2);
    SetParameter(kParamWindowSize, 1);
    graph->sampleRate = 48000;
    FillFlat(2000, kSilent);
    for (int64_t i = 1000; i < 1300; ++i)
        history.Write(i, Flat(-100.0f, -100.0f, -100.0f, 0, SlotWarmingUp));
    DrawAll();
    Update(1900 * 480); // live end 1900 + 100: the view shows slots 1000 to 2000
    DrawAll();
    const uint32_t warming = Pixel(static_cast<int32_t>(L) + 60, static_cast<int32_t>(T) + 28);
    EXPECT_GT(RedOf(warming), GreenOf(warming) + 10) << std::hex << warming;
    EXPECT_TRUE(IsColour(static_cast<int32_t>(L) + 250, static_cast<int32_t>(T) + 28, kBackgroundColour));
}

TEST_F(HistoryGraph, GridLinesFollowTheScaleAsTheMeterLinesDo) {
    AttachGraph();
    FillFlat(2000, kSilent);
    Update();
    struct Case {
        int32_t zoom;
        std::vector<int32_t> levels;
    };
    const Case cases[] = {
        {60, {0, -3, -6, -9, -18, -23, -27, -36, -45, -54}},
        {15, {0, -1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12, -13, -14, -15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        SetParameter(kParamZoom, c.zoom);
        DrawAll();
        const auto rows = InkRows(IRECT{kGraphRect.L + 60, kGraphRect.T, kGraphRect.L + 200, kGraphRect.B});
        ASSERT_EQ(rows.size(), c.levels.size());
        const double q = (B - T - 1) / c.zoom;
        for (size_t i = 0; i < rows.size(); ++i) {
            const double y = T - c.levels[i] * q + 0.5;
            EXPECT_LE(rows[i].first, y + 1) << c.levels[i];
            EXPECT_GE(rows[i].second, y - 1) << c.levels[i];
        }
        // The grid leaves the scale's 45 pixels at the left free.
        EXPECT_TRUE(InkRows(IRECT{kGraphRect.L, kGraphRect.T, kGraphRect.L + 45, kGraphRect.B}).empty());
    }
}

TEST_F(HistoryGraph, HoverBoxGrowsWithTheShownCurvesAndReadsTheCurvesAtTheMouse) {
    AttachGraph();
    SetParameter(kParamWindowSize, 1);
    FillFlat(2000, Flat(-20.0f, -18.0f, -5.0f));
    Update();
    IMouseState mouse{};
    graph->OnMouseOver(800, 300, &mouse);
    struct Case {
        bool momentary;
        bool truePeak;
        int32_t boxBottom;
    };
    for (const Case c : {Case{false, false, 50}, Case{true, true, 90}}) {
        SetParameter(kParamMomentaryLogger, c.momentary);
        SetParameter(kParamTruePeakLogger, c.truePeak);
        graph->recomputeCurves = true;
        DrawAll();
        const auto x = static_cast<int32_t>(R) - 60;
        const auto t = static_cast<int32_t>(T);
        EXPECT_LT(RedOf(Pixel(x, t + c.boxBottom - 3)), 14) << c.boxBottom;
        EXPECT_GE(RedOf(Pixel(x, t + c.boxBottom + 3)), 14) << c.boxBottom;
        // Text in the box: the rows of "POS:" and of each shown value.
        const auto rows = InkRows(IRECT{kGraphRect.R - 120, t + 5, kGraphRect.R - 10, t + c.boxBottom});
        EXPECT_FALSE(rows.empty());
    }
    double m = 0;
    double s = 0;
    double tp = 0;
    graph->ValuesAtMouse(m, s, tp);
    EXPECT_DOUBLE_EQ(m, -18.0);
    EXPECT_DOUBLE_EQ(s, -20.0);
    EXPECT_DOUBLE_EQ(tp, -5.0);

    // Off the data (a history shorter than the window leaves the left part empty) every value is -100.
    FillFlat(300, Flat(-20.0f, -18.0f, -5.0f));
    Update();
    DrawAll();
    graph->OnMouseOver(600, 300, &mouse);
    graph->ValuesAtMouse(m, s, tp);
    EXPECT_EQ(m, -100.0);
    EXPECT_EQ(tp, -100.0);
}

TEST_F(HistoryGraph, AStillGraphUnderTheMouseIsCopiedBackUntilAnythingItShowsChanges) {
    AttachGraph();
    SetParameter(kParamWindowSize, 1);
    SetParameter(kParamTruePeakLogger, 1);
    SetParameter(kParamTruePeakThreshold, -3);
    FillFlat(2000, Flat(-20.0f, -18.0f, -5.0f));
    for (int64_t i = 0; i < 2000; ++i)
        history.Write(i, Flat(-20.0f + 8.0f * std::sin(i / 40.0), -18.0f, i % 300 == 0 ? -1.0f : -5.0f,
                              i > 1200 && i < 1300 ? 1 : 0));
    tracker.position = 1900 * 441;
    Update();
    DrawAll();
    auto* background = dynamic_cast<corvane_cairo_base::ccairo_background*>(editor->GetControl(0));
    ASSERT_NE(background, nullptr);

    IMouseState mouse{};
    int32_t mouseX = 600;
    auto graphPixels = [&] {
        std::vector<uint32_t> pixels;
        for (int32_t y = kGraphRect.T; y < kGraphRect.B; ++y) {
            for (int32_t x = kGraphRect.L; x < kGraphRect.R; ++x)
                pixels.push_back(Pixel(x, y));
        }
        return pixels;
    };
    // Hover frames: the mouse moves, nothing else does; from the second one on the graph's pixels are kept.
    auto hoverFrames = [&] {
        for (int32_t i = 0; i < 3; ++i) {
            mouseX = mouseX == 600 ? 620 : 600;
            graph->OnMouseOver(mouseX, 300, &mouse);
            DrawAll();
        }
    };

    // Kept pixels are copied back: a change of the drawn curves that only a new composition would show stays
    // unseen while the mouse alone moves.
    hoverFrames();
    const std::vector<uint32_t> kept = graphPixels();
    const std::vector<int32_t> pauses = graph->drawing.graph.curves.pauses;
    std::fill(graph->drawing.graph.curves.pauses.begin(), graph->drawing.graph.curves.pauses.end(), 1);
    DrawAll();
    EXPECT_EQ(graphPixels(), kept);
    graph->drawing.graph.curves.pauses = pauses;

    // Every input of the graph's pixels: the draw after its change composes them anew (it would show the
    // kept pixels unchanged otherwise), the same as the draws after it.
    const std::vector<std::pair<std::string, std::function<void()>>> changes{
        {"offset", [&] { SetParameter(kParamOffset, -5); }},
        {"split", [&] { SetParameter(kParamSplit, -30); }},
        {"zoom", [&] { SetParameter(kParamZoom, 40); }},
        {"curves resampled",
         [&] {
             history.Write(1500, Flat(-50.0f, -50.0f, -50.0f, 1));
             graph->recomputeCurves = true;
         }},
        {"true peak shown", [&] { SetParameter(kParamTruePeakLogger, 0); }},
        {"momentary shown", [&] { SetParameter(kParamMomentaryLogger, 0); }},
        {"short-term shown", [&] { SetParameter(kParamShortTermLogger, 0); }},
        {"target level", [&] { targetLevel = -16; }},
        {"relative scale", [&] { SetParameter(kParamRelativeScale, 1); }},
        {"window size", [&] { SetParameter(kParamWindowSize, 2); }},
        {"scroll offset", [&] { graph->scrollOffset = 150; }},
        {"transport position", [&] { tracker.position = 1700 * 441; }},
        {"time code", [&] { SetMode(2); }},
        {"not ready", [&] { graph->notReady = true; }},
        {"new slots",
         [&] {
             history.Write(history.Size(), Flat(-30.0f, -30.0f, -30.0f));
             Update();
         }},
        {"beneath the graph", [&] { background->red = 0.3; }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        hoverFrames();
        const std::vector<uint32_t> before = graphPixels();
        change();
        DrawAll();
        const std::vector<uint32_t> drawn = graphPixels();
        EXPECT_NE(drawn, before);
        for (int32_t i = 0; i < 2; ++i) {
            DrawAll();
            EXPECT_EQ(graphPixels(), drawn);
        }
    }
}

TEST_F(HistoryGraph, HoverTextsAndTimes) {
    AttachGraph();
    struct ValueCase {
        double value;
        bool loudness;
        bool relative;
        bool lk;
        const char* text;
    };
    const ValueCase values[] = {
        {-100.0, true, false, false, "- LUFS"},     {-70.0, true, false, false, "- LUFS"},
        {-23.04, true, false, false, "-23.0 LUFS"}, {-20.0, true, true, false, "3.0 LU"},
        {-20.0, true, false, true, "-20.0 LKFS"},   {-20.0, true, true, true, "3.0 LK"},
        {-0.3, false, false, false, "-0.3 dB"},     {-0.3, false, true, false, "22.7 dB"},
    };
    GrowableString text;
    for (const ValueCase& c : values) {
        SetParameter(kParamRelativeScale, c.relative);
        unitIsLK = c.lk;
        graph->FormatValueText(c.value, c.loudness, text);
        EXPECT_STREQ(text.Get(), c.text);
    }

    // Seconds at the mouse: mouse x, mode, scroll offset, live end, history size, start of day.
    struct TimeCase {
        int32_t x;
        int32_t mode;
        int64_t scroll;
        int64_t live;
        int64_t size;
        int32_t startOfDay;
        int64_t seconds;
    };
    const TimeCase times[] = {
        {915 - 95, 1, 0, 3000, 3000, 0, 2}, // 200 slots before the live end
        {915, 1, 0, 3000, 3000, 0, 0},
        {915, 1, -500, 3000, 3000, 0, 0},      // right of the live end: never negative
        {915, 2, 0, 5100, 6000, 0, 51},        // the host's timeline at the live end
        {915, 3, 0, 6000, 6000, 36000, 36060}, // 10:01:00
    };
    const int64_t span = 1000;
    for (const TimeCase& c : times) {
        SetMode(c.mode);
        tracker.startSecondsOfDay = c.startOfDay;
        IMouseState mouse{};
        graph->OnMouseOver(c.x, 200, &mouse);
        EXPECT_EQ(graph->SecondsAtMouse(span, c.scroll, c.live, c.size), c.seconds) << c.mode << " " << c.x;
    }
}

TEST_F(HistoryGraph, DrawsNothingOfItsOwnWithoutHistoriesAndOnlyTheGridForAnEmptyView) {
    AttachGraph();
    DrawAll();
    EXPECT_TRUE(Ink(kGraphRect).IsEmpty());

    SetParameter(kParamWindowSize, 1);
    FillFlat(2000, Flat(-10.0f, -10.0f, -1.0f, 1));
    Update();
    graph->scrollOffset = 5000; // entirely before the data
    DrawAll();
    EXPECT_EQ(graph->viewCount, 0);
    // Grid lines only: every inked pixel is a faint grey.
    const IRECT ink = Ink(kGraphRect);
    EXPECT_FALSE(ink.IsEmpty());
    for (int32_t y = kGraphRect.T; y < kGraphRect.B; ++y) {
        const uint32_t p = Pixel(kGraphRect.L + 300, y);
        ASSERT_LT(RedOf(p), 60) << y;
        ASSERT_EQ(RedOf(p), BlueOf(p)) << y;
    }
}

// A width or height of 0, a sample rate below 100 Hz and an empty history draw and update without
// dividing by zero or looping. The editor skips controls of no area, so the three are drawn directly too.
TEST_F(HistoryGraph, DegenerateSizesAndRatesDoNotDivideByZero) {
    auto drawEach = [this] {
        DrawAll();
        graph->Draw(editor);
        overview->Draw(editor);
        labels->Draw(editor);
    };
    for (const IRECT rect : {IRECT{440, 85, 440, 455}, IRECT{440, 85, 915, 85}, IRECT{440, 85, 441, 86}}) {
        AttachGraph(rect);
        AttachOverview(rect);
        AttachLabels(rect);
        graph->sampleRate = 50;
        overview->sampleRate = 50;
        labels->sampleRate = 50.0;
        FillFlat(100, Flat(-10.0f, -10.0f, -1.0f));
        for (const int32_t mode : {1, 2, 3}) {
            SetMode(mode);
            Update(12345);
            drawEach();
            Update(12346);
            drawEach();
        }
        EXPECT_GE(graph->redrawPeriod.load(), 1);
    }
    history.Resize(0);
    Update();
    drawEach();
}

} // namespace

// Draws that read a new true-peak threshold before the graph is asked to recompute (the fixture's parameter
// change sets no flag, as a host's change read by a draw before the plug-in's reaction) compose and keep the
// marks of the old one; once the marks are recomputed with nothing else changed, the graph shows them.
TEST_F(HistoryGraph, MarksRecomputedWithoutACurveChangeAreNotHiddenByTheKeptLayer) {
    AttachGraph();
    SetParameter(kParamWindowSize, 1);
    SetParameter(kParamTruePeakLogger, 1);
    SetParameter(kParamTruePeakThreshold, -3);
    FillFlat(2000, Flat(-20.0f, -18.0f, -5.0f));
    tracker.position = 1900 * 441;
    Update();
    DrawAll();
    IMouseState mouse{};
    int32_t mouseX = 600;
    auto hoverFrames = [&] {
        for (int32_t i = 0; i < 3; ++i) {
            mouseX = mouseX == 600 ? 620 : 600;
            graph->OnMouseOver(mouseX, 300, &mouse);
            DrawAll();
        }
    };
    // A column well inside the data, in the band at the top.
    const int32_t x = 700;
    const int32_t y = kGraphRect.T + 2;
    const uint32_t unmarked = Pixel(x, y);
    // The threshold the draws read moves below the true peaks before the marks are recomputed.
    SetParameter(kParamTruePeakThreshold, -10);
    hoverFrames();
    // Now the marks are recomputed (nothing else changed): the band must show.
    graph->recomputeCurves = true;
    DrawAll();
    ASSERT_GT(graph->truePeakMarks[graph->truePeakMarks.size() / 2], 0.0f);
    EXPECT_NE(Pixel(x, y), unmarked) << "kept layer copied back with the stale marks";
    DrawAll();
    EXPECT_NE(Pixel(x, y), unmarked);
}

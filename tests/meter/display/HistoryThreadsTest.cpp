#include "HistoryDisplayFixture.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

using HistoryThreads = HistoryDisplayTest;

// The audio thread appends, rewrites, prepends and resets the histories and feeds the displays, switching
// between Elapsed and Time Code mode, while the editor draws the graph, the overview and the labels and the
// mouse scrolls and zooms. Afterwards the kept reduction equals one built afresh.
TEST_F(HistoryThreads, DisplaysDrawWhileTheAudioThreadWritesTheHistories) {
    AttachGraph();
    AttachLabels();
    AttachOverview();
    SetParameter(kParamWindowSize, 2);
    graph->sampleRate = 48000;
    overview->sampleRate = 48000;
    FillProgramme(history, 20000);
    Update();

    std::atomic<bool> stop{false};
    std::atomic<int64_t> rounds{0};
    std::thread audio([&] {
        int64_t position = 0;
        for (int64_t i = 0; !stop.load(); ++i) {
            const int64_t size = history.Size();
            history.Write(size, ProgrammeSlot(size, 0));
            if (i % 7 == 0)
                history.Write(size / 2, ProgrammeSlot(i, 0)); // a rewrite
            if (i % 997 == 0)
                history.Prepend(50);
            if (i % 4001 == 4000) {
                history.Resize(0);
                history.Write(0, SlotHistory::kGap);
            }
            if (i % 3000 == 0) {
                const bool timeCode = (i / 3000) % 2 == 1;
                tracker.modeTimeCode = timeCode;
                tracker.modeElapsed = !timeCode;
            }
            position += 480;
            tracker.position = position;
            tracker.runningHostPosition = position;
            graph->UpdateHistory(position, &history);
            overview->UpdateHistory(position, &history);
            graph->notReady = i % 100 < 30;
            ++rounds;
        }
    });
    while (rounds.load() < 1000)
        std::this_thread::yield();
    IMouseState mouse{};
    mouse.L = true;
    for (int32_t frame = 0; frame < 60; ++frame) {
        DrawAll();
        switch (frame % 6) {
        case 0:
            graph->OnMouseDown(700, 200, &mouse);
            graph->OnMouseDrag(690, 200, -10, 0, &mouse);
            graph->OnMouseUp(690, 200, &mouse);
            break;
        case 1:
            graph->OnMouseWheel(600, 200, &mouse, frame % 12 == 1 ? 1 : -1);
            break;
        case 2:
            overview->OnMouseDown(500, 500, &mouse);
            overview->OnMouseUp(500, 500, &mouse);
            break;
        case 3:
            graph->OnMouseOver(800, 300, &mouse);
            break;
        case 4:
            graph->jumpToLive = true;
            break;
        default:
            graph->OnMouseDoubleClick(700, 200, &mouse);
            graph->OnMouseUp(700, 200, &mouse);
            break;
        }
    }
    stop = true;
    audio.join();
    DrawAll();

    HistoryReduction fresh;
    const HistoryReduction::Changes changes = fresh.TakeChanges(history);
    const SlotHistory::View view = history.Read();
    fresh.Update(view, changes);
    graph->drawing.reduction.Update(view, graph->drawing.reduction.TakeChanges(history));
    std::vector<float> a(475);
    std::vector<float> b(475);
    std::vector<int32_t> flagsA(475);
    std::vector<int32_t> flagsB(475);
    graph->drawing.reduction.Resample(view, 0, view.Size(), 475,
                                      {a.data(), nullptr, nullptr, flagsA.data(), nullptr});
    fresh.Resample(view, 0, view.Size(), 475, {b.data(), nullptr, nullptr, flagsB.data(), nullptr});
    EXPECT_EQ(a, b);
    EXPECT_EQ(flagsA, flagsB);
}

// A live graph of many slots to each pixel: the audio thread rewrites the newest column over and over (the
// length stays put), while the editor draws frame after frame, each reducing again only the points that the
// rewrites reached. Once the writes stop, one more frame leaves the curves equal to a fresh reduction.
TEST_F(HistoryThreads, ALiveGraphKeptThroughRewritesEndsEqualToAFreshReduction) {
    AttachGraph();
    AttachOverview();
    SetParameter(kParamWindowSize, 44);
    SetParameter(kParamTruePeakLogger, 1);
    constexpr int64_t kLength = 40000;
    FillProgramme(history, kLength);
    Update();
    DrawAll();

    std::atomic<bool> stop{false};
    std::atomic<int64_t> rounds{0};
    std::thread audio([&] {
        for (int64_t i = 0; !stop.load(); ++i) {
            const int64_t size = history.Size();
            for (int64_t at = size - 80; at < size; ++at)
                history.Write(at, ProgrammeSlot(at + i, 0));
            graph->UpdateHistory(0, &history);
            overview->UpdateHistory(0, &history);
            ++rounds;
        }
    });
    while (rounds.load() < 100)
        std::this_thread::yield();
    for (int32_t frame = 0; frame < 100; ++frame) {
        graph->recomputeCurves = true;
        DrawAll();
    }
    stop = true;
    audio.join();
    graph->recomputeCurves = true;
    DrawAll();

    ASSERT_GT(graph->drawing.graph.curves.momentary.size(), 0u);
    const FreshCurves fresh = FreshReductionOfGraph();
    EXPECT_EQ(graph->viewStart + graph->viewCount, history.Size());
    EXPECT_EQ(graph->drawing.graph.curves.momentary, fresh.momentary);
    EXPECT_EQ(graph->drawing.graph.curves.truePeak, fresh.truePeak);
    EXPECT_EQ(graph->drawing.graph.curves.pauses, fresh.pauses);
}

// The audio thread moves a fixed view's offset with every new slot while the mouse drags it: neither loses
// the other's change.
TEST_F(HistoryThreads, NoScrollOffsetChangeIsLost) {
    AttachGraph();
    SetParameter(kParamWindowSize, 1);
    SetParameter(kParamTrackingLogger, 0);
    graph->tracking = false;
    FillFlat(100, SlotValues{});
    Update();
    DrawAll(); // reads the span and tracking off
    const int64_t before = graph->scrollOffset.load();
    constexpr int64_t kSlots = 200000;
    std::atomic<bool> dragging{false};
    std::atomic<bool> done{false};
    std::thread audio([&] {
        // Starts once the drags run, so that the two overlap however busy the machine is.
        while (!dragging.load())
            std::this_thread::yield();
        for (int64_t i = 0; i < kSlots; ++i) {
            history.Write(100 + i, SlotValues{});
            graph->UpdateHistory(0, &history);
        }
        done = true;
    });
    IMouseState mouse{};
    mouse.L = true;
    graph->OnMouseDown(600, 200, &mouse);
    graph->OnMouseDrag(603, 200, 3, 0, &mouse); // decides horizontal: -1, then trunc(1000 / 475 * 3) = 6
    int64_t steps = 0;
    for (; !done.load(); ++steps) {
        graph->OnMouseDrag(604, 200, 1, 0, &mouse); // trunc(1000 / 475) = 2 each
        dragging = true;
    }
    graph->OnMouseUp(600, 200, &mouse);
    audio.join();
    EXPECT_GT(steps, 0);
    EXPECT_EQ(graph->scrollOffset.load() - before, kSlots - 1 + 6 + 2 * steps);
}

} // namespace

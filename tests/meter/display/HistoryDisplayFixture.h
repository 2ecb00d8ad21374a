#pragma once

#include "DisplayTestFixture.h"
#include "HistoryProgramme.h"

#include "meter/display/HistoryDrawing.h"
#include "meter/display/HistoryReduction.h"
#include "meter/display/LoggerDisplay.h"
#include "meter/display/LoggerDisplayControl.h"
#include "meter/display/LoggerText.h"
#include "meter/display/MeterParameters.h"
#include "meter/engine/SlotHistory.h"
#include "meter/engine/TransportTracker.h"

#include <cstdint>
#include <functional>
#include <vector>

// The history displays' colour that the other controls don't use (the rest are in DisplayTestFixture.h).
inline constexpr IARGB kRed{255, 255, 0, 0};

// Rectangles of the history displays at the editor's base size.
inline constexpr IRECT kGraphRect{440, 85, 915, 455};
inline constexpr IRECT kLabelsRect{440, 465, 915, 480};
inline constexpr IRECT kOverviewRect{440, 490, 915, 520};

inline int32_t RedOf(uint32_t pixel) {
    return static_cast<int32_t>((pixel >> 16) & 0xFF);
}
inline int32_t GreenOf(uint32_t pixel) {
    return static_cast<int32_t>((pixel >> 8) & 0xFF);
}
inline int32_t BlueOf(uint32_t pixel) {
    return static_cast<int32_t>(pixel & 0xFF);
}

// The display test with a tracker, the histories and the three history displays as the layout makes them.
class HistoryDisplayTest : public DisplayTest {
protected:
    LoggerDisplay* AttachGraph(const IRECT& rect = kGraphRect) {
        graph = Attach(new LoggerDisplay(&tracker, &plug, &holder, rect, kBrickRed, kLightBlue, kLightGrey,
                                         kRed, kWhite, kBlack, &unitIsLK, &targetLevel));
        return graph;
    }
    LoggerDisplayControl* AttachOverview(const IRECT& rect = kOverviewRect) {
        overview = Attach(new LoggerDisplayControl(graph, &tracker, &plug, &holder, rect, kBrickRed,
                                                   kLightGrey, kLightGrey, kRed, kWhite, kBlack));
        return overview;
    }
    LoggerText* AttachLabels(const IRECT& rect = kLabelsRect) {
        labels = Attach(new LoggerText(graph, &tracker, &plug, &holder, rect, kWhite, 5));
        return labels;
    }
    // One sample's update of the attached displays, as the plug-in makes it.
    void Update(int64_t position = 0) {
        if (graph)
            graph->UpdateHistory(position, &history);
        if (overview)
            overview->UpdateHistory(position, &history);
    }
    void SetMode(int32_t mode) {
        SetParameter(kParamHistoryMode, mode);
        tracker.modeElapsed = mode == 1;
        tracker.modeTimeCode = mode == 2;
        tracker.modeSystemTime = mode == 3;
    }
    // A flat programme: every slot the same values.
    void FillFlat(int64_t length, SlotValues values) {
        history.Resize(0);
        for (int64_t i = 0; i < length; ++i)
            history.Write(i, values);
    }

    // Curves of `n` points as a fresh reduction of `count` slots of `source` from `start` on gives them:
    // those asked for, the others as they start (loudness -100, true peaks 0; no slot states unless asked
    // for).
    using FreshCurves = HistoryDrawing::Curves;
    struct CurveChoice {
        bool shortTerm = false;
        bool momentary = false;
        bool truePeak = false;
        bool slotStates = false;
    };
    static FreshCurves FreshReduction(SlotHistory& source, int64_t start, int64_t count, size_t n,
                                      CurveChoice choice) {
        const SlotHistory::View view = source.Read();
        HistoryReduction fresh;
        fresh.Update(view, fresh.TakeChanges(source));
        FreshCurves curves{std::vector<float>(n, -100.0f), std::vector<float>(n, -100.0f),
                           std::vector<float>(n, 0.0f), std::vector<int32_t>(n),
                           std::vector<int32_t>(choice.slotStates ? n : 0)};
        fresh.Resample(view, start, count, static_cast<int32_t>(n),
                       {choice.shortTerm ? curves.shortTerm.data() : nullptr,
                        choice.momentary ? curves.momentary.data() : nullptr,
                        choice.truePeak ? curves.truePeak.data() : nullptr, curves.pauses.data(),
                        choice.slotStates ? curves.slotStates.data() : nullptr});
        return curves;
    }
    // The graph's curves as a fresh reduction of its view gives them.
    FreshCurves FreshReductionOfGraph() {
        const bool showShortTerm = graph->showShortTerm;
        return FreshReduction(history, graph->viewStart, graph->viewCount,
                              graph->drawing.graph.curves.shortTerm.size(),
                              {.shortTerm = showShortTerm,
                               .momentary = graph->showMomentary || !showShortTerm,
                               .truePeak = graph->showTruePeak});
    }
    // The overview's curves of `n` points as a fresh reduction of the whole of `source` gives them, for the
    // curves its parameters and the mode show, and its true-peak band `height` high.
    struct FreshStrip {
        FreshCurves curves;
        std::vector<float> band;
    };
    FreshStrip FreshReductionOfOverview(SlotHistory& source, size_t n, double height) {
        const bool showShortTerm = MeterParameterOn(&plug, kParamShortTermLogger);
        const bool showTruePeak = MeterParameterOn(&plug, kParamTruePeakLogger);
        const auto threshold = static_cast<int32_t>(MeterParameterValue(&plug, kParamTruePeakThreshold));
        FreshStrip strip{
            FreshReduction(source, 0, source.Size(), n,
                           {.shortTerm = showShortTerm,
                            .momentary = MeterParameterOn(&plug, kParamMomentaryLogger) || !showShortTerm,
                            .truePeak = showTruePeak,
                            .slotStates = tracker.modeTimeCode}),
            std::vector<float>(n, 0.0f)};
        for (size_t i = 0; showTruePeak && i < n; ++i)
            strip.band[i] = strip.curves.truePeak[i] >= threshold ? static_cast<float>(height) : 0.0f;
        return strip;
    }

    // Live frames over a programme of `length` slots: its newest slots rewritten twice, a frame that changes
    // nothing, a rewrite far back, curves left out while slots far from the end change and then shown again
    // after a live frame, and new slots.
    struct LiveFrame {
        const char* what;
        std::function<void()> change;
    };
    std::vector<LiveFrame> LiveFrames(int64_t length) {
        auto rewrite = [this, length](int64_t first, int64_t end, float truePeak) {
            RewriteProgramme(history, first, end, length, truePeak);
        };
        return {
            {"newest slots", [=] { rewrite(length - 300, length, -1.0f); }},
            {"newest slots again", [=] { rewrite(length - 250, length, -20.0f); }},
            {"nothing", [] {}},
            {"far back", [=] { rewrite(1000, 1100, -2.0f); }},
            {"true peaks left out",
             [=, this] {
                 SetParameter(kParamTruePeakLogger, 0);
                 rewrite(2000, 2100, -1.0f);
             }},
            {"true peaks shown again",
             [=, this] {
                 SetParameter(kParamTruePeakLogger, 1);
                 rewrite(length - 200, length, -1.5f);
             }},
            {"short-term left out",
             [=, this] {
                 SetParameter(kParamShortTermLogger, 0);
                 rewrite(3000, 3100, -1.0f);
             }},
            {"short-term shown again",
             [=, this] {
                 SetParameter(kParamShortTermLogger, 1);
                 rewrite(length - 100, length, -1.0f);
             }},
            {"new slots", [=] { rewrite(length, length + 40, -1.0f); }},
        };
    }

    TransportTracker tracker{&plug};
    SlotHistory history;
    LoggerDisplay* graph = nullptr;
    LoggerDisplayControl* overview = nullptr;
    LoggerText* labels = nullptr;
};

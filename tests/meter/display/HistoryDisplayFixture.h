#pragma once

#include "DisplayTestFixture.h"
#include "HistoryProgramme.h"

#include "meter/display/HistoryReduction.h"
#include "meter/display/LoggerDisplay.h"
#include "meter/display/LoggerDisplayControl.h"
#include "meter/display/LoggerText.h"
#include "meter/display/MeterParameters.h"
#include "meter/engine/SlotHistory.h"
#include "meter/engine/TransportTracker.h"

#include <cstdint>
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

    // The graph's curves as a fresh reduction of its view gives them: those the graph shows, the others as
    // they start (loudness -100, true peaks 0).
    struct FreshCurves {
        std::vector<float> shortTerm;
        std::vector<float> momentary;
        std::vector<float> truePeak;
        std::vector<int32_t> pauses;
    };
    FreshCurves FreshReductionOfGraph() {
        const SlotHistory::View view = history.Read();
        HistoryReduction fresh;
        fresh.Update(view, fresh.TakeChanges(history));
        const size_t n = graph->shortTermCurve.size();
        FreshCurves curves{std::vector<float>(n, -100.0f), std::vector<float>(n, -100.0f),
                           std::vector<float>(n, 0.0f), std::vector<int32_t>(n)};
        const bool showShortTerm = graph->showShortTerm;
        const bool showMomentary = graph->showMomentary || !showShortTerm;
        fresh.Resample(view, graph->viewStart, graph->viewCount, static_cast<int32_t>(n),
                       {showShortTerm ? curves.shortTerm.data() : nullptr,
                        showMomentary ? curves.momentary.data() : nullptr,
                        graph->showTruePeak ? curves.truePeak.data() : nullptr, curves.pauses.data(),
                        nullptr});
        return curves;
    }

    TransportTracker tracker{&plug};
    SlotHistory history;
    LoggerDisplay* graph = nullptr;
    LoggerDisplayControl* overview = nullptr;
    LoggerText* labels = nullptr;
};

#pragma once

#include "framework/graphics/IControl.h"
#include "meter/display/CorvaneCairoArrayPath.h"
#include "meter/display/HistoryDrawing.h"
#include "meter/display/corvane_cairo_gui.h"
#include "meter/display/corvane_cairo_text.h"

#include <atomic>
#include <cstdint>
#include <vector>

class LoggerDisplay;
class SlotHistory;
class TransportTracker;

// The strip under the history graph that shows the whole history at once, with a frame around the stretch
// the graph shows. Dragging the frame scrolls the graph, a click beside it centres the graph there, the
// wheel changes "Window Size". When the graph looks beyond the data, the data moves instead of the frame,
// and chevrons point to the data when none of it is in view. It keeps no scroll state of its own: it reads
// and writes the graph's.
//
// The frame is placed on the editor thread from the graph's scroll offset as read at that moment (at every
// draw and mouse press), never from the audio thread. The whole history is reduced through the graph's
// HistoryDrawing (its overview picture), so a draw costs the same at any history length.
class LoggerDisplayControl : public IControl,
                             public corvane_cairo_gui,
                             public corvane_cairo_text,
                             public CorvaneCairoArrayPath {
public:
    LoggerDisplayControl(LoggerDisplay* graph, TransportTracker* tracker, IEffectBase* plug,
                         CairoSurfaceHolder* holder, const IRECT& rect, const IARGB& aboveSplitColour,
                         const IARGB& belowSplitColour, const IARGB& momentaryColour,
                         const IARGB& truePeakColour, const IARGB& pauseColour,
                         const IARGB& backgroundColour);
    ~LoggerDisplayControl() override;

    // Audio thread, every sample, right after the graph's: the position in samples and the histories.
    void UpdateHistory(int64_t position, SlotHistory* histories);

    bool Draw(IGraphics* graphics) override;
    void OnMouseDown(int32_t x, int32_t y, IMouseState* mouse) override;
    void OnMouseUp(int32_t x, int32_t y, IMouseState* mouse) override;
    void OnMouseDrag(int32_t x, int32_t y, int32_t dx, int32_t dy, IMouseState* mouse) override;
    void OnMouseWheel(int32_t x, int32_t y, IMouseState* mouse, int32_t notches) override;

    // Places the frame and the data's shifts for the live end E, the graph's scroll offset o, its span S
    // and the history length H.
    void PlaceWindow(int64_t E, int64_t o, int64_t S, int64_t H);
    bool HitWindow(int32_t x) const;

    // Written by the plug-in: the sample rate at every processing reset, the not-ready flag every sample.
    std::atomic<int64_t> sampleRate{44100};
    std::atomic<bool> notReady{false};
    // Written by UpdateHistory.
    std::atomic<int64_t> historyLength{0};
    std::atomic<int64_t> liveEnd{0};

    // Editor thread.
    double windowLeft = 0;
    double windowRight = 0;
    double dataPadLeft = 0;
    double dataPadRight = 0;
    bool grabbing = false;
    // The columns whose true peak reaches the threshold, at the band's height; the other curves are in the
    // graph's drawing.overview.
    std::vector<float> truePeakBand;

private:
    // Places the frame from the graph's current state and this strip's live end and length.
    void PlaceWindowNow();
    void StopTracking();

    LoggerDisplay* graph;
    TransportTracker* tracker;
    std::atomic<SlotHistory*> histories{nullptr};
    IARGB aboveSplitColour;
    IARGB belowSplitColour;
    IARGB momentaryColour;
    IARGB truePeakColour;
    IARGB pauseColour;
    IARGB backgroundColour;

    // The steps of a draw.
    void MarkTruePeakBand(bool showTruePeak, int32_t threshold);
    void PaintLoudnessCurves(bool showShortTerm, bool showMomentary, double splitY);
    void StrokeTransportPosition(int64_t H, double dataLeft, double dataRight, bool timeCode);
    void StrokeFrame(double dataLeft, double dataRight);
    void PaintTruePeakBand();
};

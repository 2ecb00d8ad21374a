#pragma once

#include "framework/GrowableString.h"
#include "framework/graphics/IControl.h"
#include "meter/display/CorvaneCairoArrayPath.h"
#include "meter/display/HistoryDrawing.h"
#include "meter/display/corvane_cairo_gui.h"
#include "meter/display/corvane_cairo_text.h"

#include <atomic>
#include <cstdint>
#include <vector>

class SlotHistory;
class TransportTracker;

// The large graph of the history: short-term and momentary loudness, the spans where the true peak reached
// its threshold, paused spans and (in Time Code mode) spans measured while the short-term window filled,
// against time. It shows "Window Size" worth of slots, following the live end while "Tracking - Logger" is
// on; the user scrolls it by dragging sideways, moves the scale by dragging up and down, zooms about the
// mouse with the wheel, returns to the live end with a double click and reads values in a hover box.
//
// The audio thread feeds it through UpdateHistory; the editor thread draws it and handles the mouse; the
// overview and the time labels read and steer its scroll state. Everything both threads touch is atomic,
// and the scroll offset changes by read-modify-write only, so neither side loses the other's change. A draw
// reads the histories through one view, and the live end and scroll offset once, and uses only those.
class LoggerDisplay : public IControl,
                      public corvane_cairo_gui,
                      public corvane_cairo_text,
                      public CorvaneCairoArrayPath {
public:
    LoggerDisplay(TransportTracker* tracker, IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect,
                  const IARGB& aboveSplitColour, const IARGB& belowSplitColour, const IARGB& momentaryColour,
                  const IARGB& truePeakColour, const IARGB& pauseColour, const IARGB& spareColour,
                  const std::atomic<bool>* unitIsLK, const std::atomic<int32_t>* targetLevel);
    ~LoggerDisplay() override;

    // Audio thread, every sample: the history position in samples (not negative) and the engine's
    // histories. Marks the graph dirty once per pixel column of new data and keeps a fixed view fixed.
    void UpdateHistory(int64_t position, SlotHistory* histories) {
        UpdateHistoryRun(position, position, histories, 1);
    }
    // `calls` UpdateHistory calls at once with the same histories, the last at `position` and the one before
    // it at `previousPosition` (unused for a single call), leaving the display as they would.
    void UpdateHistoryRun(int64_t position, int64_t previousPosition, SlotHistory* histories, int64_t calls);
    // Histories put in place of the shown ones (a loaded state), with the position the measurement goes on
    // from: shown at once, with the live end that updates at that position would give and the scroll offset
    // as it stands. Under the plug-in lock, like UpdateHistory.
    void ShowHistory(int64_t position, SlotHistory* histories);

    bool Draw(IGraphics* graphics) override;
    void OnMouseDown(int32_t x, int32_t y, IMouseState* mouse) override;
    void OnMouseUp(int32_t x, int32_t y, IMouseState* mouse) override;
    void OnMouseDrag(int32_t x, int32_t y, int32_t dx, int32_t dy, IMouseState* mouse) override;
    void OnMouseDoubleClick(int32_t x, int32_t y, IMouseState* mouse) override;
    void OnMouseWheel(int32_t x, int32_t y, IMouseState* mouse, int32_t notches) override;
    void OnMouseOver(int32_t x, int32_t y, IMouseState* mouse) override;
    void OnMouseLeave() override;

    // Samples per 10 ms slot at the given rate; at least 1, so rates below 100 Hz divide by nothing.
    static int64_t SlotLength(int64_t sampleRate);

    // The shared scroll state and what the plug-in sets (see the class comment).
    // Slots from the view's right end to the live end: positive looks back in time, negative has the live
    // end inside the view.
    std::atomic<int64_t> scrollOffset{0};
    std::atomic<bool> recomputeCurves{false};
    std::atomic<bool> jumpToLive{false};
    // Fewer than 31 blocks measured since the last reset (written by the plug-in every sample).
    std::atomic<bool> notReady{false};
    // The plug-in's sample rate, set at every processing reset.
    std::atomic<int64_t> sampleRate{44100};
    std::atomic<int64_t> visibleSpan{1};
    std::atomic<int64_t> historySize{0};
    std::atomic<int64_t> liveEnd{0};
    std::atomic<int64_t> previousLiveEnd{0};
    // Samples of audio per pixel column of the view (set by Draw, read by UpdateHistory).
    std::atomic<int64_t> redrawPeriod{0};
    // "Tracking - Logger" as last read by Draw or set by the plug-in's reaction to it (the updates keep a
    // fixed view fixed while the editor is closed).
    std::atomic<bool> tracking{true};

    // The reduction of the histories and what both pictures draw from, shared with the overview (editor
    // thread only).
    HistoryDrawing drawing;

    // Drawn state of the last draw (editor thread), for the hover box and for tests.
    int64_t viewStart = 0;
    int64_t viewCount = 0;
    double curveStartX = 0;
    double curveEndX = 0;
    // The true-peak curve as marked over the threshold (see MarkOverThreshold); the other curves are in
    // drawing.graph.
    std::vector<float> truePeakMarks;
    bool hovering = false;
    int32_t mouseX = 0;
    int32_t mouseY = 0;

    // Parameter values as last read by Draw.
    int32_t offset = 0;
    int32_t split = 0;
    int32_t zoom = 0;
    int32_t truePeakThreshold = 0;
    bool showShortTerm = false;
    bool showMomentary = false;
    bool showTruePeak = false;

    // Below this many slots per pixel the loudness curves are resampled with linear interpolation from the
    // slots themselves; from it on, as exact averages of each pixel's slots from the reduction.
    static constexpr double kReducedSlotsPerPixel = 32.0;

    // Marks the columns whose value reaches the threshold, and the columns after each (at least two, more
    // when the history is shorter than the window), with `level`; all others become 0.
    void MarkOverThreshold(std::vector<float>& values, int32_t threshold, float level, int64_t size,
                           int64_t span) const;
    // x of the transport-position line.
    double PositionMarkerX(int64_t span, int64_t offsetSlots, int64_t size) const;
    // Seconds at the mouse on the time axis of the current mode.
    int64_t SecondsAtMouse(int64_t span, int64_t offsetSlots, int64_t live, int64_t size) const;
    // The hover box's values at the mouse: momentary, short-term, true peak; -100 off the data.
    void ValuesAtMouse(double& momentary, double& shortTerm, double& truePeak) const;
    // Whether the transport runs for the position marker's colour: read without using up the tracker's
    // one-shot first run.
    static bool TransportRuns(const TransportTracker& tracker);
    // The transport position's line at x, drawn by the graph and the overview: red in Time Code mode while
    // the transport stands (`runs` false) or the meter is not ready, else orange.
    static void StrokePositionMarker(cairo_t* context, bool timeCode, bool runs, bool notReady, double x,
                                     double top, double bottom, double width);
    // Paints the loudness curves from the per-pixel curves as last resampled: the main curve's area and line
    // in the colours above and below the split, splitHeight below the top, then the momentary line; within
    // the graph. Sets the curve mapping of the array-path mix-in.
    void PaintLoudnessCurves(cairo_t* context, double splitHeight);
    // A value of the hover box with its unit: "-" at or below -70, relative to the target level with
    // "Relative Scale" on.
    void FormatValueText(double value, bool loudness, GrowableString& out) const;

private:
    // Everything the graph's pixels under the hover overlay depend on, besides what lies beneath the graph.
    struct LayerInputs {
        IRECT rect{};
        cairo_surface_t* surface = nullptr;
        uint64_t curves = 0;
        int32_t offset = 0;
        int32_t split = 0;
        int32_t zoom = 0;
        int32_t truePeakThreshold = 0;
        int32_t targetLevel = 0;
        bool showShortTerm = false;
        bool showMomentary = false;
        bool showTruePeak = false;
        bool relativeScale = false;
        bool timeCode = false;
        bool markerRuns = false;
        bool notReady = false;
        int64_t span = 0;
        int64_t live = 0;
        int64_t offsetSlots = 0;
        int64_t size = 0;
        int64_t position = 0;
        int64_t sampleRate = 0;
        bool operator==(const LayerInputs&) const = default;
    };
    LayerInputs ReadLayerInputs(bool timeCode, int64_t span, int64_t live, int64_t offsetSlots,
                                int64_t size) const;
    void ResampleCurves(const SlotHistory::View& view, int32_t points, bool timeCode);
    bool InterpolatesLoudness(int32_t points) const;
    void InterpolateLoudness(const HistoryColumn<float>& values, int32_t points, std::vector<float>& out);
    void DrawCurves(double splitHeight, const LayerInputs& inputs);
    void DrawGrid(const IARGB& colour, double lineWidth, const IRECT& rect);
    void DrawHoverBox(const IRECT& textArea, IRECT box, int64_t span, int64_t offsetSlots, int64_t live,
                      int64_t size);
    void DrawLabelText(const char* text, const IRECT& cell);
    void DrawValueText(double value, const IRECT& cell, bool loudness);
    void DrawRightAligned(const char* line, const IRECT& cell);
    void DrawPositionText(const IRECT& cell, int64_t span, int64_t offsetSlots, int64_t live, int64_t size);
    void SetTracking(bool on);
    // The live end in Time Code mode: the position's slot plus a tenth of the span.
    int64_t TimeCodeLiveEnd(int64_t position) const;

    TransportTracker* tracker;
    std::atomic<SlotHistory*> histories{nullptr};
    // The inputs of the last draw: when a draw composes what the one before it did (the mouse moving over a
    // still graph), the composed layer is kept in drawing.graphLayer.
    LayerInputs lastLayerInputs;
    IARGB aboveSplitColour;
    IARGB belowSplitColour;
    IARGB momentaryColour;
    IARGB truePeakColour;
    IARGB pauseColour;
    IARGB spareColour;
    const std::atomic<bool>* unitIsLK;
    const std::atomic<int32_t>* targetLevel;
    // Audio thread only.
    int64_t redrawCounter = 1;
    // Editor thread only.
    std::vector<float> scratch;
    GrowableString text;
    bool mouseDown = false;
    bool doubleClicked = false;
    bool directionDecided = false;
    bool horizontalDrag = false;
    bool verticalDrag = false;
    int32_t pressX = 0;
    int32_t pressY = 0;
    double dragOffset = 0;
};

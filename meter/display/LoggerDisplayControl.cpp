/*
 * Draws the whole loudness history as an overview strip, with a frame over the stretch the large
 * graph shows, and lets the user move that stretch. The audio thread's UpdateHistory publishes the
 * histories, the live end and the history length through atomics, and the editor thread reads them
 * in Draw and the mouse handlers. PlaceWindow turns the live end, the graph's scroll offset, the
 * visible span and the history length into the frame's pixel edges and the data pads. It runs
 * before the drawing, the hit test and click-to-centre, which all depend on its results. Clicks
 * and drags write the graph's scroll offset and switch logger tracking off, and the wheel changes
 * Window Size.
 */
#include "meter/display/LoggerDisplayControl.h"

#include "meter/display/DisplayParameterChange.h"
#include "meter/display/HistoryReduction.h"
#include "meter/display/HistoryTime.h"
#include "meter/display/LoggerDisplay.h"
#include "meter/display/MeterParameters.h"
#include "meter/engine/SlotHistory.h"
#include "meter/engine/TransportTracker.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Every atomic here is read and written relaxed, with no ordering between values, so a draw may
// see the live end of one update and the history length of another.
constexpr auto relaxed = std::memory_order_relaxed;

} // namespace

LoggerDisplayControl::LoggerDisplayControl(LoggerDisplay* graph, TransportTracker* tracker, IEffectBase* plug,
                                           CairoSurfaceHolder* holder, const IRECT& rect,
                                           const IARGB& aboveSplitColour, const IARGB& belowSplitColour,
                                           const IARGB& momentaryColour, const IARGB& truePeakColour,
                                           const IARGB& pauseColour, const IARGB& backgroundColour)
    : IControl(plug, rect, -1, IBlend{0, 1.0f}), corvane_cairo_gui(holder, rect), corvane_cairo_text(holder),
      graph(graph), tracker(tracker), aboveSplitColour(aboveSplitColour), belowSplitColour(belowSplitColour),
      momentaryColour(momentaryColour), truePeakColour(truePeakColour), pauseColour(pauseColour),
      backgroundColour(backgroundColour) {}

LoggerDisplayControl::~LoggerDisplayControl() = default;

// Audio thread. In Time Code mode the live end is the position's slot: 88200 samples at 44100 Hz
// (441 samples per slot) give slot 200. Otherwise it is the history's length, or 0 with no
// histories.
void LoggerDisplayControl::UpdateHistory(int64_t position, SlotHistory* newHistories) {
    histories.store(newHistories, relaxed);
    const int64_t size = newHistories ? newHistories->Size() : 0;
    const int64_t live = tracker->modeTimeCode.load(relaxed)
                             ? position / LoggerDisplay::SlotLength(sampleRate.load(relaxed))
                             : size;
    liveEnd.store(live, relaxed);
    historyLength.store(size, relaxed);
    // The strip follows the graph's redraws; its frame is placed when it draws.
    if (graph->IsDirty() && !IsDirty())
        SetDirty(true);
}

// E is the live end, o the graph's scroll offset, S the visible span and H the history length, all
// in slots. The frame runs from slot E-o-S+1 to E-o+1 over H. Example: W 400, H 1000, E 1000, o 0,
// S 200 gives 320.4 to 400.4, later clamped to 320 to 400.
void LoggerDisplayControl::PlaceWindow(int64_t E, int64_t o, int64_t S, int64_t H) {
    const double L = mDrawRect.L;
    const double R = mDrawRect.R;
    const double W = R - L;
    dataPadLeft = 0;
    dataPadRight = 0;
    // With no history or no width, the frame covers the whole strip and the data gets no pads.
    if (H <= 0 || W <= 0) {
        windowLeft = L;
        windowRight = R;
        return;
    }
    const double h = static_cast<double>(H);
    windowLeft = L + W * static_cast<double>(E - o - S + 1) / h;
    windowRight = L + W * static_cast<double>(E - o + 1) / h;

    // Draw maps the history from L - dataPadLeft to R + dataPadRight. g is the view's first slot
    // and beyondEnd the slots the history runs past the view's right end. A negative one, or a
    // span longer than the history, sets a pad in pixels at the scale of the larger of S and H.
    // Example: H 100, S 200, E 100, o 0 on 400 pixels gives g -100 and dataPadLeft -200, so the
    // history fills the right half.
    const double m = static_cast<double>(std::max(S, H));
    const int64_t g = E - o - S;
    const int64_t beyondEnd = o - E + H;
    if (S > H || g < 0)
        dataPadLeft = static_cast<double>(g) / m * W;
    if (S > H || beyondEnd < 0)
        dataPadRight = static_cast<double>(beyondEnd) / m * W;
    const double padLeft = dataPadLeft;
    const double padRight = dataPadRight;
    // In Time Code mode the data moves left by a tenth of the span at that scale: S 200 over m
    // 1000 on 400 pixels is 8 pixels.
    if (tracker->modeTimeCode.load(relaxed)) {
        const double t = static_cast<double>(S / 10) / m * W;
        dataPadLeft += t;
        dataPadRight -= t;
    }
    // With the history at least as long as the span, each pad is carried over to the other side,
    // so the data slides as a whole. Example: H 1000, S 200, E 1000, o -100 on 400 pixels gives
    // dataPadRight -40, then dataPadLeft 40. The history then spans L-40 to R-40, leaving room
    // after the live end.
    if (H >= S) {
        dataPadLeft -= padRight;
        dataPadRight -= padLeft;
    }
    // The frame is at most the strip's width and is pushed back inside it; in the last example it
    // lands at 320 to 400.
    const double w = std::min(windowRight - windowLeft, W);
    windowLeft = std::min(std::max(L, windowLeft), R - w);
    windowRight = windowLeft + w;
}

// Places the frame from the current shared state, for mouse handling between draws.
void LoggerDisplayControl::PlaceWindowNow() {
    PlaceWindow(liveEnd.load(relaxed), graph->scrollOffset.load(relaxed), VisibleSpanOf(mPlug),
                historyLength.load(relaxed));
}

// Hit test on x alone, with slack of a hundredth of the strip width on each side (4 pixels at
// 400). A strip without height never hits.
bool LoggerDisplayControl::HitWindow(int32_t x) const {
    const auto margin = static_cast<int32_t>((mDrawRect.R - mDrawRect.L) / 100.0);
    const auto left = static_cast<int32_t>(windowLeft);
    return x >= left - margin && x < left + static_cast<int32_t>(windowRight - windowLeft) + margin &&
           mDrawRect.T < mDrawRect.B;
}

bool LoggerDisplayControl::Draw(IGraphics* graphics) {
    DrawScope scope(*this, graphics, mDrawRect);
    if (!scope)
        return true;
    const double L = mDrawRect.L;
    const double T = mDrawRect.T;
    const double R = mDrawRect.R;
    const double B = mDrawRect.B;
    const double W = R - L;

    // One view and one reading of the live end and the graph's scroll offset serve the whole draw.
    const int64_t live = liveEnd.load(relaxed);
    const int64_t offsetSlots = graph->scrollOffset.load(relaxed);
    const int64_t span = VisibleSpanOf(mPlug);
    HistoryDrawing& drawing = graph->drawing;
    std::optional<SlotHistory::View> view;
    drawing.Open(histories.load(relaxed), view);
    // H comes from the opened view rather than historyLength, so the frame and the curves match
    // the data drawn.
    const int64_t H = view ? view->Size() : 0;
    PlaceWindow(live, offsetSlots, span, H);

    const MeterScaleSettings scale = ReadMeterScaleSettings(mPlug);
    const auto zoom = static_cast<int32_t>(scale.zoom);
    const auto threshold = static_cast<int32_t>(MeterParameterValue(mPlug, kParamTruePeakThreshold));
    const bool showShortTerm = MeterParameterOn(mPlug, kParamShortTermLogger);
    const bool showMomentary = MeterParameterOn(mPlug, kParamMomentaryLogger);
    const bool showTruePeak = MeterParameterOn(mPlug, kParamTruePeakLogger);
    const bool timeCode = tracker->modeTimeCode.load(relaxed);
    // s is the split level's distance below the top. The strip maps offset to the top and offset
    // minus zoom to the bottom, so 100 pixels, zoom 30, offset 0 and split -23 give about 76.7.
    // Zoom is raised to 1 to avoid dividing by zero.
    const double s = (B - T) * (1.0 / std::max(zoom, 1)) * -1.0 * (scale.split - scale.offset);

    SetSourceColour(context, backgroundColour);
    cairo_rectangle(context, L, T, W, B - T);
    cairo_fill(context);
    // The background is painted before this return, so an empty history still shows a blank strip.
    if (H <= 0 || W <= 0)
        return true;

    // The whole history, reduced to one point per pixel; the graph's curves while it shows all of it.
    const HistoryReduction::Request request{.version = drawing.reduction.Version(),
                                            .start = 0,
                                            .count = H,
                                            .points = static_cast<int32_t>(W),
                                            .shortTerm = showShortTerm,
                                            .momentary = showMomentary || !showShortTerm,
                                            .truePeak = showTruePeak,
                                            .slotStates = timeCode};
    drawing.Reduce(drawing.overview, *view, request, true);
    // Rebuilt after the reduction so the band has one entry per reduced column.
    MarkTruePeakBand(showTruePeak, threshold);

    const double dataLeft = L - dataPadLeft;
    const double dataRight = R + dataPadRight;
    // The history spans the padded data edges horizontally, which may lie outside the strip.
    MapHorizontal(dataLeft, T, dataRight, B, scale.offset - zoom, scale.offset);
    PaintLoudnessCurves(showShortTerm, showMomentary, T + s);
    // Paused spans, and in Time Code mode spans still warming up (every slot of a column in state 0).
    SetSourceColour(context, pauseColour, 30.0 / 255.0);
    PaintFlaggedColumns(context, mDrawRect, drawing.overview.curves.pauses, 1);
    if (timeCode) {
        // Warm-up spans get a faint red at alpha 20/255.
        cairo_set_source_rgba(context, 1.0, 25.0 / 255.0, 25.0 / 255.0, 20.0 / 255.0);
        PaintFlaggedColumns(context, mDrawRect, drawing.overview.curves.slotStates, 0);
    }
    // The transport position; a history of one slot has no place for it.
    if (H > 1)
        StrokeTransportPosition(H, dataLeft, dataRight, timeCode);
    StrokeFrame(dataLeft, dataRight);
    if (showTruePeak)
        PaintTruePeakBand();
    SetClip(context);
    return true;
}

// A column becomes the strip's full height when its true-peak maximum reaches the threshold, else
// 0. With the band hidden all stay 0, but the size still matches the reduction.
void LoggerDisplayControl::MarkTruePeakBand(bool showTruePeak, int32_t threshold) {
    const std::vector<float>& maxima = graph->drawing.overview.curves.truePeak;
    const auto height = static_cast<float>(mDrawRect.B - mDrawRect.T);
    truePeakBand.assign(maxima.size(), 0.0f);
    for (size_t i = 0; showTruePeak && i < maxima.size(); ++i)
        truePeakBand[i] = maxima[i] >= threshold ? height : 0.0f;
}

// The main curve split in its two colours at `splitY`, and the momentary one over it when both show.
void LoggerDisplayControl::PaintLoudnessCurves(bool showShortTerm, bool showMomentary, double splitY) {
    const double B = mDrawRect.B;
    HistoryDrawing::Picture& picture = graph->drawing.overview;
    const HistoryDrawing::Curves& curves = picture.curves;
    // Short-term is the main curve when shown, momentary otherwise; with neither, nothing is
    // painted.
    const std::vector<float>* main = showShortTerm   ? &curves.shortTerm
                                     : showMomentary ? &curves.momentary
                                                     : nullptr;
    if (main) {
        DrawArrayCoverage(picture.mainCoverage, mDrawRect, {1.5, 1.0, 0.0, B}, main->data(),
                          static_cast<int32_t>(main->size()));
        picture.mainCoverage.PaintSplit(context, splitY, aboveSplitColour, aboveSplitColour.A / 255.0,
                                        belowSplitColour, belowSplitColour.A / 255.0);
    }
    // The momentary line goes over the main curve at alpha 150/255 only when it is not itself the
    // main curve.
    if (showShortTerm && showMomentary) {
        DrawArrayCoverage(picture.momentaryCoverage, mDrawRect, {1.0, 1.0, 0.0, B}, curves.momentary.data(),
                          static_cast<int32_t>(curves.momentary.size()));
        SetSourceColour(context, momentaryColour, 150.0 / 255.0);
        picture.momentaryCoverage.Paint(context);
    }
}

void LoggerDisplayControl::StrokeTransportPosition(int64_t H, double dataLeft, double dataRight,
                                                   bool timeCode) {
    // Negative positions count as slot 0.
    const int64_t position = std::max<int64_t>(tracker->position.load(relaxed), 0);
    const int64_t slot = position / LoggerDisplay::SlotLength(sampleRate.load(relaxed));
    // Slot 0 sits at dataLeft and slot H-1 at dataRight, truncated to a whole pixel: with dataLeft
    // 0, dataRight 400 and H 1001, slot 500 lands at 200.
    const double x = std::trunc(dataLeft + (dataRight - dataLeft) / static_cast<double>(H - 1) * slot);
    if (mDrawRect.R > x)
        LoggerDisplay::StrokePositionMarker(context, timeCode, LoggerDisplay::TransportRuns(*tracker),
                                            notReady.load(relaxed), x, mDrawRect.T, mDrawRect.B, 1.0);
}

// The frame around the stretch that the graph shows, and chevrons towards data that lies beyond either side.
void LoggerDisplayControl::StrokeFrame(double dataLeft, double dataRight) {
    const double L = mDrawRect.L;
    const double T = mDrawRect.T;
    const double R = mDrawRect.R;
    const double B = mDrawRect.B;
    // ym is the strip's middle, rounded down to a whole pixel, where every chevron has its tip.
    const double ym = T + static_cast<double>(static_cast<int32_t>(B - T) / 2);
    cairo_new_path(context);
    double a = 5;
    // All data lies left of the strip: two chevrons 7 pixels apart point left from 5 and 12 pixels
    // in. Each arm reaches to 10 pixels from the top and bottom.
    if (L > dataRight) {
        for (const double tip : {L + 5, L + 12}) {
            cairo_move_to(context, tip, ym);
            cairo_line_to(context, tip + 7, T + 10);
            cairo_move_to(context, tip, ym);
            cairo_line_to(context, tip + 7, B - 10);
        }
        a = 12;
    }
    // All data lies right of the strip: two chevrons point right, starting 5 pixels in from the
    // right edge, or 12 after the left pair.
    if (dataLeft > R) {
        for (int32_t i = 0; i < 2; ++i, a += 7) {
            cairo_move_to(context, R - a, ym);
            cairo_line_to(context, R - a - 7, T + 10);
            cairo_move_to(context, R - a, ym);
            cairo_line_to(context, R - a - 7, B - 10);
        }
    }
    // The frame joins the same path, so chevrons and frame are stroked together in translucent
    // white, 2 pixels wide.
    cairo_rectangle(context, windowLeft, T, windowRight - windowLeft, B - T);
    cairo_set_source_rgba(context, 1.0, 1.0, 1.0, 150.0 / 255.0);
    cairo_set_line_width(context, 2.0);
    cairo_stroke(context);
}

// The true-peak band along the top: the columns whose maximum reaches the threshold.
void LoggerDisplayControl::PaintTruePeakBand() {
    const double T = mDrawRect.T;
    const double B = mDrawRect.B;
    // The band is a twentieth of the strip's height, at least 1 pixel: 5 pixels on a 100-pixel
    // strip.
    const int32_t h = B - T < 20 ? 1 : static_cast<int32_t>(B - T) / 20;
    // Sets the array-path mapping to the strip's full height over values 0 to that height, the two
    // values MarkTruePeakBand writes.
    y1 = B;
    y2 = T;
    rangeLow = 0;
    rangeHigh = B - T;
    SetSourceColour(context, truePeakColour, 1.0);
    PaintBandUnderCurve(context, {mDrawRect.L, mDrawRect.T, mDrawRect.R, mDrawRect.T + h},
                        truePeakBand.data(), static_cast<int32_t>(truePeakBand.size()));
}

// Switches Tracking - Logger off through its parameter, so the graph stops following the live end.
void LoggerDisplayControl::StopTracking() {
    ChangeParameterFromDisplay(mPlug, kParamTrackingLogger, 0.0);
}

// Left button only. The frame is placed anew first, since the live end may have moved since the
// last draw. A press on the frame only starts the grab that OnMouseDrag uses.
void LoggerDisplayControl::OnMouseDown(int32_t x, int32_t, IMouseState* mouse) {
    if (!mouse || !mouse->L)
        return;
    PlaceWindowNow();
    if (HitWindow(x)) {
        grabbing = true;
        return;
    }
    // Centre the graph on the clicked slot.
    const double W = mDrawRect.R - mDrawRect.L;
    const int64_t H = historyLength.load(relaxed);
    if (W > 0 && H > 0) {
        // Example: W 400, H 1000, a click 100 pixels in with no pad gives slot 250. With live end
        // 1000 and visible span 200 the offset is 650, so the graph shows slots 150 to 350.
        const double slot = static_cast<double>(H) / W * ((x - mDrawRect.L) + dataPadLeft);
        graph->scrollOffset.store(liveEnd.load(relaxed) - static_cast<int64_t>(std::trunc(slot)) -
                                      graph->visibleSpan.load(relaxed) / 2,
                                  relaxed);
        graph->recomputeCurves.store(true, relaxed);
        // The graph shows the new stretch at once, also while no audio arrives to redraw it.
        graph->SetDirty(false);
    }
    StopTracking();
    SetDirty(true);
}

void LoggerDisplayControl::OnMouseUp(int32_t, int32_t, IMouseState*) {
    grabbing = false;
}

// While grabbed, each event moves the scroll offset by dx times H over W slots, truncated. 10
// pixels right on 400 pixels for 1000 slots is 25 slots towards the live end; less than one slot
// per event moves nothing.
void LoggerDisplayControl::OnMouseDrag(int32_t, int32_t, int32_t dx, int32_t, IMouseState*) {
    if (grabbing) {
        const double W = mDrawRect.R - mDrawRect.L;
        const int64_t H = historyLength.load(relaxed);
        graph->recomputeCurves.store(true, relaxed);
        if (W > 0)
            graph->scrollOffset.fetch_sub(static_cast<int64_t>(std::trunc(dx * static_cast<double>(H) / W)),
                                          relaxed);
        graph->SetDirty(false);
        StopTracking();
    }
    SetDirty(true);
}

// Adds the notch count to the Window Size parameter's current value.
void LoggerDisplayControl::OnMouseWheel(int32_t, int32_t, IMouseState*, int32_t notches) {
    const auto windowSize = static_cast<int32_t>(MeterParameterValue(mPlug, kParamWindowSize));
    ChangeParameterFromDisplay(mPlug, kParamWindowSize, static_cast<double>(windowSize) + notches);
    SetDirty(true);
}

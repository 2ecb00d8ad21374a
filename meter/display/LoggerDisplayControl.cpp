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

void LoggerDisplayControl::PlaceWindow(int64_t E, int64_t o, int64_t S, int64_t H) {
    const double L = mDrawRect.L;
    const double R = mDrawRect.R;
    const double W = R - L;
    dataPadLeft = 0;
    dataPadRight = 0;
    if (H <= 0 || W <= 0) {
        windowLeft = L;
        windowRight = R;
        return;
    }
    const double h = static_cast<double>(H);
    windowLeft = L + W * static_cast<double>(E - o - S + 1) / h;
    windowRight = L + W * static_cast<double>(E - o + 1) / h;

    const double m = static_cast<double>(std::max(S, H));
    const int64_t g = E - o - S;
    const int64_t beyondEnd = o - E + H;
    if (S > H || g < 0)
        dataPadLeft = static_cast<double>(g) / m * W;
    if (S > H || beyondEnd < 0)
        dataPadRight = static_cast<double>(beyondEnd) / m * W;
    const double padLeft = dataPadLeft;
    const double padRight = dataPadRight;
    if (tracker->modeTimeCode.load(relaxed)) {
        const double t = static_cast<double>(S / 10) / m * W;
        dataPadLeft += t;
        dataPadRight -= t;
    }
    if (H >= S) {
        dataPadLeft -= padRight;
        dataPadRight -= padLeft;
    }
    const double w = std::min(windowRight - windowLeft, W);
    windowLeft = std::min(std::max(L, windowLeft), R - w);
    windowRight = windowLeft + w;
}

void LoggerDisplayControl::PlaceWindowNow() {
    PlaceWindow(liveEnd.load(relaxed), graph->scrollOffset.load(relaxed), VisibleSpanOf(mPlug),
                historyLength.load(relaxed));
}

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
    SlotHistory* source = histories.load(relaxed);
    const int64_t live = liveEnd.load(relaxed);
    const int64_t offsetSlots = graph->scrollOffset.load(relaxed);
    const int64_t span = VisibleSpanOf(mPlug);
    HistoryReduction& reduction = graph->reduction;
    HistoryReduction::Changes changes;
    if (source)
        changes = reduction.TakeChanges(*source);
    std::optional<SlotHistory::View> view;
    if (source)
        view.emplace(*source);
    const int64_t H = view ? view->Size() : 0;
    PlaceWindow(live, offsetSlots, span, H);

    const MeterScaleSettings scale = ReadMeterScaleSettings(mPlug);
    const auto zoom = static_cast<int32_t>(scale.zoom);
    const auto threshold = static_cast<int32_t>(MeterParameterValue(mPlug, kParamTruePeakThreshold));
    const bool showShortTerm = MeterParameterOn(mPlug, kParamShortTermLogger);
    const bool showMomentary = MeterParameterOn(mPlug, kParamMomentaryLogger);
    const bool showTruePeak = MeterParameterOn(mPlug, kParamTruePeakLogger);
    const bool timeCode = tracker->modeTimeCode.load(relaxed);
    const double s = (B - T) * (1.0 / std::max(zoom, 1)) * -1.0 * (scale.split - scale.offset);

    SetSourceColour(context, backgroundColour);
    cairo_rectangle(context, L, T, W, B - T);
    cairo_fill(context);
    // The changes just taken are gone from the history: they reach the shared reduction even when this strip
    // has no width to draw in, or the graph would keep stale values.
    if (H > 0)
        reduction.Update(*view, changes);
    if (H <= 0 || W <= 0)
        return true;

    // The whole history, reduced to one point per pixel.
    const HistoryReduction::Request request{.version = reduction.Version(),
                                            .start = 0,
                                            .count = H,
                                            .points = static_cast<int32_t>(W),
                                            .shortTerm = showShortTerm,
                                            .momentary = showMomentary || !showShortTerm,
                                            .truePeak = showTruePeak,
                                            .slotStates = timeCode};
    ReduceHistory(*view, {request, threshold, B - T});

    const double dataLeft = L - dataPadLeft;
    const double dataRight = R + dataPadRight;
    MapHorizontal(dataLeft, T, dataRight, B, scale.offset - zoom, scale.offset);
    PaintLoudnessCurves(showShortTerm, showMomentary, T + s);
    // Paused spans, and in Time Code mode spans still warming up (every slot of a column in state 0).
    SetSourceColour(context, pauseColour, 30.0 / 255.0);
    PaintFlaggedColumns(context, mDrawRect, pauseCurve, 1);
    if (timeCode) {
        cairo_set_source_rgba(context, 1.0, 25.0 / 255.0, 25.0 / 255.0, 20.0 / 255.0);
        PaintFlaggedColumns(context, mDrawRect, slotStateCurve, 0);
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

// The points of the last draw while the reduction and what is reduced stay the same (a drag on the graph
// moves the frame only). After one update of the reduction that left the length as it was (a live frame's
// newest slots written again) only the points whose runs reach the rewritten slots are reduced again, into
// the curves as they were.
void LoggerDisplayControl::ReduceHistory(const SlotHistory::View& view, const ReductionInputs& inputs) {
    if (inputs == lastReduction)
        return;
    const HistoryReduction::Request& request = inputs.request;
    ReductionInputs sameButVersion = inputs;
    sameButVersion.request.version = lastReduction.request.version;
    const bool changedOnly = sameButVersion == lastReduction;
    const uint64_t since = lastReduction.request.version;
    lastReduction = inputs;
    const auto n = static_cast<size_t>(request.points);
    if (!changedOnly) {
        shortTermCurve.assign(n, -100.0f);
        momentaryCurve.assign(n, -100.0f);
        truePeakMaxima.assign(n, 0.0f);
        pauseCurve.assign(n, 0);
        slotStateCurve.assign(request.slotStates ? n : 0, 0);
    }
    HistoryReduction::Curves curves;
    curves.shortTermAverage = request.shortTerm ? shortTermCurve.data() : nullptr;
    curves.momentaryAverage = request.momentary ? momentaryCurve.data() : nullptr;
    curves.truePeakMaximum = request.truePeak ? truePeakMaxima.data() : nullptr;
    curves.pauseMaximum = pauseCurve.data();
    curves.slotStateMaximum = request.slotStates ? slotStateCurve.data() : nullptr;
    // The graph reduces the same slots to the same points while it shows the whole history.
    HistoryReduction& reduction = graph->reduction;
    if (changedOnly)
        reduction.ResampleChanged(view, 0, request.count, request.points, curves, since);
    else if (!graph->CopyReducedCurves(request, curves))
        reduction.Resample(view, 0, request.count, request.points, curves);
    truePeakBand.assign(n, 0.0f);
    if (request.truePeak) {
        for (size_t i = 0; i < n; ++i)
            truePeakBand[i] =
                truePeakMaxima[i] >= inputs.threshold ? static_cast<float>(inputs.height) : 0.0f;
    }
}

// The main curve split in its two colours at `splitY`, and the momentary one over it when both show.
void LoggerDisplayControl::PaintLoudnessCurves(bool showShortTerm, bool showMomentary, double splitY) {
    const double B = mDrawRect.B;
    const std::vector<float>* main = showShortTerm   ? &shortTermCurve
                                     : showMomentary ? &momentaryCurve
                                                     : nullptr;
    if (main) {
        DrawArrayCoverage(mainCoverage, mDrawRect, {1.5, 1.0, 0.0, B}, main->data(),
                          static_cast<int32_t>(main->size()));
        mainCoverage.PaintSplit(context, splitY, aboveSplitColour, aboveSplitColour.A / 255.0,
                                belowSplitColour, belowSplitColour.A / 255.0);
    }
    if (showShortTerm && showMomentary) {
        DrawArrayCoverage(momentaryCoverage, mDrawRect, {1.0, 1.0, 0.0, B}, momentaryCurve.data(),
                          static_cast<int32_t>(momentaryCurve.size()));
        SetSourceColour(context, momentaryColour, 150.0 / 255.0);
        momentaryCoverage.Paint(context);
    }
}

void LoggerDisplayControl::StrokeTransportPosition(int64_t H, double dataLeft, double dataRight,
                                                   bool timeCode) {
    const int64_t position = std::max<int64_t>(tracker->position.load(relaxed), 0);
    const int64_t slot = position / LoggerDisplay::SlotLength(sampleRate.load(relaxed));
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
    const double ym = T + static_cast<double>(static_cast<int32_t>(B - T) / 2);
    cairo_new_path(context);
    double a = 5;
    if (L > dataRight) {
        for (const double tip : {L + 5, L + 12}) {
            cairo_move_to(context, tip, ym);
            cairo_line_to(context, tip + 7, T + 10);
            cairo_move_to(context, tip, ym);
            cairo_line_to(context, tip + 7, B - 10);
        }
        a = 12;
    }
    if (dataLeft > R) {
        for (int32_t i = 0; i < 2; ++i, a += 7) {
            cairo_move_to(context, R - a, ym);
            cairo_line_to(context, R - a - 7, T + 10);
            cairo_move_to(context, R - a, ym);
            cairo_line_to(context, R - a - 7, B - 10);
        }
    }
    cairo_rectangle(context, windowLeft, T, windowRight - windowLeft, B - T);
    cairo_set_source_rgba(context, 1.0, 1.0, 1.0, 150.0 / 255.0);
    cairo_set_line_width(context, 2.0);
    cairo_stroke(context);
}

// The true-peak band along the top: the columns whose maximum reaches the threshold.
void LoggerDisplayControl::PaintTruePeakBand() {
    const double T = mDrawRect.T;
    const double B = mDrawRect.B;
    const int32_t h = B - T < 20 ? 1 : static_cast<int32_t>(B - T) / 20;
    y1 = B;
    y2 = T;
    rangeLow = 0;
    rangeHigh = B - T;
    SetSourceColour(context, truePeakColour, 1.0);
    PaintBandUnderCurve(context, {mDrawRect.L, mDrawRect.T, mDrawRect.R, mDrawRect.T + h},
                        truePeakBand.data(), static_cast<int32_t>(truePeakBand.size()));
}

void LoggerDisplayControl::StopTracking() {
    ChangeParameterFromDisplay(mPlug, kParamTrackingLogger, 0.0);
}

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

void LoggerDisplayControl::OnMouseWheel(int32_t, int32_t, IMouseState*, int32_t notches) {
    const auto windowSize = static_cast<int32_t>(MeterParameterValue(mPlug, kParamWindowSize));
    ChangeParameterFromDisplay(mPlug, kParamWindowSize, static_cast<double>(windowSize) + notches);
    SetDirty(true);
}

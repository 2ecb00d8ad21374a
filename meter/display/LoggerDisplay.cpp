/*
 * A scrolling loudness history graph. UpdateHistoryRun and ShowHistory store the history pointer,
 * live end, history size and scroll offset in atomics and ask for a redraw. Draw reads the
 * plug-in's parameters and derives the visible slot range (viewStart, viewCount) from the live
 * end, span and scroll offset. It then resamples the curves to one point per pixel when needed,
 * and either copies back kept pixels or paints curves, true-peak marks, pause columns, the
 * position marker and the grid. Mouse handlers move scrollOffset and change the Tracking, Offset
 * and Window Size parameters. The hover line and box are drawn last.
 */
#include "meter/display/LoggerDisplay.h"

#include "framework/graphics/IGraphics.h"
#include "meter/display/DisplayParameterChange.h"
#include "meter/display/HistoryTime.h"
#include "meter/display/MeterParameters.h"
#include "meter/display/MeterScaleMarks.h"
#include "meter/display/RedrawCounter.h"
#include "meter/display/ResampleArray.h"
#include "meter/engine/SlotHistory.h"
#include "meter/engine/TransportTracker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

constexpr auto relaxed = std::memory_order_relaxed;
constexpr double kNoValue = HistoryDrawing::kNoValue;
// Values at or below this are printed as "-" in the hover box.
constexpr double kLowestShown = -70.0;
// The hover box appears only right of the graph's scale.
constexpr int32_t kHoverMinimumX = 485;
constexpr double kHoverFontSize = 16.0;
constexpr double kRowHeight = 20.0;
constexpr IARGB kOpaqueWhite{255, 255, 255, 255};
// The share of the graph's width that the curves must span for a still graph's pixels to be kept.
constexpr double kKeptLayerShare = 0.125;

} // namespace

LoggerDisplay::LoggerDisplay(TransportTracker* tracker, IEffectBase* plug, CairoSurfaceHolder* holder,
                             const IRECT& rect, const IARGB& aboveSplitColour, const IARGB& belowSplitColour,
                             const IARGB& momentaryColour, const IARGB& truePeakColour,
                             const IARGB& pauseColour, const IARGB& spareColour,
                             const std::atomic<bool>* unitIsLK, const std::atomic<int32_t>* targetLevel)
    : IControl(plug, rect, -1, IBlend{0, 1.0f}), corvane_cairo_gui(holder, rect), corvane_cairo_text(holder),
      tracker(tracker), aboveSplitColour(aboveSplitColour), belowSplitColour(belowSplitColour),
      momentaryColour(momentaryColour), truePeakColour(truePeakColour), pauseColour(pauseColour),
      spareColour(spareColour), unitIsLK(unitIsLK), targetLevel(targetLevel) {}

LoggerDisplay::~LoggerDisplay() = default;

// This is samples per slot, a hundredth of the rate: 48000 Hz gives 480. Rates below 100 still
// give 1, so the divisions that use it cannot divide by zero.
int64_t LoggerDisplay::SlotLength(int64_t rate) {
    return std::max<int64_t>(rate / 100, 1);
}

void LoggerDisplay::UpdateHistoryRun(int64_t position, int64_t previousPosition, SlotHistory* newHistories,
                                     int64_t calls) {
    // A run of no calls stores nothing.
    if (calls <= 0)
        return;
    histories.store(newHistories, relaxed);
    // Curves are flagged for recomputing only when AdvanceRedrawCounter says so for this many
    // calls, using the period Draw derived.
    if (AdvanceRedrawCounter(redrawCounter, redrawPeriod.load(relaxed), calls)) {
        recomputeCurves.store(true, relaxed);
        if (!IsDirty())
            SetDirty(true);
    }
    const int64_t size = newHistories ? newHistories->Size() : 0;
    const int64_t before = liveEnd.load(relaxed);
    // Each call's previous end is the live end (Time Code) or the history size the call before it left; the
    // scroll offset moves by their differences, which add up to the last end minus the first previous one.
    int64_t live = size;
    int64_t previous = historySize.load(relaxed);
    int64_t lastPrevious = calls > 1 ? size : previous;
    if (tracker->modeTimeCode.load(relaxed)) {
        live = TimeCodeLiveEnd(position);
        previous = before;
        lastPrevious = calls > 1 ? TimeCodeLiveEnd(previousPosition) : before;
    }
    previousLiveEnd.store(lastPrevious, relaxed);
    liveEnd.store(live, relaxed);
    historySize.store(size, relaxed);
    // While neither jumping to live nor tracking, the offset grows by what was added, so viewStart
    // = live - span - offset stays put. For example, live moves from 100 to 101 and the offset
    // rises by 1.
    if (!jumpToLive.load(relaxed) && !tracking.load(relaxed))
        scrollOffset.fetch_add(live - previous, relaxed);
}

void LoggerDisplay::ShowHistory(int64_t position, SlotHistory* newHistories) {
    histories.store(newHistories, relaxed);
    const int64_t size = newHistories ? newHistories->Size() : 0;
    // The span of the loaded Window Size, which the next draw reads as well (Time Code's live end uses it).
    visibleSpan.store(VisibleSpanOf(mPlug), relaxed);
    // As after a run of updates at one position: the previous end is the live end, and the next update
    // moves a fixed view by nothing but what it adds.
    const int64_t live = tracker->modeTimeCode.load(relaxed) ? TimeCodeLiveEnd(position) : size;
    previousLiveEnd.store(live, relaxed);
    liveEnd.store(live, relaxed);
    historySize.store(size, relaxed);
    recomputeCurves.store(true, relaxed);
    if (!IsDirty())
        SetDirty(true);
}

int64_t LoggerDisplay::TimeCodeLiveEnd(int64_t position) const {
    // The live end lies a tenth of the window ahead of the position. At 48 kHz, position 480000 is
    // slot 1000, and with a span of 1000 the end is 1100. PositionMarkerX draws the Time Code
    // marker the same tenth left of the right edge.
    return position / SlotLength(sampleRate.load(relaxed)) + visibleSpan.load(relaxed) / 10;
}

bool LoggerDisplay::TransportRuns(const TransportTracker& tracker) {
    return tracker.firstRun.load(relaxed) || tracker.playing.load(relaxed);
}

void LoggerDisplay::StrokePositionMarker(cairo_t* context, bool timeCode, bool runs, bool notReady, double x,
                                         double top, double bottom, double width) {
    cairo_new_path(context);
    cairo_move_to(context, x, bottom);
    cairo_line_to(context, x, top);
    cairo_set_line_width(context, width);
    // In Time Code mode, a stopped transport or a not-ready state strokes the marker red. Any
    // other case uses the amber stroke.
    if (timeCode && (!runs || notReady))
        cairo_set_source_rgb(context, 200.0 / 255.0, 25.0 / 255.0, 25.0 / 255.0);
    else
        cairo_set_source_rgb(context, 246.0 / 255.0, 182.0 / 255.0, 64.0 / 255.0);
    cairo_stroke(context);
}

void LoggerDisplay::SetTracking(bool on) {
    // Tracking travels through the parameter, and Draw reads it back into tracking at its next
    // pass.
    ChangeParameterFromDisplay(mPlug, kParamTrackingLogger, on ? 1.0 : 0.0);
}

bool LoggerDisplay::Draw(IGraphics* graphics) {
    if (graphics)
        graphics->HandleMouseOver(true);
    DrawScope scope(*this, graphics, mDrawRect);
    if (!scope)
        return true;

    // The exchange consumes a jump request once: the offset returns to 0, so the view ends at the
    // live end.
    if (jumpToLive.exchange(false)) {
        previousLiveEnd.store(liveEnd.load(relaxed), relaxed);
        recomputeCurves.store(true, relaxed);
        scrollOffset.store(0, relaxed);
    }
    const MeterScaleSettings scale = ReadMeterScaleSettings(mPlug);
    offset = scale.offset;
    split = scale.split;
    zoom = static_cast<int32_t>(scale.zoom);
    showShortTerm = MeterParameterOn(mPlug, kParamShortTermLogger);
    showMomentary = MeterParameterOn(mPlug, kParamMomentaryLogger);
    showTruePeak = MeterParameterOn(mPlug, kParamTruePeakLogger);
    truePeakThreshold = static_cast<int32_t>(MeterParameterValue(mPlug, kParamTruePeakThreshold));
    tracking.store(MeterParameterOn(mPlug, kParamTrackingLogger), relaxed);
    const int64_t span = VisibleSpanOf(mPlug);
    visibleSpan.store(span, relaxed);

    const double L = mDrawRect.L;
    const double T = mDrawRect.T;
    const double R = mDrawRect.R;
    const double B = mDrawRect.B;
    const double width = R - L;
    // The split is measured in pixels below the top. With a height of 300, zoom 60, split -20 and
    // offset 0, it lies 300 / 60 × 20 = 100 px down. Zoom is floored at 1 to keep the division
    // finite.
    const double splitHeight = (B - T) * (1.0 / std::max(zoom, 1)) * -1.0 * (split - offset);

    const double rate = static_cast<double>(sampleRate.load(relaxed));
    // This works out to the rate times the span over the width, divided by 100. At 48000 Hz, a
    // span of 1000 and a width of 500, it is 960. A NaN, a value below 1 or a huge result falls
    // back to 1.
    const double period = width > 0 ? std::trunc(std::trunc(rate / (width / span)) / 100) : 1.0;
    redrawPeriod.store(period >= 1.0 && period < 1e15 ? static_cast<int64_t>(period) : 1, relaxed);

    // One view and one reading of the live end and the scroll offset serve the whole draw.
    const int64_t live = liveEnd.load(relaxed);
    const int64_t offsetSlots = scrollOffset.load(relaxed);
    std::optional<SlotHistory::View> view;
    drawing.Open(histories.load(relaxed), view);
    const int64_t size = view ? view->Size() : 0;

    // The view is span slots ending offset slots before the live end, clamped into the history.
    // With live 5000, span 1000, offset 0 and size 4900, the start is 4000 and the count shrinks
    // from 1000 to 900.
    viewStart = std::max<int64_t>(0, live - span - offsetSlots);
    viewCount = std::max<int64_t>(0, live - viewStart - offsetSlots);
    viewStart = std::min(viewStart, size);
    viewCount = std::min(viewCount, size - viewStart);

    // Nothing of its own before the first update or while the histories are empty.
    if (size <= 0)
        return true;
    // Extent of the drawn data: the view's end e, the empty slots g right of the data.
    const int64_t e = std::max<int64_t>(0, live - offsetSlots);
    // g is never positive. With size 4900 and e 5000 it is -99, so the curves end 99 steps left of
    // R.
    const int64_t g = std::min<int64_t>(0, size - e + 1);
    const double step = width / static_cast<double>(std::max<int64_t>(span - 1, 1));
    // lead counts the window's slots before the data. In the example above, lead = 1000 - 900 - 99
    // = 1, so 900 points span L + step to R - 99 steps, which is 899 steps.
    const int64_t lead = span - viewCount + g;
    curveStartX = lead < 0 ? L : L + lead * step;
    curveEndX = R + g * step;

    const bool timeCode = tracker->modeTimeCode.load(relaxed);
    if (viewCount > 0) {
        // One curve point per whole pixel of the width; a negative width gives 0.
        const auto points = static_cast<int32_t>(std::max(width, 0.0));
        // Also after a resize, so that the kept curves always have one point per pixel.
        const HistoryDrawing::Curves& curves = drawing.graph.curves;
        // Curves are also recomputed when an array that Draw, ValuesAtMouse or the painters read
        // is empty, or when slotStates disagrees with the current mode.
        if (recomputeCurves.exchange(false) || curves.shortTerm.size() != static_cast<size_t>(points) ||
            curves.shortTerm.empty() || curves.momentary.empty() || curves.pauses.empty() ||
            (timeCode && curves.slotStates.empty()) || (!timeCode && !curves.slotStates.empty())) {
            ResampleCurves(*view, points, timeCode);
        }
        // The marks follow the threshold, the height and the history's share of the window at every draw, so
        // that they are what the kept layer's inputs say.
        truePeakMarks = curves.truePeak;
        if (showTruePeak)
            MarkOverThreshold(truePeakMarks, truePeakThreshold, static_cast<float>(B - T), size, span);
    }

    // A draw that composes what the one before it did (the mouse moving over a still graph) keeps the
    // composed pixels; the next such draw copies them back, provided the controls beneath drew the same.
    // Curves over a few columns only are drawn faster than the pixels are compared and copied.
    const LayerInputs inputs = ReadLayerInputs(timeCode, span, live, offsetSlots, size);
    // This is the width the curves actually cover inside the rectangle.
    const double drawnWidth = viewCount > 0 ? std::min(curveEndX, R) - std::max(curveStartX, L) : 0.0;
    // With a width of 800, the curves must cover at least 100 px. Narrower curves are simply
    // redrawn.
    const bool repeated = inputs == lastLayerInputs && drawnWidth >= width * kKeptLayerShare;
    lastLayerInputs = inputs;
    KeptLayer& composedLayer = drawing.graphLayer;
    // When the inputs repeat and the copy-back works, nothing is repainted. When the inputs repeat
    // but the copy-back fails, the found pixels are kept before painting and the composed ones
    // after, for the next repeat. New inputs drop the layer.
    if (!repeated || !composedLayer.Restore(surface, mDrawRect)) {
        const bool keep = repeated && composedLayer.KeepFound(surface, mDrawRect);
        if (!repeated)
            composedLayer.Forget();
        if (viewCount > 0)
            DrawCurves(splitHeight, inputs);
        SetClip(context);
        DrawGrid(IARGB{25, 255, 255, 255}, 1.0,
                 IRECT{mDrawRect.L + 45, mDrawRect.T, mDrawRect.R, mDrawRect.B});
        if (keep)
            composedLayer.KeepComposed(surface);
    }
    // The hover line and box are painted after the kept layer and never into it, and the mouse
    // position is not one of its inputs, so moving the mouse does not spoil it.
    SetClip(context);
    if (hovering && !mouseDown) {
        cairo_new_path(context);
        cairo_move_to(context, mouseX, B);
        cairo_line_to(context, mouseX, T);
        cairo_set_line_width(context, 2.0);
        cairo_set_source_rgba(context, 1.0, 1.0, 1.0, 25.0 / 255.0);
        cairo_stroke(context);
        const int32_t t = mDrawRect.T;
        const int32_t r = mDrawRect.R;
        DrawHoverBox(IRECT{r - 120, t + 5, r - 10, t + 80}, IRECT{r - 125, t + 5, r - 5, t + 90}, span,
                     offsetSlots, live, size);
    }
    return true;
}

LoggerDisplay::LayerInputs LoggerDisplay::ReadLayerInputs(bool timeCode, int64_t span, int64_t live,
                                                          int64_t offsetSlots, int64_t size) const {
    // These are all the values the painted curves, marks, marker and grid depend on. Equal inputs
    // are taken to mean equal pixels.
    LayerInputs inputs;
    inputs.rect = mDrawRect;
    inputs.surface = surface;
    inputs.curves = drawing.graph.changes;
    inputs.offset = offset;
    inputs.split = split;
    inputs.zoom = zoom;
    inputs.truePeakThreshold = truePeakThreshold;
    inputs.targetLevel = targetLevel->load(relaxed);
    inputs.showShortTerm = showShortTerm;
    inputs.showMomentary = showMomentary;
    inputs.showTruePeak = showTruePeak;
    inputs.relativeScale = MeterParameterOn(mPlug, kParamRelativeScale);
    inputs.timeCode = timeCode;
    inputs.markerRuns = TransportRuns(*tracker);
    inputs.notReady = notReady.load(relaxed);
    inputs.span = span;
    inputs.live = live;
    inputs.offsetSlots = offsetSlots;
    inputs.size = size;
    inputs.position = tracker->position.load(relaxed);
    inputs.sampleRate = sampleRate.load(relaxed);
    return inputs;
}

bool LoggerDisplay::InterpolatesLoudness(int32_t points) const {
    // For example, 1001 slots over 501 points gives 2 slots per pixel. A single point counts every
    // slot.
    const double slotsPerPixel =
        points > 1 ? static_cast<double>(viewCount - 1) / (points - 1) : static_cast<double>(viewCount);
    return slotsPerPixel < kReducedSlotsPerPixel;
}

void LoggerDisplay::InterpolateLoudness(const HistoryColumn<float>& values, int32_t points,
                                        std::vector<float>& out) {
    // The view's slots are copied out and then averaged linearly down to points values, written
    // into the curve's existing storage.
    scratch.resize(static_cast<size_t>(viewCount));
    values.Copy(viewStart, viewCount, scratch.data());
    ResampleArray(scratch.data(), out.data(), static_cast<int32_t>(viewCount), points,
                  InterpolationKind::Linear, ResampleMode::Average);
}

void LoggerDisplay::ResampleCurves(const SlotHistory::View& view, int32_t points, bool timeCode) {
    const bool shortTerm = showShortTerm;
    // Momentary is built even when only short-term is shown, because Draw's recompute test and
    // ValuesAtMouse both need a non-empty momentary curve.
    const bool momentary = showMomentary || !showShortTerm;
    // Few slots per pixel: the loudness curves interpolate linearly between the slots themselves; else they
    // are the exact averages of each pixel's slots.
    const bool interpolate = points > 0 && InterpolatesLoudness(points);
    const HistoryReduction::Request request{.version = drawing.reduction.Version(),
                                            .start = viewStart,
                                            .count = viewCount,
                                            .points = points,
                                            .shortTerm = shortTerm,
                                            .momentary = momentary,
                                            .truePeak = showTruePeak,
                                            .slotStates = timeCode};
    HistoryDrawing::Curves& curves = drawing.graph.curves;
    // Only when Reduce succeeds and the pixels hold few slots are the loudness curves replaced by
    // interpolation between the slots themselves.
    if (drawing.Reduce(drawing.graph, view, request, !interpolate) && interpolate) {
        if (shortTerm)
            InterpolateLoudness(view.ShortTerm(), points, curves.shortTerm);
        if (momentary)
            InterpolateLoudness(view.Momentary(), points, curves.momentary);
    }
}

void LoggerDisplay::MarkOverThreshold(std::vector<float>& values, int32_t threshold, float level,
                                      int64_t size, int64_t span) const {
    // The history's share of the window, at most 1; an empty history or window counts as a full one.
    const double share = size > 0 && span > 0 ? std::min(static_cast<double>(size) / span, 1.0) : 1.0;
    // A history filling a quarter of the window (share 0.25) widens each point over the threshold
    // by 8 more points; a full one widens by 2. Marked points take the height level, and all
    // others become 0.
    const auto widening = static_cast<int64_t>(2.0 / share);
    int64_t n = 0;
    for (float& v : values) {
        if (v >= threshold) {
            v = level;
            n = widening;
        } else if (n > 0) {
            --n;
            v = level;
        } else {
            v = 0.0f;
        }
    }
}

// In Time Code mode the marker sits a tenth of the width left of R, moved by the scrolled pixels.
// Otherwise it is the position's slot minus the size plus the offset, scaled to pixels from R. Any
// x at or right of R is not stroked.
double LoggerDisplay::PositionMarkerX(int64_t span, int64_t offsetSlots, int64_t size) const {
    const auto L = static_cast<int64_t>(mDrawRect.L);
    const auto R = static_cast<int64_t>(mDrawRect.R);
    const double p = static_cast<double>(R - L) / static_cast<double>(std::max<int64_t>(span, 1));
    if (tracker->modeTimeCode.load(relaxed))
        return std::trunc(offsetSlots * p) - (R - L) / 10 + R;
    const int64_t position = tracker->position.load(relaxed) / SlotLength(sampleRate.load(relaxed));
    return std::trunc(static_cast<double>(position - size + offsetSlots) * p) + R;
}

void LoggerDisplay::PaintLoudnessCurves(cairo_t* context, double splitHeight) {
    const double T = mDrawRect.T;
    const double B = mDrawRect.B;
    // This sets the mapping from the curve's x extent and the dB range from offset - zoom to
    // offset, which the coverage and band painters after it use.
    MapHorizontal(curveStartX, T, curveEndX, B, offset - zoom, offset);
    HistoryDrawing::Picture& picture = drawing.graph;
    const HistoryDrawing::Curves& curves = picture.curves;
    CurveCoverage& mainCoverage = picture.mainCoverage;
    const std::vector<float>* main = showShortTerm   ? &curves.shortTerm
                                     : showMomentary ? &curves.momentary
                                                     : nullptr;
    if (main) {
        // The area at 100/255 under the line in the colour's own alpha, in one mask (one for each colour when
        // their alphas differ).
        auto trace = [&](const IARGB& colour) {
            DrawArrayCoverage(mainCoverage, mDrawRect, {3.0, colour.A / 255.0, 100.0 / 255.0, B},
                              main->data(), static_cast<int32_t>(main->size()));
        };
        const double split = T + splitHeight;
        trace(aboveSplitColour);
        // With equal alphas, one coverage is painted on both sides of the split. Otherwise it is
        // traced once in each colour's alpha, and each trace paints only its own side.
        if (aboveSplitColour.A == belowSplitColour.A) {
            mainCoverage.PaintSplit(context, split, aboveSplitColour, 1.0, belowSplitColour, 1.0);
        } else {
            mainCoverage.PaintSplit(context, split, aboveSplitColour, 1.0, belowSplitColour, 0.0);
            trace(belowSplitColour);
            mainCoverage.PaintSplit(context, split, aboveSplitColour, 0.0, belowSplitColour, 1.0);
        }
    }
    // The separate momentary line appears only beside short-term. When short-term is hidden,
    // momentary is the filled main curve.
    if (showShortTerm && showMomentary) {
        DrawArrayCoverage(picture.momentaryCoverage, mDrawRect, {2.0, 1.0, 0.0, B}, curves.momentary.data(),
                          static_cast<int32_t>(curves.momentary.size()));
        SetSourceColour(context, momentaryColour, 150.0 / 255.0);
        picture.momentaryCoverage.Paint(context);
    }
}

void LoggerDisplay::DrawCurves(double s, const LayerInputs& inputs) {
    // What the kept layer is compared by is what it is drawn from.
    const bool timeCode = inputs.timeCode;
    const double T = mDrawRect.T;
    const double R = mDrawRect.R;
    const double B = mDrawRect.B;

    // Sets the curve mapping for the marks and overlays too; they change only its value axis.
    PaintLoudnessCurves(context, s);

    if (showTruePeak) {
        y1 = B;
        y2 = T;
        rangeLow = 0;
        rangeHigh = B - T;
        // The band is a sixtieth of the height, at least 1 px: a height of 300 gives 5.
        const int32_t h = B - T < 60 ? 1 : static_cast<int32_t>(B - T) / 60;
        SetSourceColour(context, truePeakColour);
        PaintBandUnderCurve(context, {mDrawRect.L, mDrawRect.T, mDrawRect.R, mDrawRect.T + h},
                            truePeakMarks.data(), static_cast<int32_t>(truePeakMarks.size()));
    }
    // Paused spans, and in Time Code mode spans still warming up (every slot of a column in state 0).
    SetSourceColour(context, pauseColour, 20.0 / 255.0);
    PaintFlaggedColumns(context, mDrawRect, drawing.graph.curves.pauses, 1);
    if (timeCode) {
        cairo_set_source_rgba(context, 1.0, 25.0 / 255.0, 25.0 / 255.0, 20.0 / 255.0);
        PaintFlaggedColumns(context, mDrawRect, drawing.graph.curves.slotStates, 0);
    }

    const double x = PositionMarkerX(inputs.span, inputs.offsetSlots, inputs.size);
    // The marker is stroked only while it lies left of R.
    if (R > x)
        StrokePositionMarker(context, timeCode, inputs.markerRuns, inputs.notReady, x, T, B, 2.0);
}

void LoggerDisplay::DrawGrid(const IARGB& colour, double lineWidth, const IRECT& rect) {
    const MeterScaleSpan scale = ReadMeterScaleSpan(mPlug, targetLevel);
    const double T = mDrawRect.T;
    // q is pixels per dB: a height of 301, line width 1 and zoom 60 give 5. The 0.5 centres each
    // 1-px line on a pixel row.
    const double q = ((mDrawRect.B - T) - lineWidth) / std::max(scale.zoom, 1);
    SetSourceColour(context, colour);
    cairo_set_line_width(context, lineWidth);
    ForEachScaleMark(scale.top, scale.zoom, scale.markerLevel, [&](int32_t, int32_t index, int32_t step) {
        const double y = T + index * step * q + (scale.top % step) * q + 0.5;
        cairo_new_path(context);
        cairo_move_to(context, rect.L, y);
        cairo_line_to(context, rect.R, y);
        cairo_stroke(context);
    });
}

void LoggerDisplay::ValuesAtMouse(double& momentary, double& shortTerm, double& truePeak) const {
    // f is the mouse's fraction along the curves. The negated test also rejects the NaN or
    // infinity that a zero curve extent gives, leaving kNoValue.
    const double f = (mouseX - curveStartX) / (curveEndX - curveStartX);
    momentary = shortTerm = truePeak = kNoValue;
    const HistoryDrawing::Curves& curves = drawing.graph.curves;
    if (!(f >= 0.0 && f <= 1.0) || curves.momentary.empty() || curves.shortTerm.empty() ||
        curves.truePeak.empty())
        return;
    auto at = [f](const std::vector<float>& curve) {
        // The index is truncated: 500 points at f = 0.5 read element 249.
        return static_cast<double>(curve[static_cast<size_t>((curve.size() - 1) * f)]);
    };
    momentary = at(curves.momentary);
    shortTerm = at(curves.shortTerm);
    truePeak = at(curves.truePeak);
}

int64_t LoggerDisplay::SecondsAtMouse(int64_t span, int64_t offsetSlots, int64_t live, int64_t size) const {
    const double width = mDrawRect.R - mDrawRect.L;
    const double slotsPerPixel = width > 0 ? span / width : 0.0;
    // v is the slots back from the right edge plus the scroll offset. With a width of 500, a span
    // of 1000 and the mouse 100 px left of R, that is 200 slots, or 2 s after the division by 100.
    auto v = static_cast<int64_t>(std::trunc((mDrawRect.R - mouseX) * slotsPerPixel + offsetSlots));
    const bool timeCode = tracker->modeTimeCode.load(relaxed);
    const bool systemTime = tracker->modeSystemTime.load(relaxed);
    // In Time Code mode the result is the negated slot count, giving a time on the live end's
    // scale. In System Time mode the start of day, in slots, is also counted. Otherwise live minus
    // size is added, and the result counts seconds before the history's end, floored at 0.
    if (timeCode)
        v -= live;
    else if (systemTime)
        v -= live + static_cast<int64_t>(tracker->startSecondsOfDay.load(relaxed)) * 100;
    else
        v += live - size;
    v /= 100;
    return timeCode || systemTime ? -v : std::max<int64_t>(v, 0);
}

void LoggerDisplay::DrawLabelText(const char* label, const IRECT& cell) {
    if (!SelectFont(context, label, kHoverFontSize))
        return;
    // The baseline centres the font's height in a row of kRowHeight.
    const double y = cell.B - ((kRowHeight - fontExtents->height) / 2) - fontExtents->descent;
    SetSourceColour(context, kOpaqueWhite);
    cairo_move_to(context, cell.L, y);
    cairo_show_text(context, label);
    cairo_set_font_face(context, nullptr);
}

void LoggerDisplay::FormatValueText(double value, bool loudness, GrowableString& out) const {
    const bool relative = MeterParameterOn(mPlug, kParamRelativeScale);
    // In relative mode the target is subtracted: -18.4 against -23 prints "4.6 LU". The LK/LU and
    // LKFS/LUFS suffixes follow unitIsLK.
    if (value <= kLowestShown) {
        out.Set("-");
    } else {
        if (relative)
            value -= targetLevel->load(relaxed);
        out.SetFormatted(20, "%0.1f", value);
    }
    if (loudness) {
        const bool lk = unitIsLK->load(relaxed);
        out.Append(relative ? (lk ? " LK" : " LU") : (lk ? " LKFS" : " LUFS"));
    } else {
        out.Append(" dB");
    }
}

void LoggerDisplay::DrawValueText(double value, const IRECT& cell, bool loudness) {
    FormatValueText(value, loudness, text);
    DrawRightAligned(text.Get(), cell);
}

void LoggerDisplay::DrawRightAligned(const char* line, const IRECT& cell) {
    if (!SelectFont(context, line, kHoverFontSize))
        return;
    // Subtracting the bearing makes the ink, not the advance, end at the cell's right edge.
    const double x = cell.R - textExtents->width - textExtents->x_bearing;
    const double y = cell.B - ((kRowHeight - fontExtents->height) / 2) - fontExtents->descent;
    SetSourceColour(context, kOpaqueWhite);
    cairo_move_to(context, x, y);
    cairo_show_text(context, line);
    cairo_set_font_face(context, nullptr);
}

void LoggerDisplay::DrawPositionText(const IRECT& cell, int64_t span, int64_t offsetSlots, int64_t live,
                                     int64_t size) {
    const int64_t seconds = SecondsAtMouse(span, offsetSlots, live, size);
    if (tracker->modeTimeCode.load(relaxed) || tracker->modeSystemTime.load(relaxed))
        FormatClockTime(seconds, text);
    else
        FormatElapsedTime(seconds, text);
    DrawRightAligned(text.Get(), cell);
}

void LoggerDisplay::DrawHoverBox(const IRECT& textArea, IRECT box, int64_t span, int64_t offsetSlots,
                                 int64_t live, int64_t size) {
    const int32_t shown = int32_t{showMomentary} + int32_t{showShortTerm} + int32_t{showTruePeak};
    // The box shrinks a row for each value hidden: with only short-term shown, it is 40 px
    // shorter.
    box.B -= (3 - shown) * static_cast<int32_t>(kRowHeight);
    cairo_new_path(context);
    RoundedRectanglePath(context, box.L, box.T, box.R - box.L, box.B - box.T, 5.0);
    cairo_set_source_rgba(context, 0.0, 0.0, 0.0, 150.0 / 255.0);
    cairo_fill(context);

    double m = kNoValue;
    double st = kNoValue;
    double tp = kNoValue;
    ValuesAtMouse(m, st, tp);
    int32_t row = 0;
    auto cells = [&](IRECT& label, IRECT& value) {
        // Each call moves down one 20 px row; the label takes 20 px, and the value starts 30 px in
        // and runs to the right edge.
        const int32_t top = textArea.T + row * static_cast<int32_t>(kRowHeight);
        label = IRECT{textArea.L, top, textArea.L + 20, top + static_cast<int32_t>(kRowHeight)};
        value = IRECT{textArea.L + 30, top, textArea.R, top + static_cast<int32_t>(kRowHeight)};
        ++row;
    };
    IRECT label;
    IRECT value;
    cells(label, value);
    DrawLabelText("POS:", label);
    DrawPositionText(value, span, offsetSlots, live, size);
    if (showMomentary) {
        cells(label, value);
        DrawLabelText("M:", label);
        DrawValueText(m, value, true);
    }
    if (showShortTerm) {
        cells(label, value);
        DrawLabelText("S:", label);
        DrawValueText(st, value, true);
    }
    if (showTruePeak) {
        cells(label, value);
        DrawLabelText("TP:", label);
        DrawValueText(tp, value, false);
    }
}

void LoggerDisplay::OnMouseOver(int32_t x, int32_t y, IMouseState*) {
    mouseX = x;
    mouseY = y;
    // Once set, hovering stays true until OnMouseLeave.
    if (x > kHoverMinimumX)
        hovering = true;
    SetDirty(true);
}

void LoggerDisplay::OnMouseLeave() {
    hovering = false;
}

void LoggerDisplay::OnMouseDown(int32_t x, int32_t y, IMouseState* mouse) {
    // Only a left press starts a click or drag.
    if (!mouse || !mouse->L)
        return;
    pressX = x;
    pressY = y;
    mouseDown = true;
    // Vertical drags move the Offset from its value at the press.
    dragOffset = MeterParameterValue(mPlug, kParamOffset);
}

void LoggerDisplay::OnMouseUp(int32_t, int32_t, IMouseState*) {
    // A plain click or a horizontal drag turns tracking off; a vertical drag or a double click
    // does not.
    if (!verticalDrag && !doubleClicked)
        SetTracking(false);
    mouseDown = false;
    doubleClicked = false;
    directionDecided = false;
    horizontalDrag = false;
    verticalDrag = false;
}

void LoggerDisplay::OnMouseDoubleClick(int32_t, int32_t, IMouseState* mouse) {
    if (mouse && mouse->L) {
        SetTracking(true);
        // A double click resumes tracking and moves the view back to the live end.
        scrollOffset.store(0, relaxed);
        doubleClicked = true;
    }
    recomputeCurves.store(true, relaxed);
    SetDirty(true);
}

void LoggerDisplay::OnMouseDrag(int32_t x, int32_t y, int32_t dx, int32_t dy, IMouseState*) {
    const int32_t a = pressX - x;
    const int32_t b = pressY - y;
    if (!directionDecided) {
        // The direction is chosen once per press, on the first move of more than 1 px along the
        // dominant axis.
        if (std::abs(a) > 1 && std::abs(a) > std::abs(b)) {
            directionDecided = horizontalDrag = true;
            scrollOffset.fetch_sub(1, relaxed);
        } else if (std::abs(b) > 1 && std::abs(b) > std::abs(a)) {
            directionDecided = verticalDrag = true;
        }
    }
    if (horizontalDrag) {
        const double targetWidth = mTargetRect.R - mTargetRect.L;
        if (targetWidth > 0) {
            // The drag is converted from pixels to slots: a span of 1000 over 500 px and dx 10
            // moves 20 slots.
            const double slots = static_cast<double>(visibleSpan.load(relaxed)) / targetWidth * dx;
            scrollOffset.fetch_add(static_cast<int64_t>(std::trunc(slots)), relaxed);
        }
        SetTracking(false);
    } else if (verticalDrag) {
        const double height = mDrawRect.B - mDrawRect.T;
        const double currentZoom = MeterParameterValue(mPlug, kParamZoom);
        if (height > 0)
            dragOffset = std::max(currentZoom - 70.0, std::min(30.0, dragOffset + currentZoom / height * dy));
        ChangeParameterFromDisplay(mPlug, kParamOffset, dragOffset);
    }
    recomputeCurves.store(true, relaxed);
    SetDirty(true);
}

void LoggerDisplay::OnMouseWheel(int32_t x, int32_t, IMouseState*, int32_t notches) {
    const int32_t windowSize = static_cast<int32_t>(MeterParameterValue(mPlug, kParamWindowSize));
    ChangeParameterFromDisplay(mPlug, kParamWindowSize, static_cast<double>(windowSize) + notches);
    const int64_t newSpan = VisibleSpanOf(mPlug);
    const int64_t oldSpan = std::max<int64_t>(visibleSpan.load(relaxed), 1);
    if (tracking.load(relaxed)) {
        visibleSpan.store(newSpan, relaxed);
        int64_t current = scrollOffset.load(relaxed);
        while (current < 0) {
            // While tracking, only a negative offset is scaled with the span: -100 becomes -200
            // when the span doubles. The compare-exchange retries if another thread changed the
            // offset in between.
            const auto scaled = static_cast<int64_t>(
                std::trunc(static_cast<double>(newSpan) / static_cast<double>(oldSpan) * current));
            if (scrollOffset.compare_exchange_weak(current, scaled, relaxed))
                break;
        }
    } else {
        const double fromLeft = x - mDrawRect.L;
        const double width = mDrawRect.R - mDrawRect.L;
        const double f = fromLeft > 0 && width > 0 ? fromLeft / width : 0.0;
        // The slot under the mouse stays put: at f = 0.5, a span going from 1000 to 2000 lowers
        // the offset by 500, and the middle stays at live - 500 - offset.
        scrollOffset.fetch_sub(static_cast<int64_t>(std::trunc((newSpan - oldSpan) * (1.0 - f))), relaxed);
    }
    recomputeCurves.store(true, relaxed);
    SetDirty(true);
}

/*
 * Keeps the history reduction current and fills each picture's per-column curves from it with as
 * little work as possible. Open takes the history's changes, then opens the view, then feeds the
 * changes to the reduction. Reduce compares the picture's stored request and averages flag with
 * the new ones. From that it does nothing, re-reduces only the stale points, copies the other
 * picture's curves, or resamples everything.
 */
#include "meter/display/HistoryDrawing.h"

#include <algorithm>

void HistoryDrawing::Open(SlotHistory* source, std::optional<SlotHistory::View>& view) {
    if (!source)
        return;
    const HistoryReduction::Changes changes = reduction.TakeChanges(*source);
    view.emplace(*source);
    // The changes just taken are gone from the history: they reach the reduction whoever draws.
    if (view->Size() > 0)
        reduction.Update(*view, changes);
}

bool HistoryDrawing::Reduce(Picture& picture, const SlotHistory::View& view,
                            const HistoryReduction::Request& request, bool averages) {
    // The request's version is part of equality, so an unchanged reduction with an unchanged
    // request returns at once.
    if (request == picture.request && averages == picture.averages)
        return false;
    HistoryReduction::Request sameSlots = request;
    sameSlots.version = picture.request.version;
    // Equal but for the version, with averages both times, means only the reduction moved on.
    // `since` keeps the old version so that ResampleChanged can find the first stale point.
    const bool changedOnly = averages && picture.averages && sameSlots == picture.request;
    const uint64_t since = picture.request.version;
    picture.request = request;
    picture.averages = averages;
    ++picture.changes;
    if (!changedOnly) {
        const auto n = static_cast<size_t>(std::max(request.points, 0));
        Curves& curves = picture.curves;
        curves.shortTerm.assign(n, kNoValue);
        curves.momentary.assign(n, kNoValue);
        curves.truePeak.assign(n, 0.0f);
        curves.pauses.assign(n, 0);
        curves.slotStates.assign(request.slotStates ? n : 0, 0);
    }
    // With no points the request is still stored and true returned, leaving empty curves.
    if (request.points <= 0)
        return true;
    const HistoryReduction::Curves out = Outputs(picture, request, averages);
    // The graph's counterpart is the overview, and the overview's is the graph.
    const Picture& other = &picture == &graph ? overview : graph;
    if (changedOnly)
        reduction.ResampleChanged(view, request.start, request.count, request.points, out, since);
    else if (!averages || !CopyCurves(other, picture, request))
        reduction.Resample(view, request.start, request.count, request.points, out);
    return true;
}

HistoryReduction::Curves HistoryDrawing::Outputs(Picture& picture, const HistoryReduction::Request& request,
                                                 bool averages) {
    Curves& curves = picture.curves;
    return {.shortTermAverage = averages && request.shortTerm ? curves.shortTerm.data() : nullptr,
            .momentaryAverage = averages && request.momentary ? curves.momentary.data() : nullptr,
            .truePeakMaximum = request.truePeak ? curves.truePeak.data() : nullptr,
            .pauseMaximum = curves.pauses.data(),
            .slotStateMaximum = request.slotStates ? curves.slotStates.data() : nullptr};
}

bool HistoryDrawing::CopyCurves(const Picture& from, Picture& to, const HistoryReduction::Request& request) {
    if (!(from.request == request) || !from.averages)
        return false;
    to.curves = from.curves;
    return true;
}

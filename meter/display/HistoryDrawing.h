#pragma once

#include "meter/display/CurveCoverage.h"
#include "meter/display/HistoryReduction.h"
#include "meter/display/KeptLayer.h"
#include "meter/engine/SlotHistory.h"

#include <cstdint>
#include <optional>
#include <vector>

// What the history graph and its overview keep from frame to frame, in one place: the reduction of the
// histories, and for each picture its per-pixel curves and the coverage masks of its loudness lines, and the
// graph's composed layer. The graph owns it; the overview reaches it through the graph. Editor thread only.
//
// Each link of the chain is kept under the key of the link before it, so that a frame redoes only what the
// changes reach:
//
//     histories' changes (layout generation, rewritten range) ─► reduction, as of Version()
//     Request (version, slots, points, curves shown)          ─► a picture's curves, counted by `changes`
//     the curves' points, column by column                    ─► the coverage masks (CurveCoverage)
//     the graph's `changes` and everything else it draws      ─► the kept layer (LoggerDisplay)
class HistoryDrawing {
public:
    // A loudness curve's value where it has none.
    static constexpr float kNoValue = -100.0f;

    // One value per pixel column: the loudness averages (kNoValue where none), the true-peak maxima as
    // reduced, and the maxima of the pause flags and (Time Code mode) of the slot states; empty when not
    // drawn.
    struct Curves {
        std::vector<float> shortTerm;
        std::vector<float> momentary;
        std::vector<float> truePeak;
        std::vector<int32_t> pauses;
        std::vector<int32_t> slotStates;
    };

    // What one picture draws from.
    struct Picture {
        Curves curves;
        // The coverage of the main loudness curve (line and area) and of the momentary line.
        CurveCoverage mainCoverage;
        CurveCoverage momentaryCoverage;
        // Goes up whenever Reduce writes the curves.
        uint64_t changes = 0;

    private:
        friend class HistoryDrawing;
        HistoryReduction::Request request;
        // The loudness curves hold the reduction's averages (not values the caller wrote).
        bool averages = false;
    };

    // Brings the reduction up to date with `source` and opens the view the frame reads: the changes are taken
    // first and the view second (see HistoryReduction). `view` stays empty without a source.
    void Open(SlotHistory* source, std::optional<SlotHistory::View>& view);

    // Makes `picture`'s curves those of `request` at the reduction's version. Nothing is done when they are
    // already; after the reduction moved on with the same request, only the points that a rewrite reached
    // are reduced again; the other picture's curves are copied when it holds the same; else all is reduced.
    // Without `averages` the loudness curves are left at -100 for the caller to fill (interpolated from the
    // slots). True when the curves were written.
    bool Reduce(Picture& picture, const SlotHistory::View& view, const HistoryReduction::Request& request,
                bool averages);

    HistoryReduction reduction;
    Picture graph;
    Picture overview;
    // The graph as composed before its hover overlay.
    KeptLayer graphLayer;

private:
    static HistoryReduction::Curves Outputs(Picture& picture, const HistoryReduction::Request& request,
                                            bool averages);
    // Copies `from`'s curves into `to` when `from` holds the reduction's averages for `request`.
    static bool CopyCurves(const Picture& from, Picture& to, const HistoryReduction::Request& request);
};

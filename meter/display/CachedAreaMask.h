#pragma once

#include "framework/graphics/IRECT.h"

#include <cairo.h>

#include <vector>

// A filled area's coverage, kept in an 8-bit mask from one draw to the next: an area whose path is the same
// as last time is painted through the kept mask instead of being filled again. Made for the history graph's
// overlays of flagged spans (paused, warming up), whose narrow full-height spikes cost far more to fill than
// to paint through a mask, and which seldom change between frames. Editor thread only.
class CachedAreaMask {
public:
    CachedAreaMask() = default;
    CachedAreaMask(const CachedAreaMask&) = delete;
    CachedAreaMask& operator=(const CachedAreaMask&) = delete;
    ~CachedAreaMask();

    // Fills `path` (nonzero winding, the context's antialiasing) with the context's source, within `area`
    // (the context's clip must lie within it); leaves the context without a path.
    void Fill(cairo_t* context, const cairo_path_t* path, const IRECT& area);

private:
    bool Holds(const cairo_path_t* path, const IRECT& area);
    void Render(cairo_t* context, const cairo_path_t* path, const IRECT& area);

    cairo_surface_t* mask = nullptr;
    bool held = false;
    IRECT maskArea{};
    // The kept mask's path, and the path to compare with it (kept to reuse its storage).
    std::vector<double> maskPath;
    std::vector<double> candidate;
};

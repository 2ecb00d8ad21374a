#pragma once

#include "framework/graphics/IRECT.h"

#include <cairo.h>

#include <cstdint>
#include <vector>

// A rectangle of a 32-bit image surface as a control composed it, kept so that a draw which would compose
// the same again can copy it back instead: the pixels the control found there (what the controls below it
// drew) and the pixels it left there. Copying back is allowed only while the pixels found are the same as
// those found when it was kept, so nothing drawn below the control can go stale. Editor thread only.
class KeptLayer {
public:
    // Keeps what the rectangle holds now as what the control found there (before it draws), dropping any
    // composed pixels kept before. False when the surface is not a 32-bit image surface.
    bool KeepFound(cairo_surface_t* surface, const IRECT& rect);
    // Keeps what the same rectangle holds now as what the control composed (after it drew); only after
    // KeepFound on the same surface.
    void KeepComposed(cairo_surface_t* surface);
    // Writes the composed pixels back when they are kept for this surface and rectangle and the rectangle
    // holds what the control found there when they were kept; true when it did.
    bool Restore(cairo_surface_t* surface, const IRECT& rect);
    void Forget();

private:
    // The rectangle within the surface, in whole pixels; empty when it lies outside.
    static IRECT OnSurface(cairo_surface_t* surface, const IRECT& rect);
    // The kept area's pixels of the surface, row after row.
    void CopyArea(cairo_surface_t* surface, std::vector<uint32_t>& to) const;

    cairo_surface_t* keptSurface = nullptr;
    IRECT area{};
    int32_t surfaceWidth = 0;
    int32_t surfaceHeight = 0;
    int32_t surfaceStride = 0;
    bool composedKept = false;
    std::vector<uint32_t> found;
    std::vector<uint32_t> composed;
};

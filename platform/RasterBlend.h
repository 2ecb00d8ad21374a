#pragma once
// Pixel blending and coverage masks shared by Raster's sources.

#include "platform/Raster.h"

#include <cairo.h>

#include <cstdint>

namespace platform::raster {

// Mixes the colour into the pixel by weight (0 to 1), each of the four bytes alike.
inline uint32_t Mix(uint32_t pixel, uint32_t colour, float weight) {
    if (weight >= 1.0f)
        return colour;
    if (weight <= 0.0f)
        return pixel;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float d = static_cast<float>((pixel >> shift) & 0xFF);
        const float s = static_cast<float>((colour >> shift) & 0xFF);
        const auto v = static_cast<uint32_t>(d + (s - d) * weight + 0.5f);
        out |= (v > 255 ? 255u : v) << shift;
    }
    return out;
}

// The weight of a colour drawn with an opacity in a mode.
inline float Weight(uint32_t colour, float opacity, int mode) {
    if (mode & Raster_ModeUseAlpha)
        return opacity * static_cast<float>(colour >> 24) / 255.0f;
    return opacity;
}

// An 8-bit coverage mask over the part of a bitmap that a shape may touch, drawn with cairo in bitmap
// coordinates; Apply blends the colour by coverage into the bitmap.
class CoverageMask {
public:
    // area: the shape's bounds; the mask covers their overlap with the bitmap.
    CoverageMask(Raster_Bitmap* bitmap, const platform::Rect& area);
    ~CoverageMask();
    CoverageMask(const CoverageMask&) = delete;
    CoverageMask& operator=(const CoverageMask&) = delete;

    // Null when the shape lies outside the bitmap; the context is translated to bitmap coordinates.
    cairo_t* Context() { return context; }
    void Apply(uint32_t colour, float weight);

private:
    Raster_Bitmap* bitmap;
    platform::Rect area;
    cairo_surface_t* surface = nullptr;
    cairo_t* context = nullptr;
};

} // namespace platform::raster

/*
 * Keeps two copies of one rectangle of a 32-bit image surface. KeepFound stores what lies there
 * before a control draws, and KeepComposed stores what is there after. Restore writes the composed
 * copy back only for the same surface, width, height, stride and clipped rectangle, and only while
 * the surface still holds exactly the found pixels. The order is KeepFound, draw, KeepComposed.
 * KeepFound and Forget both drop any composed copy.
 */
#include "meter/display/KeptLayer.h"

#include <algorithm>
#include <cstring>

namespace {

// A row starts stride bytes after the one above it, and x then counts 32-bit pixels within that
// row.
uint32_t* RowOf(cairo_surface_t* surface, int32_t y, int32_t x) {
    unsigned char* data = cairo_image_surface_get_data(surface);
    return reinterpret_cast<uint32_t*>(data + static_cast<std::ptrdiff_t>(y) *
                                                  cairo_image_surface_get_stride(surface)) +
           x;
}

} // namespace

IRECT KeptLayer::OnSurface(cairo_surface_t* surface, const IRECT& rect) {
    const int32_t width = cairo_image_surface_get_width(surface);
    const int32_t height = cairo_image_surface_get_height(surface);
    // The rectangle is clamped into the surface: L = -10 and R = 50 on a surface 40 wide become 0
    // and 40. An inverted or fully clipped rectangle becomes the empty IRECT.
    IRECT on{std::clamp(rect.L, 0, width), std::clamp(rect.T, 0, height), std::clamp(rect.R, 0, width),
             std::clamp(rect.B, 0, height)};
    if (on.R <= on.L || on.B <= on.T)
        return IRECT{};
    return on;
}

bool KeptLayer::KeepFound(cairo_surface_t* surface, const IRECT& rect) {
    Forget();
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return false;
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32)
        return false;
    // The flush puts drawing still pending in cairo into memory before the pixels are read.
    cairo_surface_flush(surface);
    if (!cairo_image_surface_get_data(surface))
        return false;
    keptSurface = surface;
    area = OnSurface(surface, rect);
    surfaceWidth = cairo_image_surface_get_width(surface);
    surfaceHeight = cairo_image_surface_get_height(surface);
    surfaceStride = cairo_image_surface_get_stride(surface);
    CopyArea(surface, found);
    return true;
}

void KeptLayer::KeepComposed(cairo_surface_t* surface) {
    if (!keptSurface || surface != keptSurface)
        return;
    cairo_surface_flush(surface);
    CopyArea(surface, composed);
    composedKept = true;
}

bool KeptLayer::Restore(cairo_surface_t* surface, const IRECT& rect) {
    // The area and the packed copies were derived for that exact geometry, so any change in size,
    // stride or rectangle refuses the restore.
    if (!composedKept || surface != keptSurface || cairo_image_surface_get_width(surface) != surfaceWidth ||
        cairo_image_surface_get_height(surface) != surfaceHeight ||
        cairo_image_surface_get_stride(surface) != surfaceStride || OnSurface(surface, rect) != area)
        return false;
    cairo_surface_flush(surface);
    const int32_t width = area.R - area.L;
    for (int32_t y = area.T; y < area.B; ++y) {
        // Every row is compared before any row is written, so a mismatch leaves the surface
        // untouched rather than half restored.
        if (std::memcmp(&found[static_cast<size_t>(y - area.T) * width], RowOf(surface, y, area.L),
                        sizeof(uint32_t) * width) != 0)
            return false;
    }
    for (int32_t y = area.T; y < area.B; ++y)
        std::memcpy(RowOf(surface, y, area.L), &composed[static_cast<size_t>(y - area.T) * width],
                    sizeof(uint32_t) * width);
    // The pixels were written behind cairo's back, so the rectangle is marked dirty for cairo to
    // take them up.
    cairo_surface_mark_dirty_rectangle(surface, area.L, area.T, width, area.B - area.T);
    return true;
}

void KeptLayer::CopyArea(cairo_surface_t* surface, std::vector<uint32_t>& to) const {
    const int32_t width = area.R - area.L;
    // The copies are packed at width pixels per row, without the surface's stride padding.
    to.resize(static_cast<size_t>(width) * (area.B - area.T));
    for (int32_t y = area.T; y < area.B; ++y)
        std::memcpy(&to[static_cast<size_t>(y - area.T) * width], RowOf(surface, y, area.L),
                    sizeof(uint32_t) * width);
}

void KeptLayer::Forget() {
    keptSurface = nullptr;
    composedKept = false;
}

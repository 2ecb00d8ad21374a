/*
 * Fill paints a path's area through an 8-bit mask that is kept from one call to the next. Holds
 * compares the area and the path, flattened to plain numbers, with those of the kept mask. Render
 * redraws the mask only when they differ. When no mask could be made, Fill falls back to filling
 * the path directly.
 */
#include "meter/display/CachedAreaMask.h"

#include <algorithm>

namespace {

// A path's elements as numbers only: a header's type and length, a point's coordinates (a header does not
// fill its union, so the raw bytes cannot be compared).
void Flatten(const cairo_path_t* path, std::vector<double>& out) {
    out.clear();
    // Steps by each element's header length, taking at least 1 so that a zero length cannot stall
    // the loop.
    for (int i = 0; i < path->num_data; i += std::max(path->data[i].header.length, 1)) {
        const cairo_path_data_t& header = path->data[i];
        out.push_back(static_cast<double>(header.header.type));
        out.push_back(static_cast<double>(header.header.length));
        // The num_data bound keeps a last element whose length runs past the array from being read
        // beyond its end.
        for (int k = 1; k < header.header.length && i + k < path->num_data; ++k) {
            out.push_back(path->data[i + k].point.x);
            out.push_back(path->data[i + k].point.y);
        }
    }
}

} // namespace

CachedAreaMask::~CachedAreaMask() {
    if (mask)
        cairo_surface_destroy(mask);
}

bool CachedAreaMask::Holds(const cairo_path_t* path, const IRECT& area) {
    if (!held || area != maskArea)
        return false;
    Flatten(path, candidate);
    return candidate == maskPath;
}

void CachedAreaMask::Render(cairo_t* context, const cairo_path_t* path, const IRECT& area) {
    // An inverted area gives a 0 by 0 mask instead of a negative size.
    const int width = std::max(area.R - area.L, 0);
    const int height = std::max(area.B - area.T, 0);
    if (!mask || cairo_image_surface_get_width(mask) != width ||
        cairo_image_surface_get_height(mask) != height) {
        if (mask)
            cairo_surface_destroy(mask);
        mask = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    }
    // Cleared before drawing so that a failed render is never taken for a valid mask on the next
    // call.
    held = false;
    cairo_t* m = cairo_create(mask);
    cairo_set_operator(m, CAIRO_OPERATOR_CLEAR);
    cairo_paint(m);
    cairo_set_operator(m, CAIRO_OPERATOR_OVER);
    // Copying the antialiasing and tolerance makes the mask's coverage match what a direct fill on
    // the context would give.
    cairo_set_antialias(m, cairo_get_antialias(context));
    cairo_set_tolerance(m, cairo_get_tolerance(context));
    cairo_translate(m, -area.L, -area.T);
    cairo_append_path(m, path);
    cairo_set_source_rgba(m, 0.0, 0.0, 0.0, 1.0);
    cairo_fill(m);
    const bool ok = cairo_status(m) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(m);
    cairo_surface_flush(mask);
    if (ok && cairo_surface_status(mask) == CAIRO_STATUS_SUCCESS) {
        Flatten(path, maskPath);
        maskArea = area;
        held = true;
    }
}

void CachedAreaMask::Fill(cairo_t* context, const cairo_path_t* path, const IRECT& area) {
    // Drops any path the caller left, so the direct fill below draws this path alone.
    cairo_new_path(context);
    if (!Holds(path, area))
        Render(context, path, area);
    if (held) {
        cairo_mask_surface(context, mask, area.L, area.T);
        return;
    }
    // No mask to be had (out of memory): fill directly.
    cairo_append_path(context, path);
    cairo_fill(context);
}

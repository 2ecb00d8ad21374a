#pragma once

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

// Helpers of the tests that compare pixels blended straight into an image with cairo's.

inline uint32_t& PixelAt(cairo_surface_t* surface, int32_t x, int32_t y) {
    unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    return reinterpret_cast<uint32_t*>(row)[x];
}

// The largest difference of a byte between two pictures of the same size (the unused byte of RGB24 aside).
inline int32_t LargestDifference(cairo_surface_t* a, cairo_surface_t* b) {
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const bool withAlpha = cairo_image_surface_get_format(a) == CAIRO_FORMAT_ARGB32;
    int32_t largest = 0;
    for (int32_t y = 0; y < cairo_image_surface_get_height(a); ++y) {
        for (int32_t x = 0; x < cairo_image_surface_get_width(a); ++x) {
            for (const int32_t shift : {0, 8, 16, 24}) {
                if (shift == 24 && !withAlpha)
                    continue;
                const auto one = static_cast<int32_t>((PixelAt(a, x, y) >> shift) & 0xFF);
                const auto other = static_cast<int32_t>((PixelAt(b, x, y) >> shift) & 0xFF);
                largest = std::max(largest, std::abs(one - other));
            }
        }
    }
    return largest;
}

// Calls paint(context) on a recording surface, a target that the direct blend does not serve, so that
// everything goes through cairo, and replays the recording onto `target`.
template <typename Paint> void PaintThroughCairo(cairo_surface_t* target, Paint&& paint) {
    cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    cairo_t* context = cairo_create(recording);
    paint(context);
    cairo_destroy(context);
    context = cairo_create(target);
    cairo_set_source_surface(context, recording, 0, 0);
    cairo_paint(context);
    cairo_destroy(context);
    cairo_surface_destroy(recording);
}

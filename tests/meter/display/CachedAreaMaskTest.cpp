#include "meter/display/CachedAreaMask.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kWidth = 120;
constexpr int kHeight = 90;

// The path that `build` makes on a scratch context.
template <typename Build> cairo_path_t* PathOf(Build build) {
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* context = cairo_create(scratch);
    build(context);
    cairo_path_t* path = cairo_copy_path(context);
    cairo_destroy(context);
    cairo_surface_destroy(scratch);
    return path;
}

// A comb of narrow spikes over a base line, like the graph's pause overlay; `shift` moves the spikes.
cairo_path_t* SpikePath(double shift, const IRECT& area) {
    return PathOf([&](cairo_t* context) {
        cairo_move_to(context, area.L, area.B);
        for (int i = 0; i < 12; ++i) {
            const double x = area.L + 5.0 + i * 8.3 + shift;
            cairo_line_to(context, x, area.B);
            cairo_line_to(context, x + 1.2, area.T + 3.5);
            cairo_line_to(context, x + 2.7, area.B);
        }
        cairo_line_to(context, area.R, area.B);
        cairo_close_path(context);
    });
}

struct Canvas {
    Canvas()
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight)),
          context(cairo_create(surface)) {}
    ~Canvas() {
        cairo_destroy(context);
        cairo_surface_destroy(surface);
    }
    // A grey background, clipped to the area, and the fill colour the graph uses for its overlay.
    void Prepare(const IRECT& area) {
        cairo_reset_clip(context);
        cairo_set_source_rgb(context, 0.3, 0.2, 0.1);
        cairo_paint(context);
        cairo_rectangle(context, area.L, area.T, area.R - area.L, area.B - area.T);
        cairo_clip(context);
        cairo_set_source_rgba(context, 1.0, 1.0, 1.0, 20.0 / 255.0);
    }
    std::vector<uint32_t> Pixels() {
        cairo_surface_flush(surface);
        std::vector<uint32_t> pixels;
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        for (int y = 0; y < kHeight; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
            pixels.insert(pixels.end(), row, row + kWidth);
        }
        return pixels;
    }
    cairo_surface_t* surface;
    cairo_t* context;
};

// Largest difference of any channel of any pixel.
int LargestDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int largest = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        for (int shift = 0; shift < 32; shift += 8) {
            const int d =
                std::abs(static_cast<int>((a[i] >> shift) & 0xff) - static_cast<int>((b[i] >> shift) & 0xff));
            largest = d > largest ? d : largest;
        }
    }
    return largest;
}

// Fill after fill through one mask, each compared with filling the same path directly: a path or an area
// that changed is never painted from the mask kept for the one before.
TEST(CachedAreaMask, PaintsWhatAFillWouldAcrossChangingPathsAndAreas) {
    struct Step {
        const char* what;
        double shift;
        IRECT area;
    };
    const Step steps[] = {
        {"first fill", 0.0, {10, 10, 110, 80}},
        {"same path again", 0.0, {10, 10, 110, 80}},
        {"spikes moved", 3.4, {10, 10, 110, 80}},
        {"spikes moved back", 0.0, {10, 10, 110, 80}},
        {"area moved, same size", 0.0, {5, 4, 105, 74}},
        {"area resized", 1.0, {0, 0, 118, 88}},
        {"same path, larger area again", 1.0, {0, 0, 118, 88}},
    };
    CachedAreaMask mask;
    Canvas cached;
    Canvas direct;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        cairo_path_t* path = SpikePath(step.shift, step.area);
        cached.Prepare(step.area);
        mask.Fill(cached.context, path, step.area);
        direct.Prepare(step.area);
        cairo_append_path(direct.context, path);
        cairo_fill(direct.context);
        EXPECT_LE(LargestDifference(cached.Pixels(), direct.Pixels()), 1);
        EXPECT_FALSE(cairo_has_current_point(cached.context));
        cairo_path_destroy(path);
    }
}

// A path with no area (every flag clear: the curve runs along the base) paints nothing.
TEST(CachedAreaMask, AFlatPathPaintsNothing) {
    const IRECT area{10, 10, 110, 80};
    cairo_path_t* path = PathOf([&](cairo_t* context) {
        cairo_move_to(context, area.L, area.B);
        cairo_line_to(context, area.R, area.B);
        cairo_line_to(context, area.L, area.B);
        cairo_close_path(context);
    });

    CachedAreaMask mask;
    Canvas canvas;
    canvas.Prepare(area);
    const std::vector<uint32_t> before = canvas.Pixels();
    mask.Fill(canvas.context, path, area);
    EXPECT_EQ(LargestDifference(canvas.Pixels(), before), 0);
    cairo_path_destroy(path);
}

} // namespace

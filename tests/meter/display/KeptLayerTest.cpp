#include "meter/display/KeptLayer.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>

namespace {

// A small back buffer whose pixels the test sets and reads directly.
class Surface {
public:
    Surface(int32_t width, int32_t height)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)) {}
    ~Surface() { cairo_surface_destroy(surface); }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    uint32_t& At(int32_t x, int32_t y) {
        unsigned char* row =
            cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        return reinterpret_cast<uint32_t*>(row)[x];
    }
    void Fill(uint32_t value) {
        cairo_surface_flush(surface);
        for (int32_t y = 0; y < cairo_image_surface_get_height(surface); ++y) {
            for (int32_t x = 0; x < cairo_image_surface_get_width(surface); ++x)
                At(x, y) = value;
        }
        cairo_surface_mark_dirty(surface);
    }

    cairo_surface_t* surface;
};

// A rectangle reaching past the surface's right and bottom edges: only its part on the surface is kept and
// written back, and only while that part holds what was found there.
TEST(KeptLayer, CopiesBackWhatWasComposedWhileWhatLayBeneathIsTheSame) {
    Surface back(20, 10);
    const IRECT rect{12, 4, 30, 16};
    KeptLayer layer;
    back.Fill(0x101010);
    ASSERT_TRUE(layer.KeepFound(back.surface, rect));
    back.At(15, 6) = 0xff0000;
    back.At(19, 9) = 0x00ff00;
    layer.KeepComposed(back.surface);

    back.Fill(0x101010);
    EXPECT_TRUE(layer.Restore(back.surface, rect));
    EXPECT_EQ(back.At(15, 6), 0xff0000u);
    EXPECT_EQ(back.At(19, 9), 0x00ff00u);
    EXPECT_EQ(back.At(11, 6), 0x101010u); // left of the rectangle: untouched

    // Something else beneath, another rectangle or another surface: nothing is written.
    back.Fill(0x101010);
    back.At(12, 4) = 0x202020;
    EXPECT_FALSE(layer.Restore(back.surface, rect));
    EXPECT_EQ(back.At(15, 6), 0x101010u);
    back.Fill(0x101010);
    EXPECT_FALSE(layer.Restore(back.surface, IRECT{11, 4, 30, 16}));
    Surface other(20, 10);
    other.Fill(0x101010);
    EXPECT_FALSE(layer.Restore(other.surface, rect));

    // Forgotten, or found again without being composed: nothing to copy back.
    layer.Forget();
    EXPECT_FALSE(layer.Restore(back.surface, rect));
    ASSERT_TRUE(layer.KeepFound(back.surface, rect));
    EXPECT_FALSE(layer.Restore(back.surface, rect));
}

TEST(KeptLayer, KeepsNothingOfARectangleOffTheSurfaceOrOfASurfaceWithoutPixelsToCopy) {
    Surface back(20, 10);
    back.Fill(0x101010);
    KeptLayer layer;
    ASSERT_TRUE(layer.KeepFound(back.surface, IRECT{25, 12, 40, 20}));
    layer.KeepComposed(back.surface);
    EXPECT_EQ(back.At(19, 9), 0x101010u);

    cairo_surface_t* alpha = cairo_image_surface_create(CAIRO_FORMAT_A8, 20, 10);
    EXPECT_FALSE(layer.KeepFound(alpha, IRECT{0, 0, 10, 10}));
    layer.KeepComposed(alpha);
    EXPECT_FALSE(layer.Restore(alpha, IRECT{0, 0, 10, 10}));
    cairo_surface_destroy(alpha);
    EXPECT_FALSE(layer.KeepFound(nullptr, IRECT{0, 0, 10, 10}));
}

} // namespace

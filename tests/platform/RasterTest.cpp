/*
 * Tests of the Raster_ drawing functions over two bitmap kinds: Raster_SysBitmap, sized when
 * constructed and holding pixels and a device context, and Raster_MemBitmap, which starts empty
 * and is sized by Resize. Pixels are 32-bit values read with PixelAt, with alpha in the top byte
 * as kRed and kBlue are written. The tests check row spans, fill modes and opacity, that no
 * primitive writes into the row padding, line ends and dashes, triangle filling, blits with
 * clipping and alpha, and PNG loading from a module resource.
 */
#include "platform/Raster.h"
#include "platform/System.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;

// Walks width by height only, so the padding past the width in each row is never counted.
int CountPixels(const Raster_Bitmap& bitmap, uint32_t value) {
    int count = 0;
    for (int y = 0; y < bitmap.GetHeight(); ++y)
        for (int x = 0; x < bitmap.GetWidth(); ++x)
            count += bitmap.PixelAt(x, y) == value;
    return count;
}

// Shift 0, 8, 16 or 24 picks one byte of the pixel.
int Channel(uint32_t pixel, int shift) {
    return static_cast<int>((pixel >> shift) & 0xFF);
}

TEST(RasterBitmap, RowSpanIsWidthRoundedUpToFourPixels) {
    struct Case {
        int width, height, rowSpan;
    };
    // For example width 935 rounds up to 936 and width 5 to 8.
    for (const Case c : {Case{1, 1, 4}, Case{4, 2, 4}, Case{5, 3, 8}, Case{935, 575, 936}, Case{7, 1, 8}}) {
        Raster_SysBitmap bitmap(c.width, c.height);
        EXPECT_EQ(bitmap.GetRowSpan(), c.rowSpan) << c.width;
        EXPECT_EQ(bitmap.GetWidth(), c.width);
        EXPECT_EQ(bitmap.GetHeight(), c.height);
        ASSERT_NE(bitmap.GetPixels(), nullptr);
        EXPECT_NE(bitmap.GetDC(), nullptr);
    }
}

TEST(RasterBitmap, SizeBelowOneLeavesNoPixels) {
    // A zero or negative side gives no pixels and no device context.
    for (const auto& [width, height] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{-3, 5}}) {
        Raster_SysBitmap bitmap(width, height);
        EXPECT_EQ(bitmap.GetPixels(), nullptr);
        EXPECT_EQ(bitmap.GetDC(), nullptr);
        // Drawing into it is harmless.
        Raster_FillRect(&bitmap, 0, 0, 5, 5, kRed, 1.0f, Raster_ModeCopy);
        Raster_Line(&bitmap, 0, 0, 5, 5, kRed, 1.0f, Raster_ModeCopy, true);
    }
}

TEST(RasterBitmap, MemBitmapStartsEmptyAndResizesCleared) {
    Raster_MemBitmap bitmap;
    EXPECT_EQ(bitmap.GetPixels(), nullptr);
    // Width 6 gives row span 8; the clear paints 6×2 = 12 pixels, and a resize to 3×3 leaves all 9
    // cleared to 0.
    bitmap.Resize(6, 2);
    EXPECT_EQ(bitmap.GetRowSpan(), 8);
    Raster_Clear(&bitmap, kRed);
    EXPECT_EQ(CountPixels(bitmap, kRed), 12);
    bitmap.Resize(3, 3);
    EXPECT_EQ(CountPixels(bitmap, 0), 9);
}

TEST(RasterFill, ModesAndOpacity) {
    struct Case {
        const char* name;
        uint32_t colour;
        float opacity;
        int mode;
        uint32_t expected; // over a black opaque pixel
        int tolerance;
    };
    // Copy mode writes the colour, its alpha byte included, unchanged; half opacity over black
    // gives about 0x80 red. The tolerance of 1 allows for rounding.
    const Case cases[] = {
        {"copy writes the colour", 0x80FF7F00, 1.0f, Raster_ModeCopy, 0x80FF7F00, 0},
        {"opaque colour with alpha mode", 0xFFFF7F00, 1.0f, Raster_ModeUseAlpha, 0xFFFF7F00, 0},
        {"half opacity", 0xFFFF0000, 0.5f, Raster_ModeCopy, 0xFF800000, 1},
        {"alpha mode halves by alpha", 0x80FF0000, 1.0f, Raster_ModeUseAlpha, 0xC0800000, 1},
        {"zero opacity leaves the pixel", 0xFFFFFFFF, 0.0f, Raster_ModeCopy, 0xFF000000, 0},
    };
    for (const Case& c : cases) {
        Raster_MemBitmap bitmap;
        bitmap.Resize(4, 4);
        Raster_Clear(&bitmap, 0xFF000000);
        Raster_FillRect(&bitmap, 1, 1, 2, 2, c.colour, c.opacity, c.mode);
        const uint32_t got = bitmap.PixelAt(1, 1);
        for (int shift = 0; shift < 32; shift += 8)
            EXPECT_NEAR(Channel(got, shift), Channel(c.expected, shift), c.tolerance) << c.name;
        // Pixels outside the 2×2 rectangle stay black.
        EXPECT_EQ(bitmap.PixelAt(0, 0), 0xFF000000u) << c.name;
        EXPECT_EQ(bitmap.PixelAt(3, 3), 0xFF000000u) << c.name;
    }
}

TEST(RasterClipping, EveryPrimitiveStaysInsideItsBitmap) {
    // A bitmap with a row span wider than its width: the padding column must stay untouched.
    struct Case {
        const char* name;
        void (*draw)(Raster_Bitmap*);
        int expectInside; // pixels that must be painted
    };
    // Fill over every edge paints all 50; the huge fill from (2,2) paints 8×3 = 24 without its
    // size overflowing; the line along row 2 paints all 10.
    const Case cases[] = {
        {"fill over every edge", [](Raster_Bitmap* b) { Raster_FillRect(b, -5, -5, 100, 100, kRed, 1, 0); },
         50},
        {"fill far outside", [](Raster_Bitmap* b) { Raster_FillRect(b, 20, 20, 5, 5, kRed, 1, 0); }, 0},
        {"fill with huge size",
         [](Raster_Bitmap* b) { Raster_FillRect(b, 2, 2, 2147483647, 2147483647, kRed, 1, 0); }, 24},
        {"line across", [](Raster_Bitmap* b) { Raster_Line(b, -100, 2, 100, 2, kRed, 1, 0, false); }, 10},
        {"line with far ends",
         [](Raster_Bitmap* b) { Raster_Line(b, -2000000000, 0, 2000000000, 4, kRed, 1, 0, false); }, 1},
        {"antialiased line across",
         [](Raster_Bitmap* b) { Raster_Line(b, -100, 2, 100, 2, kRed, 1, 0, true); }, 1},
        {"dashed line across", [](Raster_Bitmap* b) { Raster_DashedLine(b, -100, 3, 100, 3, 2, 2, kRed, 1); },
         1},
        {"triangle over the corner",
         [](Raster_Bitmap* b) { Raster_FillTriangle(b, -50, -50, 60, -50, -50, 60, kRed, 1, 0); }, 30},
    };
    for (const Case& c : cases) {
        Raster_MemBitmap bitmap;
        // Width 10 rounds up to 12, so columns 10 and 11 are padding that must stay 0.
        bitmap.Resize(10, 5); // row span 12
        c.draw(&bitmap);
        const uint32_t* pixels = bitmap.GetPixels();
        for (int y = 0; y < 5; ++y)
            for (int x = 10; x < 12; ++x)
                EXPECT_EQ(pixels[y * 12 + x], 0u) << c.name << " wrote padding at " << x << "," << y;
        // Painted pixels are the 50 minus those still 0.
        EXPECT_GE(50 - CountPixels(bitmap, 0), c.expectInside) << c.name;
    }
}

TEST(RasterLine, AliasedLinesIncludeBothEnds) {
    Raster_MemBitmap bitmap;
    bitmap.Resize(10, 10);
    Raster_Line(&bitmap, 1, 1, 8, 1, kRed, 1.0f, Raster_ModeCopy, false);
    Raster_Line(&bitmap, 8, 8, 1, 8, kRed, 1.0f, Raster_ModeCopy, false); // drawn right to left
    Raster_Line(&bitmap, 0, 0, 9, 9, kBlue, 1.0f, Raster_ModeCopy, false);
    for (int x = 1; x <= 8; ++x) {
        // The ends are skipped because the blue diagonal paints over (1,1) and (8,8), which is why
        // the count takes 2 from the red.
        if (x != 1 && x != 8) {
            EXPECT_EQ(bitmap.PixelAt(x, 1), kRed) << x;
            EXPECT_EQ(bitmap.PixelAt(x, 8), kRed) << x;
        }
    }
    // One pixel past each end stays empty.
    EXPECT_EQ(bitmap.PixelAt(0, 1), 0u);
    EXPECT_EQ(bitmap.PixelAt(9, 1), 0u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(bitmap.PixelAt(i, i), kBlue) << i;
    EXPECT_EQ(CountPixels(bitmap, kRed) + CountPixels(bitmap, kBlue), 8 + 8 - 2 + 10);
}

// The line from (3,2) to (30,37) runs far out of the 20×20 bitmap; each pixel that remains must
// match the large bitmap's.
TEST(RasterLine, ClippingDoesNotShiftASteepLine) {
    // The pixels inside the bitmap are those of the same line drawn in a bitmap large enough to hold it.
    Raster_MemBitmap whole;
    whole.Resize(40, 40);
    Raster_Line(&whole, 3, 2, 30, 37, kRed, 1.0f, 0, false);
    Raster_MemBitmap part;
    part.Resize(20, 20);
    Raster_Line(&part, 3, 2, 30, 37, kRed, 1.0f, 0, false);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(part.PixelAt(x, y), whole.PixelAt(x, y)) << x << "," << y;
}

TEST(RasterLine, AntialiasedLineCoversItsPathOnly) {
    Raster_MemBitmap bitmap;
    bitmap.Resize(20, 20);
    Raster_Clear(&bitmap, 0xFF000000);
    Raster_Line(&bitmap, 2, 2, 17, 17, 0xFFFFFFFF, 1.0f, Raster_ModeCopy, true);
    // Channel 16 is red, lit in the middle of the diagonal; the corners off the line stay black.
    EXPECT_GT(Channel(bitmap.PixelAt(10, 10), 16), 100);
    EXPECT_EQ(bitmap.PixelAt(17, 2), 0xFF000000u);
    EXPECT_EQ(bitmap.PixelAt(2, 17), 0xFF000000u);
}

TEST(RasterLine, DashedLineAlternatesOnAndOff) {
    Raster_MemBitmap bitmap;
    bitmap.Resize(12, 1);
    Raster_DashedLine(&bitmap, 0, 0, 11, 0, 3, 2, kRed, 1.0f);
    // Three on, two off from x = 0, with the last dash cut at the end x = 11.
    const char* expected = "XXX__XXX__XX";
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(bitmap.PixelAt(x, 0) == kRed, expected[x] == 'X') << x;
}

TEST(RasterTriangle, FillsInsideAndLeavesOutside) {
    Raster_MemBitmap bitmap;
    bitmap.Resize(20, 20);
    // The right angle is at the origin; (15,15) lies past the long edge.
    Raster_FillTriangle(&bitmap, 0, 0, 19, 0, 0, 19, kRed, 1.0f, Raster_ModeCopy);
    EXPECT_EQ(bitmap.PixelAt(3, 3), kRed);
    EXPECT_EQ(bitmap.PixelAt(15, 15), 0u);
    EXPECT_EQ(bitmap.PixelAt(19, 19), 0u);
}

TEST(RasterBlit, CopiesSourceRectangleClippedToDestination) {
    Raster_MemBitmap source;
    source.Resize(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            Raster_FillRect(&source, x, y, 1, 1, 0xFF000000u | static_cast<uint32_t>(y * 4 + x), 1.0f, 0);
    Raster_MemBitmap target;
    target.Resize(5, 5);
    const platform::Rect middle{1, 1, 3, 3};
    // Only the 2×2 part landing on (3,3) to (4,4) fits: (3,3) gets source (1,1), index 5, and
    // (4,4) gets (2,2), index 10.
    Raster_Blit(&target, &source, 3, 3, &middle, 1.0f, Raster_ModeCopy);
    EXPECT_EQ(target.PixelAt(3, 3), 0xFF000005u);
    EXPECT_EQ(target.PixelAt(4, 4), 0xFF00000Au);
    EXPECT_EQ(CountPixels(target, 0), 25 - 4);

    Raster_MemBitmap shifted;
    shifted.Resize(4, 4);
    // A null rectangle takes the whole source: target (0,0) gets source (2,1), index 6; (1,2) gets
    // (3,3), index 15; (2,0) would come from x = 4, outside the source, so stays 0.
    Raster_Blit(&shifted, &source, -2, -1, nullptr, 1.0f, Raster_ModeCopy);
    EXPECT_EQ(shifted.PixelAt(0, 0), 0xFF000006u);
    EXPECT_EQ(shifted.PixelAt(1, 2), 0xFF00000Fu);
    EXPECT_EQ(shifted.PixelAt(2, 0), 0u);
}

TEST(RasterBlit, AlphaModeWeighsEachSourcePixel) {
    Raster_MemBitmap source;
    source.Resize(2, 1);
    // A fully transparent source pixel leaves the target black; an opaque one replaces it.
    Raster_FillRect(&source, 0, 0, 1, 1, 0x00FFFFFF, 1.0f, 0);
    Raster_FillRect(&source, 1, 0, 1, 1, 0xFFFFFFFF, 1.0f, 0);
    Raster_MemBitmap target;
    target.Resize(2, 1);
    Raster_Clear(&target, 0xFF000000);
    Raster_Blit(&target, &source, 0, 0, nullptr, 1.0f, Raster_ModeUseAlpha);
    EXPECT_EQ(target.PixelAt(0, 0), 0xFF000000u);
    EXPECT_EQ(target.PixelAt(1, 0), 0xFFFFFFFFu);
}

TEST(RasterPng, DecodesEmbeddedResourceWithStraightAlpha) {
    // Resources are looked up in the module that holds this test's own function.
    const platform::ModuleHandle module = platform::ModuleOf(reinterpret_cast<const void*>(&CountPixels));
    const auto bitmap = Raster_LoadPNGFromResource(module, 7);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(bitmap->GetWidth(), 3);
    ASSERT_EQ(bitmap->GetHeight(), 2);
    EXPECT_EQ(bitmap->PixelAt(0, 0), 0xFFFF0000u);
    EXPECT_EQ(bitmap->PixelAt(1, 0), 0xFF00FF00u);
    EXPECT_EQ(bitmap->PixelAt(2, 0), 0xFF0000FFu);
    EXPECT_EQ(bitmap->PixelAt(0, 1), 0xFFFFFFFFu);
    const uint32_t half = bitmap->PixelAt(1, 1);
    // Alpha is straight: the half-transparent pixel keeps red near 255 rather than scaled by its
    // alpha.
    EXPECT_EQ(half >> 24, 128u);
    EXPECT_NEAR(Channel(half, 16), 255, 2);
    EXPECT_EQ(bitmap->PixelAt(2, 1) >> 24, 0u);
}

TEST(RasterPng, MissingOrBrokenResourceGivesNull) {
    const platform::ModuleHandle module = platform::ModuleOf(reinterpret_cast<const void*>(&CountPixels));
    EXPECT_EQ(Raster_LoadPNGFromResource(module, 8), nullptr);  // not a PNG
    EXPECT_EQ(Raster_LoadPNGFromResource(module, 99), nullptr); // no such id
    // A null module finds neither resource.
    EXPECT_EQ(Raster_LoadPNGFromResource(nullptr, 7), nullptr); // another module
}

} // namespace

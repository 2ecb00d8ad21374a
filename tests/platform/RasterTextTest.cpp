/*
 * Checks text drawing through Raster_CachedFont on a 200 x 60 bitmap: measuring, alignment,
 * clipping, colour alpha and the case with no font. Each fixture test starts from a system font of
 * cell height 20, drawn in opaque white onto a bitmap cleared to opaque black, so any pixel other
 * than 0xFF000000 counts as ink. Inked scans the bitmap for those pixels, and the tests compare
 * its box with the rectangles and widths that measuring returns.
 */
#include "platform/Raster.h"
#include "platform/SystemFont.h"

#include <gtest/gtest.h>

namespace {

struct TextFixture : ::testing::Test {
    Raster_CachedFont font;
    Raster_SysBitmap bitmap{200, 60};

    void SetUp() override {
        platform::FontDescription description;
        description.height = 20;
        description.face = "DejaVu Sans";
        // The fixture keeps no handle of its own to the created system font; only the cached font
        // holds it.
        font.SetFont(platform::CreateSystemFont(description),
                     Raster_FontOwnsSystemFont | Raster_FontSystemText);
        font.SetTextColour(0xFFFFFFFF);
        Raster_Clear(&bitmap, 0xFF000000);
    }

    // The bounding box of pixels that differ from the black background.
    platform::Rect Inked() const {
        // The box starts inverted so that the first ink pixel sets all four edges; with no ink at
        // all, right stays -1, which the tests use as the check that nothing was drawn.
        platform::Rect box{1000, 1000, -1, -1};
        for (int y = 0; y < bitmap.GetHeight(); ++y)
            for (int x = 0; x < bitmap.GetWidth(); ++x)
                if (bitmap.PixelAt(x, y) != 0xFF000000u) {
                    box.left = std::min(box.left, x);
                    box.top = std::min(box.top, y);
                    // Right and bottom are exclusive: a single ink pixel at x = 12 gives left 12
                    // and right 13.
                    box.right = std::max(box.right, x + 1);
                    box.bottom = std::max(box.bottom, y + 1);
                }
        return box;
    }
};

TEST_F(TextFixture, MeasuringDrawsNothingAndGivesSizeAtOrigin) {
    const platform::Rect size =
        font.DrawText(&bitmap, "Reopen", -1, platform::Rect{}, Raster_TextMeasure | Raster_TextNoClip);
    EXPECT_EQ(size.left, 0);
    EXPECT_EQ(size.top, 0);
    EXPECT_GT(size.right, 30);
    EXPECT_NEAR(size.bottom, 20, 3); // the cell height asked for
    EXPECT_EQ(Inked().right, -1);
    // A longer text measures wider; a length cuts the text.
    const platform::Rect longer = font.DrawText(nullptr, "Reopen plugin", -1, {}, Raster_TextMeasure);
    EXPECT_GT(longer.right, size.right);
    // A length of 6 keeps the first six characters, which are the text measured above, so the
    // widths must match exactly; -1 measures the whole string.
    const platform::Rect cut = font.DrawText(nullptr, "Reopen plugin", 6, {}, Raster_TextMeasure);
    EXPECT_EQ(cut.right, size.right);
}

TEST_F(TextFixture, AlignmentPlacesTextInTheRectangle) {
    // The ink is assumed to span about the measured advance, within the 3-pixel tolerance used
    // below.
    const int width = font.DrawText(nullptr, "Mm", -1, {}, Raster_TextMeasure).right;
    struct Case {
        unsigned flags;
        int expectedLeft;
    };
    // The rectangle runs from 10 to 190, so it is 180 wide. With a measured width of 40, say,
    // left-aligned ink (flags 0) starts at 10, centred ink at 10 + 70 = 80, and right-aligned ink
    // at 150.
    for (const Case c : {Case{0, 10}, Case{Raster_TextCentre, 10 + (180 - width) / 2},
                         Case{Raster_TextRight, 190 - width}}) {
        Raster_Clear(&bitmap, 0xFF000000);
        font.DrawText(&bitmap, "Mm", -1, platform::Rect{10, 5, 190, 55}, c.flags);
        const platform::Rect inked = Inked();
        EXPECT_NEAR(inked.left, c.expectedLeft, 3) << c.flags;
        EXPECT_NEAR(inked.right, c.expectedLeft + width, 3) << c.flags;
        EXPECT_GE(inked.top, 5);
    }
}

TEST_F(TextFixture, ClipsToTheRectangleUnlessAskedNotTo) {
    // The 20 x 10 rectangle is much smaller than the text, so with clipping every ink pixel must
    // stay inside it.
    font.DrawText(&bitmap, "Clipped text", -1, platform::Rect{10, 10, 30, 20}, 0);
    platform::Rect inked = Inked();
    EXPECT_GE(inked.left, 10);
    EXPECT_LE(inked.right, 30);
    EXPECT_LE(inked.bottom, 20);
    Raster_Clear(&bitmap, 0xFF000000);
    font.DrawText(&bitmap, "Clipped text", -1, platform::Rect{10, 10, 30, 20}, Raster_TextNoClip);
    inked = Inked();
    // Without clipping, the text runs well past the rectangle's right edge at 30.
    EXPECT_GT(inked.right, 40);
}

TEST_F(TextFixture, TextNearTheBitmapEdgeIsClippedToIt) {
    // Even with Raster_TextNoClip, the bitmap's own bounds limit the ink to x < 200.
    font.DrawText(&bitmap, "Edge", -1, platform::Rect{180, 50, 400, 200}, Raster_TextNoClip);
    EXPECT_LE(Inked().right, 200);
    // A rectangle lying wholly above and to the left of the bitmap; the call itself is the test,
    // with nothing to expect.
    font.DrawText(&bitmap, "Edge", -1, platform::Rect{-30, -10, 0, 0}, Raster_TextNoClip);
}

TEST_F(TextFixture, ColourAlphaCountsOnlyWhenAskedFor) {
    font.SetTextColour(0x00FFFFFF); // transparent white
    // Without Raster_TextUseAlpha, the colour's alpha byte is ignored, so the glyph still shows.
    font.DrawText(&bitmap, "I", -1, platform::Rect{10, 5, 190, 55}, 0);
    EXPECT_GT(Inked().right, 0); // drawn opaque
    Raster_Clear(&bitmap, 0xFF000000);
    // With the flag set, an alpha of 0 leaves the background unchanged.
    font.DrawText(&bitmap, "I", -1, platform::Rect{10, 5, 190, 55}, Raster_TextUseAlpha);
    EXPECT_EQ(Inked().right, -1);
}

TEST(RasterFont, WithoutAFontNothingIsMeasured) {
    Raster_CachedFont font;
    // A font that was never given a system font measures as an empty Rect.
    EXPECT_EQ(font.DrawText(nullptr, "x", -1, {}, Raster_TextMeasure), platform::Rect{});
}

} // namespace

/*
 * Tests the editor's text measuring and drawing on the headless backend, and the font cache that
 * maps a text style to a shared font. Each test starts with an all-black back buffer, so any drawn
 * pixel shows. Some tests make font creation fail through the headless backend, and TearDown turns
 * that off again so the next test can make fonts. The cache tests call its free functions directly
 * and read the font each style remembers.
 */
#include "framework/graphics/IGraphics.h"

#include "framework/graphics/FontCache.h"
#include "framework/graphics/IRECT.h"
#include "framework/graphics/ITextStyle.h"
#include "platform/Headless.h"
#include "platform/Raster.h"
#include "tests/framework/graphics/ResizeTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// snprintf cuts a face name that is too long to the buffer and keeps the terminator.
ITextStyle Style(const char* face, int32_t size, int32_t align) {
    ITextStyle style;
    std::snprintf(style.face, sizeof style.face, "%s", face);
    style.size = size;
    style.align = align;
    return style;
}

class EditorText : public ::testing::Test {
protected:
    void SetUp() override {
        editor.CreateBackBuffer();
        Raster_Clear(editor.GetBackBuffer(), 0xFF000000u);
    }
    void TearDown() override { platform::headless::SetFontCreationFails(false); }

    ResizeTestEffect plug;
    TestEditor editor{&plug};
};

TEST_F(EditorText, MeasuringPlacesTheRectangleByTheAlignment) {
    ITextStyle left = Style("Verdana", 15, ITextStyle::kAlignLeft);
    // With left alignment the result keeps L and T and gets the text's width w and height h, so
    // the zero-width input comes back as {0,0,w,h}.
    IRECT size{0, 0, 0, 15};
    ASSERT_TRUE(editor.MeasureText(&left, "Loudness", &size));
    const int32_t w = size.R;
    const int32_t h = size.B;
    ASSERT_GT(w, 20);
    ASSERT_GT(h, 10);
    EXPECT_EQ(size, (IRECT{0, 0, w, h}));

    IRECT moved{50, 10, 50, 25};
    editor.MeasureText(&left, "Loudness", &moved);
    EXPECT_EQ(moved, (IRECT{50, 10, 50 + w, 10 + h}));

    ITextStyle centre = Style("Verdana", 15, ITextStyle::kAlignCenter);
    const struct {
        IRECT given;
        int32_t centreX;
    } centred[] = {{{10, 0, 41, 20}, 25}, {{0, 5, 100, 9}, 50}, {{-41, 0, -10, 20}, -25}};
    for (const auto& c : centred) {
        IRECT r = c.given;
        editor.MeasureText(&centre, "Loudness", &r);
        EXPECT_EQ(r, (IRECT{c.centreX - w / 2, c.given.T, c.centreX - w / 2 + w, c.given.T + h}))
            << c.centreX;
    }

    ITextStyle right = Style("Verdana", 15, ITextStyle::kAlignRight);
    IRECT r{100, 5, 200, 9};
    editor.MeasureText(&right, "Loudness", &r);
    // Right alignment keeps R and puts L at R - w.
    EXPECT_EQ(r, (IRECT{200 - w, 5, 200, 5 + h}));

    // Measuring draws nothing.
    Raster_SysBitmap* buffer = editor.GetBackBuffer();
    // The whole region any of the measured rectangles could reach must still be black.
    for (int32_t y = 0; y < 40; ++y) {
        for (int32_t x = 0; x < 250; ++x) {
            ASSERT_EQ(buffer->PixelAt(x, y), 0xFF000000u);
        }
    }
}

TEST_F(EditorText, DrawingPutsTheTextInTheRectangleInItsColour) {
    ITextStyle style = Style("Verdana", 20, ITextStyle::kAlignLeft);
    style.color = {255, 255, 255, 255};
    IRECT rect{20, 30, 300, 60};
    ASSERT_TRUE(editor.DrawText(&style, "Reopen", &rect, false));
    Raster_SysBitmap* buffer = editor.GetBackBuffer();
    int inside = 0;
    int outside = 0;
    for (int32_t y = 0; y < 120; ++y) {
        for (int32_t x = 0; x < 400; ++x) {
            // A pixel counts as lit when its low byte passes 0x80. The inside box is the given
            // rectangle widened by two pixels on the left, top and bottom, so a lit pixel anywhere
            // else counts against the test.
            if ((buffer->PixelAt(x, y) & 0xFF) > 0x80) {
                (x >= 18 && x < 300 && y >= 28 && y < 62 ? inside : outside) += 1;
            }
        }
    }
    EXPECT_GT(inside, 30);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(rect, (IRECT{20, 30, 300, 60}));
}

// Font creation is switched off, so success proves that empty and null text return true before any
// font is looked for.
TEST_F(EditorText, EmptyTextNeedsNoFont) {
    platform::headless::SetFontCreationFails(true);
    ITextStyle style = Style("Verdana", 211, ITextStyle::kAlignLeft);
    IRECT rect{1, 2, 3, 4};
    EXPECT_TRUE(editor.DrawText(&style, "", &rect, false));
    EXPECT_TRUE(editor.DrawText(&style, nullptr, &rect, true));
    EXPECT_EQ(rect, (IRECT{1, 2, 3, 4}));
    EXPECT_EQ(style.cachedFont, nullptr);
}

// GetFontForStyle also stores the font it returns in the style's cachedFont.
TEST_F(EditorText, FontsAreSharedByKeyAndRememberedByTheStyle) {
    ITextStyle first = Style("Verdana", 13, ITextStyle::kAlignLeft);
    first.quality = ITextStyle::kQualityClearType;
    Raster_CachedFont* font = GetFontForStyle(&first);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(first.cachedFont, font);

    // Quality, colour and alignment are not part of the key.
    ITextStyle other = Style("Verdana", 13, ITextStyle::kAlignRight);
    other.quality = ITextStyle::kQualityNonAntiAliased;
    other.color = {128, 1, 2, 3};
    EXPECT_EQ(GetFontForStyle(&other), font);
    EXPECT_EQ(FindCachedFont(&other), font);

    // Size, orientation, style and face are.
    ITextStyle bigger = Style("Verdana", 14, ITextStyle::kAlignLeft);
    ITextStyle turned = Style("Verdana", 13, ITextStyle::kAlignLeft);
    turned.orientation = 90;
    ITextStyle bold = Style("Verdana", 13, ITextStyle::kAlignLeft);
    bold.style = ITextStyle::kStyleBold;
    ITextStyle face = Style("Verdanb", 13, ITextStyle::kAlignLeft);
    for (ITextStyle* style : {&bigger, &turned, &bold, &face}) {
        EXPECT_EQ(FindCachedFont(style), nullptr);
        Raster_CachedFont* own = GetFontForStyle(style);
        EXPECT_NE(own, nullptr);
        EXPECT_NE(own, font);
    }

    // A style uses the font it remembers without another look-up.
    ITextStyle remembered = Style("Verdana", 99, ITextStyle::kAlignLeft);
    // With a remembered font, measuring works even though a size-99 font could not be made now.
    remembered.cachedFont = font;
    IRECT r{0, 0, 0, 0};
    platform::headless::SetFontCreationFails(true);
    EXPECT_TRUE(editor.MeasureText(&remembered, "x", &r));
}

TEST_F(EditorText, UnknownFacesAreSubstitutedButAFailedFontIsReported) {
    // A face the backend doesn't know still yields a font that measures text wider than zero.
    ITextStyle unknown = Style("No Such Face 123", 18, ITextStyle::kAlignLeft);
    IRECT r{0, 0, 0, 0};
    EXPECT_TRUE(editor.MeasureText(&unknown, "Text", &r));
    EXPECT_GT(r.R, 0);

    platform::headless::SetFontCreationFails(true);
    // The failure leaves nothing behind: no font, no remembered font and no cache entry.
    ITextStyle failing = Style("Verdana", 317, ITextStyle::kAlignLeft);
    IRECT rect{0, 0, 100, 100};
    EXPECT_FALSE(editor.DrawText(&failing, "Text", &rect, false));
    EXPECT_FALSE(editor.MeasureText(&failing, "Text", &rect));
    EXPECT_EQ(GetFontForStyle(&failing), nullptr);
    EXPECT_EQ(failing.cachedFont, nullptr);
    EXPECT_EQ(FindCachedFont(&failing), nullptr);
}

TEST_F(EditorText, ReleasingTheCacheForgetsEveryFont) {
    ITextStyle style = Style("Verdana", 41, ITextStyle::kAlignLeft);
    ASSERT_NE(GetFontForStyle(&style), nullptr);
    // After the release the same key is made again, and the old style's look-up finds the new font
    // because the two styles have equal keys.
    ReleaseFontCache();
    EXPECT_EQ(FindCachedFont(&style), nullptr);
    // The cache works again afterwards.
    ITextStyle again = Style("Verdana", 41, ITextStyle::kAlignLeft);
    EXPECT_NE(GetFontForStyle(&again), nullptr);
    EXPECT_EQ(FindCachedFont(&style), again.cachedFont);
}

} // namespace

// The editor's text operations.
#include "framework/graphics/FontCache.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/IRECT.h"
#include "framework/graphics/ITextStyle.h"
#include "platform/Raster.h"

// Resolves the style's font, builds flags from colour and alignment, then either draws into the
// back buffer or measures and reshapes rect.
bool IGraphics::DrawText(ITextStyle* style, const char* text, IRECT* rect, bool measure) {
    if (text == nullptr || text[0] == '\0') {
        return true;
    }
    if (style == nullptr || rect == nullptr) {
        return false;
    }
    // A font the style remembers is used without a cache look-up; otherwise GetFontForStyle finds
    // or makes one.
    Raster_CachedFont* font = style->cachedFont != nullptr ? style->cachedFont : GetFontForStyle(style);
    if (font == nullptr) {
        return false;
    }
    font->SetTextColour(style->color.ToPixel());
    unsigned flags = Raster_TextNoClip;
    // Any alpha below full opacity makes the text blend instead of drawing opaque.
    if ((style->color.A & 0xFF) != 0xFF) {
        flags |= Raster_TextUseAlpha;
    }
    // Every alignment other than left or centre is drawn right-aligned.
    if (style->align == ITextStyle::kAlignCenter) {
        flags |= Raster_TextCentre;
    } else if (style->align != ITextStyle::kAlignLeft) {
        flags |= Raster_TextRight;
    }
    Raster_Bitmap* backBuffer = GetBackBuffer();

    if (!measure) {
        const platform::Rect area{rect->L, rect->T, rect->R, rect->B};
        font->DrawText(backBuffer, text, -1, area, flags);
        return true;
    }

    // Measuring passes an empty area and answers the text's extent, whose right and bottom are its
    // width and height.
    const platform::Rect extent =
        font->DrawText(backBuffer, text, -1, platform::Rect{}, flags | Raster_TextMeasure);
    const int32_t width = extent.right;
    const int32_t height = extent.bottom;
    if (style->align == ITextStyle::kAlignLeft) {
        rect->R = rect->L + width;
    } else if (style->align == ITextStyle::kAlignCenter) {
        // The centre is taken in single precision, as the editor's other centring does.
        const auto centre = static_cast<int32_t>(static_cast<float>(rect->L + rect->R) * 0.5f);
        // L 10, R 110 and width 41 give centre 60, L 60 - 20 = 40 and R 81.
        rect->L = centre - width / 2;
        rect->R = rect->L + width;
    } else {
        rect->L = rect->R - width;
    }
    rect->B = rect->T + height;
    return true;
}

// Shares DrawText's answers for null or empty text and for a missing font.
bool IGraphics::MeasureText(ITextStyle* style, const char* text, IRECT* rect) {
    return DrawText(style, text, rect, true);
}

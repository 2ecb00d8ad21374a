/*
 * Measures and draws one line of text for Raster_CachedFont with cairo. The cached font holds a
 * system font handle, which it deletes only when its flags say it owns it. SelectFont turns the
 * font's description into cairo face, size and antialias settings. DrawText always measures first
 * on a 1×1 scratch surface. It then draws only when asked to, by rendering the text into a
 * CoverageMask over the bitmap and blending the text colour by that coverage.
 */
#include "platform/Raster.h"

#include "platform/RasterBlend.h"
#include "platform/SystemFont.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

using platform::Rect;

Raster_CachedFont::~Raster_CachedFont() {
    ReleaseFont();
}

void Raster_CachedFont::ReleaseFont() {
    // The handle is cleared whether or not it was deleted, so a second call does nothing.
    if (font && (fontFlags & Raster_FontOwnsSystemFont))
        platform::DeleteSystemFont(font);
    font = nullptr;
}

void Raster_CachedFont::SetFont(platform::FontHandle newFont, unsigned flags) {
    // When the same handle is set again, only the flags change; releasing first would delete an
    // owned font that is being kept.
    if (newFont == font) {
        fontFlags = flags;
        return;
    }
    ReleaseFont();
    font = newFont;
    fontFlags = flags;
}

namespace {

// Selects the system font's face, weight, slant, pixel height and quality into a cairo context.
void SelectFont(cairo_t* cr, const platform::FontDescription& description) {
    cairo_select_font_face(cr, description.face.c_str(),
                           description.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           description.weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    // A positive height is the character cell (ascent plus descent), a negative one the em size.
    double size = std::abs(description.height);
    // A zero height falls back to 12 pixels.
    if (size == 0)
        size = 12;
    cairo_set_font_size(cr, size);
    if (description.height > 0) {
        cairo_font_extents_t extents;
        cairo_font_extents(cr, &extents);
        // Extents scale with the size, so rescaling makes the cell match the height. For height 20
        // with ascent plus descent of 25 at size 20, the size becomes 20·20/25 = 16 and the cell
        // about 20 pixels.
        if (extents.ascent + extents.descent > 0)
            cairo_set_font_size(cr, size * size / (extents.ascent + extents.descent));
    }
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, description.quality == platform::FontQuality::NotAntialiased
                                                  ? CAIRO_ANTIALIAS_NONE
                                                  : CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

} // namespace

Rect Raster_CachedFont::DrawText(Raster_Bitmap* bitmap, const char* text, int length, const Rect& rect,
                                 unsigned flags) {
    if (!font || !text)
        return {};
    // A negative length means the text runs to its terminating NUL.
    const std::string line = length < 0 ? std::string(text) : std::string(text, static_cast<size_t>(length));
    const platform::FontDescription& description = platform::DescribeFont(font);

    // Measure on a scratch surface.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* measure = cairo_create(scratch);
    SelectFont(measure, description);
    cairo_font_extents_t fontExtents;
    cairo_font_extents(measure, &fontExtents);
    cairo_text_extents_t textExtents;
    cairo_text_extents(measure, line.c_str(), &textExtents);
    cairo_destroy(measure);
    cairo_surface_destroy(scratch);
    // The width is the advance, rounded up. The height is the font's whole cell, not the ink of
    // this text.
    const int width = static_cast<int>(std::ceil(textExtents.x_advance));
    const int height = static_cast<int>(std::ceil(fontExtents.ascent + fontExtents.descent));
    const Rect extent{0, 0, width, height};
    // The extent is returned even when nothing is drawn.
    if ((flags & Raster_TextMeasure) || !bitmap || !bitmap->GetPixels() || line.empty())
        return extent;

    int x = rect.left;
    // Example: rect.left 10, rect width 100, text width 40 gives x = 10 + 30 = 40. Text wider than
    // the rect starts left of it.
    if (flags & Raster_TextCentre)
        x = rect.left + (rect.Width() - width) / 2;
    else if (flags & Raster_TextRight)
        x = rect.right - width;
    // Tenths of a degree to radians: 900 gives 90° and π/2. The rotation below is negated because
    // cairo's y axis points down, so the text turns counter-clockwise on screen.
    const double angle = description.escapement / 10.0 * std::numbers::pi / 180.0;
    Rect area{0, 0, bitmap->GetWidth(), bitmap->GetHeight()};
    // Unless NoClip is set, drawing stays inside rect. With NoClip and no rotation, the mask is
    // bounded by one cell height of margin around the text box. Rotated text may reach the whole
    // bitmap.
    if (!(flags & Raster_TextNoClip))
        area = platform::Intersect(area, rect);
    else if (angle == 0)
        area = platform::Intersect(
            area, Rect{x - height, rect.top - height, x + width + height, rect.top + 2 * height});

    platform::raster::CoverageMask mask(bitmap, area);
    cairo_t* cr = mask.Context();
    // A null context means the area misses the bitmap; nothing is drawn.
    if (!cr)
        return extent;
    SelectFont(cr, description);
    cairo_translate(cr, x, rect.top);
    cairo_rotate(cr, -angle);
    // The pen starts at the baseline, ascent below rect.top, so rect.top is the top of the cell.
    cairo_move_to(cr, 0, fontExtents.ascent);
    cairo_show_text(cr, line.c_str());
    // Without UseAlpha the alpha byte is forced to 0xFF, giving weight 1. With it, alpha 0x80
    // gives a weight of about 0.5.
    const uint32_t colour = (flags & Raster_TextUseAlpha) ? textColour : (textColour | 0xFF000000u);
    mask.Apply(colour, static_cast<float>(colour >> 24) / 255.0f);
    return extent;
}

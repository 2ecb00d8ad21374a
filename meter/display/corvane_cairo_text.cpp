/*
 * Draws one line of text in the shared font. SelectFont makes a fresh face from the holder, sets
 * it with the size and measures both the font and the text. DrawText then places the baseline from
 * those extents.
 */
#include "meter/display/corvane_cairo_text.h"

#include "meter/display/CairoSurfaceHolder.h"
#include "meter/display/corvane_cairo_gui.h"

corvane_cairo_text::corvane_cairo_text(CairoSurfaceHolder* holder)
    : textExtents(std::make_unique<cairo_text_extents_t>()),
      fontExtents(std::make_unique<cairo_font_extents_t>()), fontSource(holder) {}

bool corvane_cairo_text::SelectFont(cairo_t* context, const char* text, double fontSize) {
    cairo_font_face_t* face = fontSource->CreateFontFace();
    if (!face) {
        return false;
    }
    cairo_set_font_face(context, face);
    // The context holds its own reference while the face is set.
    cairo_font_face_destroy(face);
    cairo_set_font_size(context, fontSize);
    cairo_font_extents(context, fontExtents.get());
    cairo_text_extents(context, text, textExtents.get());
    return true;
}

void corvane_cairo_text::DrawText(cairo_t* context, const char* text, double fontSize, const IARGB& colour,
                                  const IRECT& rect, int32_t horizontalMode, int32_t verticalMode) {
    SetSourceColour(context, colour);
    if (!SelectFont(context, text, fontSize)) {
        return;
    }
    const double textWidth = textExtents->width;
    const double bearing = textExtents->x_bearing;
    double x = rect.L;
    if (horizontalMode == kTextRight) {
        x = rect.R - textWidth - bearing;
    } else if (horizontalMode == kTextCentre) {
        // Centring subtracts the bearing as well. In a rectangle 100 wide at L = 0, text 40 wide
        // with a bearing of 2 starts at x = 29.
        x = rect.L + (rect.R - rect.L - textWidth - bearing) / 2;
    }
    // In the middle mode the font's line box is centred. With T = 0, B = 40, height 20 and descent
    // 4, the baseline is at y = 40 - 10 - 4 = 26.
    double y = rect.B - (rect.B - rect.T - fontExtents->height) / 2 - fontExtents->descent;
    if (verticalMode == kTextTop) {
        y = rect.T + fontExtents->ascent;
    } else if (verticalMode == kTextBottom) {
        y = rect.B - fontExtents->descent;
    }
    cairo_move_to(context, x, y);
    cairo_show_text(context, text);
    // Unsetting the face releases the context's reference, so the face made for this text is not
    // kept.
    cairo_set_font_face(context, nullptr);
}

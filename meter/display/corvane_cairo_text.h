#pragma once

#include "framework/graphics/IARGB.h"
#include "framework/graphics/IRECT.h"

#include <cairo.h>

#include <cstdint>
#include <memory>

class CairoSurfaceHolder;

// Where DrawText puts a line of text in its rectangle.
enum HorizontalTextMode : int32_t { kTextLeft = 0, kTextRight = 1, kTextCentre = 2 };
enum VerticalTextMode : int32_t { kTextMiddle = 0, kTextTop = 1, kTextBottom = 2 };

// Mix-in of the meter controls that draw text with the shared embedded font.
class corvane_cairo_text {
public:
    explicit corvane_cairo_text(CairoSurfaceHolder* holder);

    // Sets the source colour and draws one line of text placed in rect; draws nothing when no font is
    // loaded.
    void DrawText(cairo_t* context, const char* text, double fontSize, const IARGB& colour, const IRECT& rect,
                  int32_t horizontalMode, int32_t verticalMode);

    // Makes a cairo font face of the shared font for one text, sets it and the size on the context and
    // fills fontExtents and textExtents for text. False (and nothing set) when no font is loaded.
    bool SelectFont(cairo_t* context, const char* text, double fontSize);

    std::unique_ptr<cairo_text_extents_t> textExtents;
    std::unique_ptr<cairo_font_extents_t> fontExtents;
    // The holder whose font is used, read at every text so that a re-opened (or closed) face is seen.
    const CairoSurfaceHolder* fontSource;
};

#pragma once

#include "framework/graphics/IARGB.h"

#include <cstdint>

class Raster_CachedFont;

// How a control's text and its text-entry box are drawn. The defaults are every control's initial style.
struct ITextStyle {
    enum Style : int32_t { kStyleNormal = 0, kStyleBold = 1, kStyleItalic = 2 };
    enum Align : int32_t { kAlignLeft = 0, kAlignCenter = 1, kAlignRight = 2 };
    enum Quality : int32_t {
        kQualityDefault = 0,
        kQualityNonAntiAliased = 1,
        kQualityAntiAliased = 2,
        kQualityClearType = 3
    };

    char face[32] = "Verdana";
    int32_t size = 12; // character height in pixels
    IARGB color = DEFAULT_TEXT_COLOR;
    IARGB entryBackground = DEFAULT_TEXT_ENTRY_BG_COLOR;
    IARGB entryForeground = DEFAULT_TEXT_ENTRY_FG_COLOR;
    int32_t style = kStyleNormal;
    int32_t align = kAlignCenter;
    int32_t orientation = 0; // degrees, counter-clockwise
    int32_t quality = kQualityDefault;
    // Filled by the process-wide font cache on first use; the cache owns the font, the style never frees it.
    Raster_CachedFont* cachedFont = nullptr;
};

#pragma once

#include <cstdint>

class Raster_CachedFont;
struct ITextStyle;

// The process-wide font cache: drawing-kit fonts shared by every editor of the module, keyed on size,
// orientation, style and face (colour, alignment and quality are not part of the key). The cache owns the
// fonts; a text style only remembers the one it last resolved. Look-up and insertion each take the cache's
// lock. The cache is ready before the first editor and released when the module unloads.

struct FontCacheEntry {
    int32_t size;
    int32_t orientation;
    int32_t style;
    char face[32];
    Raster_CachedFont* font; // owned by the cache
};

// The first cached font whose key equals the style's, or null.
Raster_CachedFont* FindCachedFont(const ITextStyle* style);
// Appends an entry for the style's key; the cache takes the font. False (the font stays the caller's) when
// the cache cannot grow.
bool AddCachedFont(Raster_CachedFont* font, const ITextStyle* style);
// The style's font from the cache, or a new one made from a system font and cached; the style remembers it.
// Null when no system font can be made (the style is left unchanged).
Raster_CachedFont* GetFontForStyle(ITextStyle* style);
// Deletes every cached font and entry. Runs at module unload; later look-ups find an empty cache.
void ReleaseFontCache();

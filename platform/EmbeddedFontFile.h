#pragma once
// The TrueType font that the deliverables embed (Lato Regular), opened from the module's memory for cairo.

#include "platform/Types.h"

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>

namespace platform {

// Where the build embeds the font (corvane_embed_resource).
constexpr const char* kEmbeddedFontType = "256";
constexpr int kEmbeddedFontId = 102;

// A cairo font face over the FreeType face of the embedded font. The FreeType face and its library stay
// open until the last reference to the cairo face is destroyed; the caller owns the one reference given.
struct OpenedFontFile {
    cairo_font_face_t* face = nullptr;
    FT_Library library = nullptr;
    FT_Face freeTypeFace = nullptr;
};

// Opens the font embedded in the module; answers FreeType's error code, 0 on success. On failure out is
// left empty and nothing stays open.
int32_t OpenEmbeddedFont(ModuleHandle module, OpenedFontFile& out);

} // namespace platform

/*
 * Opens the embedded font resource through FreeType and wraps it in a cairo face. The FreeType
 * library and face are attached to it as cairo user data, so destroying the last cairo reference
 * closes them.
 */
#include "platform/EmbeddedFontFile.h"

#include "platform/Resources.h"

#include <cairo-ft.h>
#include FT_ERRORS_H

namespace platform {

namespace {

struct FreeTypeObjects {
    FT_Library library;
    FT_Face face;
};

// Only its address matters, since cairo tells user data apart by the key pointer.
const cairo_user_data_key_t kFreeTypeObjectsKey{};

void CloseFreeTypeObjects(void* data) {
    auto* objects = static_cast<FreeTypeObjects*>(data);
    FT_Done_Face(objects->face);
    FT_Done_FreeType(objects->library);
    delete objects;
}

} // namespace

int32_t OpenEmbeddedFont(ModuleHandle module, OpenedFontFile& out) {
    // Cleared first, so that every failure return leaves out empty.
    out = {};
    ResourceData resource;
    if (!FindResource(module, kEmbeddedFontType, kEmbeddedFontId, resource) || !resource.bytes)
        return FT_Err_Cannot_Open_Resource;
    FT_Library library = nullptr;
    FT_Error error = FT_Init_FreeType(&library);
    if (error)
        return error;
    FT_Face face = nullptr;
    // The face reads the resource bytes in place, so they must stay in memory for as long as the
    // face is open.
    error = FT_New_Memory_Face(library, resource.bytes, static_cast<FT_Long>(resource.size), 0, &face);
    if (error) {
        FT_Done_FreeType(library);
        return error;
    }
    cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
    auto* objects = new FreeTypeObjects{library, face};
    if (cairo_font_face_set_user_data(cairoFace, &kFreeTypeObjectsKey, objects, CloseFreeTypeObjects) !=
        CAIRO_STATUS_SUCCESS) {
        // cairo could not take the face (out of memory): close it here, nothing else refers to it.
        cairo_font_face_destroy(cairoFace);
        CloseFreeTypeObjects(objects);
        return FT_Err_Out_Of_Memory;
    }
    out = OpenedFontFile{cairoFace, library, face};
    return 0;
}

} // namespace platform

#pragma once

#include "framework/graphics/IARGB.h"
#include "platform/Types.h"

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>

class IEffectBase;
class IGraphics;

// The one cairo image surface and context over the editor's back buffer, shared by every meter control,
// with the editor's background colour and the FreeType face of the embedded font. The plug-in owns it;
// controls only point to it.
class CairoSurfaceHolder {
public:
    explicit CairoSurfaceHolder(IEffectBase* owner);
    // Destroys the context and the surface, then lets go of the font.
    ~CairoSurfaceHolder();
    CairoSurfaceHolder(const CairoSurfaceHolder&) = delete;
    CairoSurfaceHolder& operator=(const CairoSurfaceHolder&) = delete;

    // Opens the embedded font from memory (closing a face opened before); answers FreeType's error code,
    // 0 on success. On failure fontLoaded is false, so no control draws with the old face.
    int32_t LoadFont();

    // Makes the surface and context over the editor's back buffer (destroying earlier ones) and paints it
    // in the background colour. Without a back buffer both stay null.
    void CreateSurface(IGraphics* editor);
    void DestroySurface();
    // Re-creates the surface and context when the editor's back buffer was replaced since they were made;
    // every control calls it before it draws.
    void FollowBackBuffer(IGraphics* editor);
    // Replaces a context that cairo has put into an error state, so the error does not reach the next
    // control.
    void RecoverContext();

    // Records the editor size and background colour and attaches the background control, drawing through
    // `holder`, as the editor's next control; answers what the attachment answers.
    const int32_t& AttachBackground(IGraphics* editor, CairoSurfaceHolder* holder, const IARGB& colour);

    // A new reference to a cairo font face of the loaded font, or null when none is loaded. The FreeType
    // face stays open until the holder and every cairo font face made from it have let go of it.
    cairo_font_face_t* CreateFontFace() const;

    cairo_surface_t* imageSurface = nullptr;
    cairo_t* context = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    double backgroundRed = 0.0;
    double backgroundGreen = 0.0;
    double backgroundBlue = 0.0;
    IEffectBase* plug;
    bool fontLoaded = false;
    FT_Library fontLibrary = nullptr;
    FT_Face fontFace = nullptr;
    platform::ModuleHandle module = nullptr;

private:
    void ReleaseFont();

    // Holds the FreeType face (and its library) open: they close when cairo drops its last reference.
    cairo_font_face_t* fontKeeper = nullptr;
    // The back buffer the surface was made over.
    uint32_t backBufferGeneration = 0;
    const void* backBufferPixels = nullptr;
};

/*
 * Wraps the editor's back-buffer pixels in a cairo RGB24 surface and context, and keeps an
 * embedded font face for drawing. FollowBackBuffer rebuilds the surface whenever the buffer's
 * generation or pixel pointer changes, or when pixels exist but no context does. AttachBackground
 * stores the colour that CreateSurface clears each new surface to, so it should be called before
 * surfaces are created. The holder itself is passed to the background control it attaches.
 */
#include "meter/display/CairoSurfaceHolder.h"

#include "framework/graphics/IGraphics.h"
#include "meter/display/ccairo_background.h"
#include "platform/EmbeddedFontFile.h"
#include "platform/Raster.h"

CairoSurfaceHolder::CairoSurfaceHolder(IEffectBase* owner) : plug(owner) {}

CairoSurfaceHolder::~CairoSurfaceHolder() {
    DestroySurface();
    ReleaseFont();
}

void CairoSurfaceHolder::ReleaseFont() {
    // Only the cairo face is destroyed here; the library and FreeType pointers are just cleared.
    fontLoaded = false;
    fontFace = nullptr;
    fontLibrary = nullptr;
    if (fontKeeper) {
        cairo_font_face_destroy(fontKeeper);
        fontKeeper = nullptr;
    }
}

int32_t CairoSurfaceHolder::LoadFont() {
    // Releasing first means a failed open leaves no font loaded and returns the nonzero error.
    ReleaseFont();
    platform::OpenedFontFile file;
    const int32_t error = platform::OpenEmbeddedFont(module, file);
    if (error)
        return error;
    fontKeeper = file.face;
    fontLibrary = file.library;
    fontFace = file.freeTypeFace;
    fontLoaded = true;
    return 0;
}

cairo_font_face_t* CairoSurfaceHolder::CreateFontFace() const {
    // Each call adds a cairo reference, which the caller must release with
    // cairo_font_face_destroy.
    return fontLoaded ? cairo_font_face_reference(fontKeeper) : nullptr;
}

void CairoSurfaceHolder::DestroySurface() {
    if (context) {
        cairo_destroy(context);
        context = nullptr;
    }
    if (imageSurface) {
        cairo_surface_destroy(imageSurface);
        imageSurface = nullptr;
    }
    // Cleared so that FollowBackBuffer sees a change as soon as the editor has pixels again.
    backBufferPixels = nullptr;
}

void CairoSurfaceHolder::CreateSurface(IGraphics* editor) {
    DestroySurface();
    width = editor->Width();
    height = editor->Height();
    // Recorded even when no buffer exists yet, so a later call rebuilds only when the generation
    // or pixels change.
    backBufferGeneration = editor->BackBufferGeneration();
    Raster_SysBitmap* backBuffer = editor->GetBackBuffer();
    if (!backBuffer || !backBuffer->GetPixels()) {
        return;
    }
    // The buffer's own size bounds the surface, so cairo never writes past the pixels it was given. Rows
    // are padded to a multiple of 4 pixels, which is cairo's RGB24 stride for that padded width.
    const int surfaceWidth = backBuffer->GetWidth() < width ? backBuffer->GetWidth() : width;
    const int surfaceHeight = backBuffer->GetHeight() < height ? backBuffer->GetHeight() : height;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, backBuffer->GetRowSpan());
    backBufferPixels = backBuffer->GetPixels();
    imageSurface =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(backBuffer->GetPixels()),
                                            CAIRO_FORMAT_RGB24, surfaceWidth, surfaceHeight, stride);
    context = cairo_create(imageSurface);
    cairo_set_source_rgb(context, backgroundRed, backgroundGreen, backgroundBlue);
    cairo_rectangle(context, 0, 0, surfaceWidth, surfaceHeight);
    cairo_fill(context);
    cairo_surface_flush(imageSurface);
}

void CairoSurfaceHolder::FollowBackBuffer(IGraphics* editor) {
    if (!editor) {
        return;
    }
    Raster_SysBitmap* backBuffer = editor->GetBackBuffer();
    const void* pixels = backBuffer ? backBuffer->GetPixels() : nullptr;
    if (editor->BackBufferGeneration() != backBufferGeneration || pixels != backBufferPixels ||
        (pixels && !context)) {
        CreateSurface(editor);
    }
}

void CairoSurfaceHolder::RecoverContext() {
    // A cairo context in an error state stays in it, so a new one is created on the same surface.
    if (context && cairo_status(context) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(context);
        context = cairo_create(imageSurface);
    }
}

const int32_t& CairoSurfaceHolder::AttachBackground(IGraphics* editor, CairoSurfaceHolder* holder,
                                                    const IARGB& colour) {
    width = editor->Width();
    height = editor->Height();
    // Channels scale from 0–255 to cairo's 0–1; for example, 128 gives about 0.502.
    backgroundRed = colour.R / 255.0;
    backgroundGreen = colour.G / 255.0;
    backgroundBlue = colour.B / 255.0;
    auto* background =
        new corvane_cairo_base::ccairo_background(plug, IRECT{0, 0, width, height}, holder, editor);
    // The answer is a reference to the index the editor returned, not a copy.
    const int32_t& index = editor->AttachControl(background);
    if (index < 0) {
        // The editor could not take it, so it stays ours to delete; the answer must not refer into it.
        static const int32_t kNotAttached = -1;
        delete background;
        return kNotAttached;
    }
    return index;
}

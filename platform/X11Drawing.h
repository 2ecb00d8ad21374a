#pragma once
// Drawing of the X11 backend's own windows (menus, the text-entry box, tooltips, message boxes): cairo into
// memory with the embedded font, then the pixels sent to the window.

#include "platform/Types.h"

#include <cairo.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <string>

namespace platform::x11 {

// Sends the area of 32-bit pixels (rows rowSpan pixels apart) to (x, y) of the drawable, in requests that fit
// the connection's request size.
void PutPixels(xcb_connection_t* connection, xcb_drawable_t drawable, xcb_gcontext_t gc, uint8_t depth,
               const Rect& area, const uint32_t* pixels, int rowSpan, int x, int y);

// The embedded font (Lato Regular, resource type 256 id 102 of the module that holds this code) as a cairo
// face, loaded once per backend; a plain sans-serif face when the module holds no font.
class EmbeddedFont {
public:
    EmbeddedFont();
    ~EmbeddedFont();
    EmbeddedFont(const EmbeddedFont&) = delete;
    EmbeddedFont& operator=(const EmbeddedFont&) = delete;

    // Selects the face at the pixel size.
    void Use(cairo_t* cairo, double size) const;
    // Width of the text at the pixel size.
    double TextWidth(const std::string& text, double size) const;

private:
    cairo_font_face_t* face_ = nullptr;
};

// A cairo image of a window's size that is drawn and then shown in the window.
class Canvas {
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* Cairo() const { return cairo_; }
    void Show(xcb_connection_t* connection, xcb_window_t window, xcb_gcontext_t gc, uint8_t depth);

private:
    cairo_surface_t* surface_;
    cairo_t* cairo_;
};

void SetColour(cairo_t* cairo, uint32_t rgb);
// Fills a width × height surface with `fill` and frames it with a one-pixel `border` (tooltips, menus).
void PaintPanel(cairo_t* cairo, int width, int height, uint32_t fill, uint32_t border);

} // namespace platform::x11

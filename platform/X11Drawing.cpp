#include "platform/X11Drawing.h"

#include "platform/EmbeddedFontFile.h"
#include "platform/System.h"

#include <algorithm>
#include <vector>

namespace platform::x11 {

namespace {

// Any address in this code finds the module (plug-in library or program) that holds it.
const char kModuleMarker = 0;

} // namespace

void PutPixels(xcb_connection_t* connection, xcb_drawable_t drawable, xcb_gcontext_t gc, uint8_t depth,
               const Rect& area, const uint32_t* pixels, int rowSpan, int x, int y) {
    const int width = area.Width();
    if (width <= 0 || area.Height() <= 0)
        return;
    // The request length counts 4-byte units; leave room for the request's header. A broken connection
    // answers 0: nothing can be sent then.
    const uint64_t maxUnits = xcb_get_maximum_request_length(connection);
    if (maxUnits * 4 <= 64)
        return;
    const uint64_t rowsFitting = (maxUnits * 4 - 64) / (static_cast<uint64_t>(width) * 4);
    const int rowsPerRequest = static_cast<int>(std::clamp<uint64_t>(rowsFitting, 1, area.Height()));
    std::vector<uint32_t> rows;
    for (int top = area.top; top < area.bottom; top += rowsPerRequest) {
        const int count = std::min(rowsPerRequest, area.bottom - top);
        rows.resize(static_cast<size_t>(width) * count);
        for (int row = 0; row < count; ++row)
            std::copy_n(pixels + static_cast<size_t>(top + row) * rowSpan + area.left, width,
                        rows.begin() + static_cast<long>(row) * width);
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, gc, static_cast<uint16_t>(width),
                      static_cast<uint16_t>(count), static_cast<int16_t>(x),
                      static_cast<int16_t>(y + top - area.top), 0, depth,
                      static_cast<uint32_t>(rows.size() * 4), reinterpret_cast<const uint8_t*>(rows.data()));
    }
}

EmbeddedFont::EmbeddedFont() {
    OpenedFontFile file;
    if (OpenEmbeddedFont(ModuleOf(&kModuleMarker), file) == 0)
        face_ = file.face;
    else
        face_ = cairo_toy_font_face_create("sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
}

EmbeddedFont::~EmbeddedFont() {
    cairo_font_face_destroy(face_);
}

void EmbeddedFont::Use(cairo_t* cairo, double size) const {
    cairo_set_font_face(cairo, face_);
    cairo_set_font_size(cairo, size);
}

double EmbeddedFont::TextWidth(const std::string& text, double size) const {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cairo = cairo_create(surface);
    Use(cairo, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cairo, text.c_str(), &extents);
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
    return extents.x_advance;
}

Canvas::Canvas(int width, int height)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(width, 1), std::max(height, 1))),
      cairo_(cairo_create(surface_)) {}

Canvas::~Canvas() {
    cairo_destroy(cairo_);
    cairo_surface_destroy(surface_);
}

void Canvas::Show(xcb_connection_t* connection, xcb_window_t window, xcb_gcontext_t gc, uint8_t depth) {
    cairo_surface_flush(surface_);
    const int width = cairo_image_surface_get_width(surface_);
    const int height = cairo_image_surface_get_height(surface_);
    const auto* pixels = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface_));
    PutPixels(connection, window, gc, depth, Rect{0, 0, width, height}, pixels,
              cairo_image_surface_get_stride(surface_) / 4, 0, 0);
}

void SetColour(cairo_t* cairo, uint32_t rgb) {
    cairo_set_source_rgb(cairo, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                         (rgb & 0xFF) / 255.0);
}

} // namespace platform::x11

// Drawing of the X11 backend's own windows: pixels sent in requests that fit, the embedded font, cairo
// canvases, and the text-entry box and tooltip drawn with them.

#include "platform/X11Drawing.h"

#include "platform/EditBox.h"
#include "platform/EmbeddedFontFile.h"
#include "platform/System.h"
#include "platform/SystemFont.h"
#include "platform/Tooltip.h"
#include "platform/X11Backend.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform::x11 {

namespace {

// Any address in this code finds the module (plug-in library or program) that holds it.
const char kModuleMarker = 0;

// Point size used both to measure the tooltip (TooltipWidth) and to draw it (DrawTooltip); because
// the two share it, the window created for the text fits the text that is drawn into it.
constexpr double kTooltipTextSize = 13.0;
// Height in pixels of both the tooltip window and its canvas; the text baseline at y 15 in
// DrawTooltip is placed inside it.
constexpr int kTooltipHeight = 22;

// 0x00BBGGRR as 0xRRGGBB.
uint32_t FromColourRef(uint32_t colour) {
    // Red moves from the low byte to bits 16–23, green stays, and blue drops to the low byte; any
    // bits above 23 are discarded. Example: 0x00332211 becomes 0x112233.
    return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

} // namespace

void PutPixels(xcb_connection_t* connection, xcb_drawable_t drawable, xcb_gcontext_t gc, uint8_t depth,
               const Rect& area, const uint32_t* pixels, int rowSpan, int x, int y) {
    const int width = area.Width();
    // An empty or inverted area sends nothing. This also keeps width above zero for the division
    // that computes rowsFitting.
    if (width <= 0 || area.Height() <= 0)
        return;
    // The request length counts 4-byte units; leave room for the request's header. A broken connection
    // answers 0: nothing can be sent then.
    const uint64_t maxUnits = xcb_get_maximum_request_length(connection);
    // The maximum request length is in 4-byte units, so it is converted to bytes, and 64 bytes are
    // held back for the header; a limit of 16 units or less leaves no room.
    if (maxUnits * 4 <= 64)
        return;
    // Example: a limit of 65535 units is 262140 bytes; minus 64 that is 262076. At a width of 800,
    // each row is 3200 bytes, so 81 rows fit in one request.
    const uint64_t rowsFitting = (maxUnits * 4 - 64) / (static_cast<uint64_t>(width) * 4);
    // At least one row is sent even when a single row is over budget. At most the whole height is
    // sent, so count never runs past the area.
    const int rowsPerRequest = static_cast<int>(std::clamp<uint64_t>(rowsFitting, 1, area.Height()));
    // One buffer is reused for every band; only the last, shorter band shrinks it.
    std::vector<uint32_t> rows;
    // The area is walked in bands of rowsPerRequest rows. Each band is copied out of the source,
    // whose rows are rowSpan pixels apart, into this packed buffer, because the image request
    // takes its rows back to back.
    for (int top = area.top; top < area.bottom; top += rowsPerRequest) {
        const int count = std::min(rowsPerRequest, area.bottom - top);
        rows.resize(static_cast<size_t>(width) * count);
        for (int row = 0; row < count; ++row)
            std::copy_n(pixels + static_cast<size_t>(top + row) * rowSpan + area.left, width,
                        rows.begin() + static_cast<long>(row) * width);
        // Each band lands count rows lower than the one before it at the destination. The data
        // length is four bytes per packed pixel.
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, gc, static_cast<uint16_t>(width),
                      static_cast<uint16_t>(count), static_cast<int16_t>(x),
                      static_cast<int16_t>(y + top - area.top), 0, depth,
                      static_cast<uint32_t>(rows.size() * 4), reinterpret_cast<const uint8_t*>(rows.data()));
    }
}

// If OpenEmbeddedFont returns 0, the module's font face is used; otherwise a toy sans-serif face
// is created. Either way face_ holds the one reference that the destructor releases.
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

// Cairo text calls on this context then use this face and size, so Use must come before measuring
// or showing text on it.
void EmbeddedFont::Use(cairo_t* cairo, double size) const {
    cairo_set_font_face(cairo, face_);
    cairo_set_font_size(cairo, size);
}

// The text is measured on a throwaway 1×1 surface, so no canvas is needed. The result is
// x_advance, the distance the pen moves, which callers use to place the caret, centre labels and
// size windows.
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

// A width or height of zero or less becomes 1, so cairo always gets a real surface.
Canvas::Canvas(int width, int height)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(width, 1), std::max(height, 1))),
      cairo_(cairo_create(surface_)) {}

Canvas::~Canvas() {
    cairo_destroy(cairo_);
    cairo_surface_destroy(surface_);
}

// The flush makes sure every drawn pixel is in the surface's memory before it is read. RGB24 uses
// 32 bits per pixel, so the stride divided by 4 is the row spacing in pixels; the stride may be
// wider than the width.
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

// The outline is offset by half a pixel, so a 1-wide stroke covers whole border pixels instead of
// smearing across two half pixels.
void PaintPanel(cairo_t* cairo, int width, int height, uint32_t fill, uint32_t border) {
    SetColour(cairo, fill);
    cairo_paint(cairo);
    SetColour(cairo, border);
    cairo_set_line_width(cairo, 1);
    cairo_rectangle(cairo, 0.5, 0.5, width - 1, height - 1);
    cairo_stroke(cairo);
}

// Everything that affects how the box looks is gathered into an EditView and compared with the
// last one drawn. Nothing is repainted unless something changed or force is set; the Expose
// handler clears drawn so the next call paints.
void X11Backend::DrawEditBox(Session& session, Window* box, bool force) {
    EditView now;
    now.text = GetEditText(box);
    now.selected = IsEditTextSelected(box);
    const EditColours colours = QueryEditColours(box);
    now.background = FromColourRef(colours.background);
    now.foreground = FromColourRef(colours.text);
    const FontHandle fontHandle = GetEditFont(box);
    // Without a font handle, fontHeight is 0, which selects the default size of 13 below.
    now.fontHeight = fontHandle ? DescribeFont(fontHandle).height : 0;
    // The first lookup for a box creates an entry whose drawn flag is false, so the first call
    // always paints.
    EditView& last = session.editViews[box];
    if (!force && last.drawn && last.text == now.text && last.selected == now.selected &&
        last.background == now.background && last.foreground == now.foreground &&
        last.fontHeight == now.fontHeight)
        return;
    // The new view is stored before drawing starts.
    now.drawn = true;
    last = now;

    const int width = box->rect.Width();
    const int height = box->rect.Height();
    Canvas canvas(width, height);
    cairo_t* cairo = canvas.Cairo();
    SetColour(cairo, now.background);
    cairo_paint(cairo);
    // Example: fontHeight 20 in a box 24 high gives 16, which lies within [6, 19.2] and is kept. A
    // box 5 high caps the size at max(6, 4) = 6.
    const double size =
        std::clamp(now.fontHeight > 0 ? now.fontHeight * 0.8 : 13.0, 6.0, std::max(6.0, height * 0.8));
    Font().Use(cairo, size);
    cairo_font_extents_t fontExtents;
    cairo_font_extents(cairo, &fontExtents);
    const double textWidth = Font().TextWidth(now.text, size);
    constexpr double kPadding = 3.0;
    double x = kPadding;
    // Right alignment leaves 2 extra pixels so the caret, drawn one pixel past the text, still
    // fits.
    if (box->style & StyleEditCentre)
        x = (width - textWidth) / 2;
    else if (box->style & StyleEditRight)
        x = width - kPadding - textWidth - 2;
    // Text wider than the box scrolls so that its end (where typing goes on) stays in view.
    if (textWidth > width - 2 * kPadding - 2)
        x = width - kPadding - 2 - textWidth;
    // This baseline centres the ascent-plus-descent band vertically. Example: height 24, ascent
    // 12, descent 3 gives (24 + 12 − 3) / 2 = 16.5.
    const double baseline = (height + fontExtents.ascent - fontExtents.descent) / 2;
    // Selected text gets a blue band one pixel wider than the text on each side and is drawn in
    // white over it.
    if (now.selected && !now.text.empty()) {
        cairo_set_source_rgb(cairo, 0.2, 0.45, 0.85);
        cairo_rectangle(cairo, x - 1, baseline - fontExtents.ascent, textWidth + 2,
                        fontExtents.ascent + fontExtents.descent);
        cairo_fill(cairo);
        cairo_set_source_rgb(cairo, 1, 1, 1);
    } else {
        SetColour(cairo, now.foreground);
    }
    cairo_move_to(cairo, x, baseline);
    cairo_show_text(cairo, now.text.c_str());
    // The one-pixel caret sits just after the end of the text and is drawn only when nothing is
    // selected.
    if (!now.selected) {
        SetColour(cairo, now.foreground);
        cairo_rectangle(cairo, std::round(x + textWidth) + 1, baseline - fontExtents.ascent, 1,
                        fontExtents.ascent + fontExtents.descent);
        cairo_fill(cairo);
    }
    // The frame uses the same half-pixel rectangle as PaintPanel, but in the text colour.
    SetColour(cairo, now.foreground);
    cairo_set_line_width(cairo, 1);
    cairo_rectangle(cairo, 0.5, 0.5, width - 1, height - 1);
    cairo_stroke(cairo);
    canvas.Show(session.connection, session.XOf(box), session.gc, session.screen->root_depth);
}

// Every shown tooltip window whose owner belongs to this session is scanned, and the last match
// supplies the text. When the text changes, the old X window is replaced by one sized to the new
// text and placed 12 right of and 20 below the pointer.
void X11Backend::UpdateTooltip(Session& session) {
    std::string text;
    for (const auto& window : core::TheState().windows) {
        if (window->className != core::kTooltipClassName || !IsTooltipShown(window.get()))
            continue;
        const WindowHandle owner = GetTooltipOwner(window.get());
        if (SessionOf(owner) == &session)
            text = GetToolText(window.get(), owner);
    }
    // This also returns when there was no tooltip before and none now (both texts empty).
    if (text == session.tooltipText)
        return;
    session.tooltipText = text;
    // The window is recreated rather than resized, so its width always follows the new text.
    if (session.tooltip) {
        xcb_destroy_window(session.connection, session.tooltip);
        session.tooltip = XCB_NONE;
    }
    if (text.empty())
        return;
    const Point at{session.pointerRoot.x + 12, session.pointerRoot.y + 20};
    session.tooltip = session.CreateOwnWindow(
        Rect{at.x, at.y, at.x + TooltipWidth(text), at.y + kTooltipHeight}, true, XCB_EVENT_MASK_EXPOSURE);
    session.SetWindowType(session.tooltip, session.atoms.typeTooltip);
    xcb_map_window(session.connection, session.tooltip);
    // The tooltip is drawn once right away; later Expose events draw it again.
    DrawTooltip(session);
}

// This adds 6 pixels of padding on each side. Example: text 100.2 wide gives ceil 101 + 12 = 113.
int X11Backend::TooltipWidth(const std::string& text) {
    return static_cast<int>(std::ceil(Font().TextWidth(text, kTooltipTextSize))) + 12;
}

void X11Backend::DrawTooltip(Session& session) {
    const std::string& text = session.tooltipText;
    // The width is recomputed from the stored text, so the canvas matches the window that
    // UpdateTooltip created for it.
    const int width = TooltipWidth(text);
    Canvas canvas(width, kTooltipHeight);
    cairo_t* cairo = canvas.Cairo();
    PaintPanel(cairo, width, kTooltipHeight, 0xFFFFE1, 0x767676);
    SetColour(cairo, 0x000000);
    Font().Use(cairo, kTooltipTextSize);
    // x 6 is the left padding that TooltipWidth includes; baseline 15 sits inside the 22-pixel
    // height.
    cairo_move_to(cairo, 6, 15);
    cairo_show_text(cairo, text.c_str());
    canvas.Show(session.connection, session.tooltip, session.gc, session.screen->root_depth);
}

} // namespace platform::x11

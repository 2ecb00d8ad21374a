/*
 * Implements the raster bitmaps and primitives. Each primitive clips to its bitmap and blends
 * every covered pixel through Plot, which mixes the pixel with the colour by a weight that Weight
 * derives from colour, opacity and mode. Aliased and dashed lines step along the line's major
 * axis. Antialiased lines and triangles are drawn by cairo into a CoverageMask, an A8 surface over
 * the clipped bounds, whose per-pixel coverage then scales the weight. PNG resources are decoded
 * by cairo and turned from premultiplied into straight alpha.
 */
#include "platform/Raster.h"

#include "platform/RasterBlend.h"
#include "platform/Resources.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

using platform::Rect;
using platform::raster::CoverageMask;
using platform::raster::Mix;
using platform::raster::Weight;

uint32_t Raster_Bitmap::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    // Rows are rowSpan pixels apart, not width.
    return pixels[static_cast<size_t>(y) * rowSpan + x];
}

void Raster_Bitmap::Allocate(int newWidth, int newHeight) {
    // Sizes below 1 also release the storage, and GetPixels then answers null, which every
    // primitive checks through HasPixels.
    if (newWidth < 1 || newHeight < 1) {
        pixels.clear();
        pixels.shrink_to_fit();
        width = height = rowSpan = 0;
        return;
    }
    width = newWidth;
    height = newHeight;
    // Width 5 gives (5 + 3) / 4 * 4 = 8; width 8 stays 8.
    rowSpan = (newWidth + 3) / 4 * 4;
    pixels.assign(static_cast<size_t>(rowSpan) * height, 0);
}

Raster_SysBitmap::Raster_SysBitmap(int width, int height) {
    Allocate(width, height);
    // The class exposes no Resize, so the pixel storage the context is made over is never
    // reallocated afterwards.
    context = platform::CreateMemoryContext(GetPixels(), GetWidth(), GetHeight(), GetRowSpan());
}

Raster_SysBitmap::~Raster_SysBitmap() {
    platform::DeleteMemoryContext(context);
}

namespace {

void Plot(Raster_Bitmap* bitmap, int x, int y, uint32_t colour, float weight) {
    // No bounds check here: every caller passes coordinates already clipped to the bitmap.
    uint32_t& pixel = bitmap->GetPixels()[static_cast<size_t>(y) * bitmap->GetRowSpan() + x];
    pixel = Mix(pixel, colour, weight);
}

// Visits the pixels of the line from (x1, y1) to (x2, y2), both ends included, that lie inside the bitmap,
// with each pixel's step number along the major axis. The minor coordinate is rounded from the exact line, so
// clipping does not shift the pixels.
template <typename Visit>
void ForEachLinePixel(const Raster_Bitmap* bitmap, int x1, int y1, int x2, int y2, Visit visit) {
    // Differences are taken in long, so ends near the int limits cannot overflow.
    const long dx = static_cast<long>(x2) - x1;
    const long dy = static_cast<long>(y2) - y1;
    // On a tie (a 45-degree line) x is the major axis.
    const bool xMajor = std::labs(dx) >= std::labs(dy);
    const long major1 = xMajor ? x1 : y1;
    const long major2 = xMajor ? x2 : y2;
    const long minor1 = xMajor ? y1 : x1;
    const long dMajor = major2 - major1;
    const long dMinor = xMajor ? dy : dx;
    const long majorSize = xMajor ? bitmap->GetWidth() : bitmap->GetHeight();
    const long minorSize = xMajor ? bitmap->GetHeight() : bitmap->GetWidth();
    const long step = dMajor >= 0 ? 1 : -1;
    // The major range is clipped to the bitmap up front; the minor coordinate is clipped per pixel
    // below.
    long from = std::min(major1, major2);
    long to = std::max(major1, major2);
    from = std::max(from, 0L);
    to = std::min(to, majorSize - 1);
    for (long major = from; major <= to; ++major) {
        long minor = minor1;
        // dMajor is 0 only for a single point, since the minor difference is never larger than the
        // major one.
        if (dMajor != 0) {
            // From (0,0) to (4,2): minor = m * 2 / 4 gives 0, 0.5, 1, 1.5, 2, rounded by lround to
            // 0, 1, 1, 2, 2.
            const double exact = static_cast<double>(minor1) +
                                 static_cast<double>(major - major1) * static_cast<double>(dMinor) / dMajor;
            minor = std::lround(exact);
        }
        if (minor < 0 || minor >= minorSize)
            continue;
        // The loop always runs upwards, but the index counts steps from (x1, y1): for x1 = 10, x2
        // = 0, pixel 0 gets index 10, so dashes start at the first end point.
        const long index = (major - major1) * step;
        if (xMajor)
            visit(static_cast<int>(major), static_cast<int>(minor), index);
        else
            visit(static_cast<int>(minor), static_cast<int>(major), index);
    }
}

bool HasPixels(const Raster_Bitmap* bitmap) {
    return bitmap && bitmap->GetPixels();
}

} // namespace

void Raster_FillRect(Raster_Bitmap* bitmap, int x, int y, int width, int height, uint32_t colour,
                     float opacity, int mode) {
    if (!HasPixels(bitmap) || width <= 0 || height <= 0)
        return;
    // The half-open bounds are computed in long, so x + width cannot overflow int.
    const long left = std::max(static_cast<long>(x), 0L);
    const long top = std::max(static_cast<long>(y), 0L);
    const long right = std::min(static_cast<long>(x) + width, static_cast<long>(bitmap->GetWidth()));
    const long bottom = std::min(static_cast<long>(y) + height, static_cast<long>(bitmap->GetHeight()));
    const float weight = Weight(colour, opacity, mode);
    for (long row = top; row < bottom; ++row)
        for (long column = left; column < right; ++column)
            Plot(bitmap, static_cast<int>(column), static_cast<int>(row), colour, weight);
}

void Raster_Line(Raster_Bitmap* bitmap, int x1, int y1, int x2, int y2, uint32_t colour, float opacity,
                 int mode, bool antialiased) {
    if (!HasPixels(bitmap))
        return;
    const float weight = Weight(colour, opacity, mode);
    if (!antialiased) {
        ForEachLinePixel(bitmap, x1, y1, x2, y2,
                         [&](int x, int y, long) { Plot(bitmap, x, y, colour, weight); });
        return;
    }
    // The mask reaches one pixel before and two past (exclusive) the end points, enough for the
    // square caps and the antialiased fringe around them.
    const Rect bounds{std::min(x1, x2) - 1, std::min(y1, y2) - 1, std::max(x1, x2) + 2, std::max(y1, y2) + 2};
    CoverageMask mask(bitmap, bounds);
    // Drawing is skipped when the mask gives no context, as when its clipped area is empty.
    if (cairo_t* cr = mask.Context()) {
        cairo_set_line_width(cr, 1.0);
        // Square caps extend half a pixel past each end, so both end pixels are fully covered.
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
        // Coordinates are moved to pixel centres, so a horizontal or vertical 1-wide stroke covers
        // whole pixels rather than halves of two.
        cairo_move_to(cr, x1 + 0.5, y1 + 0.5);
        cairo_line_to(cr, x2 + 0.5, y2 + 0.5);
        cairo_stroke(cr);
        mask.Apply(colour, weight);
    }
}

void Raster_DashedLine(Raster_Bitmap* bitmap, int x1, int y1, int x2, int y2, int pixelsOn, int pixelsOff,
                       uint32_t colour, float opacity) {
    if (!HasPixels(bitmap) || pixelsOn <= 0)
        return;
    // A negative gap counts as 0, which draws the line solid. With on = 3 and off = 2 the period
    // is 5, and indices 0 to 2 of each period are drawn.
    const long period = static_cast<long>(pixelsOn) + std::max(pixelsOff, 0);
    ForEachLinePixel(bitmap, x1, y1, x2, y2, [&](int x, int y, long index) {
        // Here the opacity itself is the weight; no mode applies.
        if (index % period < pixelsOn)
            Plot(bitmap, x, y, colour, opacity);
    });
}

void Raster_FillTriangle(Raster_Bitmap* bitmap, int x1, int y1, int x2, int y2, int x3, int y3,
                         uint32_t colour, float opacity, int mode) {
    if (!HasPixels(bitmap))
        return;
    // The right and bottom bounds are exclusive, hence the + 1 past the largest vertex.
    const Rect bounds{std::min({x1, x2, x3}), std::min({y1, y2, y3}), std::max({x1, x2, x3}) + 1,
                      std::max({y1, y2, y3}) + 1};
    CoverageMask mask(bitmap, bounds);
    if (cairo_t* cr = mask.Context()) {
        cairo_move_to(cr, x1 + 0.5, y1 + 0.5);
        cairo_line_to(cr, x2 + 0.5, y2 + 0.5);
        cairo_line_to(cr, x3 + 0.5, y3 + 0.5);
        cairo_close_path(cr);
        cairo_fill(cr);
        mask.Apply(colour, Weight(colour, opacity, mode));
    }
}

void Raster_Blit(Raster_Bitmap* destination, const Raster_Bitmap* source, int x, int y,
                 const Rect* sourceRect, float opacity, int mode) {
    if (!HasPixels(destination) || !HasPixels(source))
        return;
    Rect from{0, 0, source->GetWidth(), source->GetHeight()};
    if (sourceRect)
        from = platform::Intersect(from, *sourceRect);
    if (from.IsEmpty())
        return;
    // Destination position of the (clipped) source rectangle's corner.
    const long originX = static_cast<long>(x) + (from.left - (sourceRect ? sourceRect->left : 0));
    const long originY = static_cast<long>(y) + (from.top - (sourceRect ? sourceRect->top : 0));
    for (int row = from.top; row < from.bottom; ++row) {
        const long targetY = originY + (row - from.top);
        if (targetY < 0 || targetY >= destination->GetHeight())
            continue;
        for (int column = from.left; column < from.right; ++column) {
            const long targetX = originX + (column - from.left);
            if (targetX < 0 || targetX >= destination->GetWidth())
                continue;
            const uint32_t pixel = source->PixelAt(column, row);
            Plot(destination, static_cast<int>(targetX), static_cast<int>(targetY), pixel,
                 Weight(pixel, opacity, mode));
        }
    }
}

void Raster_Clear(Raster_Bitmap* bitmap, uint32_t pixel) {
    if (!HasPixels(bitmap))
        return;
    // Fills the padding columns beyond the width too.
    std::fill_n(bitmap->GetPixels(), static_cast<size_t>(bitmap->GetRowSpan()) * bitmap->GetHeight(), pixel);
}

namespace {

struct ByteReader {
    const uint8_t* bytes;
    size_t size;
    size_t position;
};

cairo_status_t ReadBytes(void* closure, unsigned char* data, unsigned int length) {
    auto* reader = static_cast<ByteReader*>(closure);
    // Compared by subtraction so that position + length cannot overflow. A short resource makes
    // cairo's decode fail, and the function answers null.
    if (reader->size - reader->position < length)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, reader->bytes + reader->position, length);
    reader->position += length;
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

std::unique_ptr<Raster_MemBitmap> Raster_LoadPNGFromResource(platform::ModuleHandle module, int id) {
    platform::ResourceData data;
    if (!platform::FindResource(module, "PNG", id, data))
        return nullptr;
    ByteReader reader{data.bytes, data.size, 0};
    cairo_surface_t* image = cairo_image_surface_create_from_png_stream(ReadBytes, &reader);
    // On failure cairo still answers an error surface, which must be destroyed.
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return nullptr;
    }
    // Flushed before its pixels are read directly.
    cairo_surface_flush(image);
    const int width = cairo_image_surface_get_width(image);
    const int height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    // Other formats carry no alpha in the top byte, so those pixels are treated as opaque.
    const bool hasAlpha = cairo_image_surface_get_format(image) == CAIRO_FORMAT_ARGB32;
    const unsigned char* rows = cairo_image_surface_get_data(image);
    auto bitmap = std::make_unique<Raster_MemBitmap>();
    bitmap->Resize(width, height);
    // Stops at once when Resize left the bitmap without pixels.
    for (int y = 0; y < height && bitmap->GetPixels(); ++y) {
        const auto* source = reinterpret_cast<const uint32_t*>(rows + static_cast<size_t>(y) * stride);
        uint32_t* target = bitmap->GetPixels() + static_cast<size_t>(y) * bitmap->GetRowSpan();
        for (int x = 0; x < width; ++x) {
            const uint32_t premultiplied = source[x];
            const uint32_t alpha = hasAlpha ? premultiplied >> 24 : 255u;
            uint32_t pixel = alpha << 24;
            for (int shift = 0; shift < 24; shift += 8) {
                const uint32_t channel = (premultiplied >> shift) & 0xFF;
                // Undoes premultiplication with rounding: alpha 128 and channel 64 give (16320 +
                // 64) / 128 = 128. Results are capped at 255, and a fully transparent pixel gets 0
                // channels.
                pixel |= (alpha ? std::min(255u, (channel * 255 + alpha / 2) / alpha) : 0u) << shift;
            }
            target[x] = pixel;
        }
    }
    cairo_surface_destroy(image);
    return bitmap;
}

namespace platform::raster {

CoverageMask::CoverageMask(Raster_Bitmap* bitmap, const Rect& shape) : bitmap(bitmap) {
    // Only the part inside the bitmap gets a surface; an empty intersection leaves the mask
    // without surface and context.
    area = Intersect(shape, Rect{0, 0, bitmap->GetWidth(), bitmap->GetHeight()});
    if (area.IsEmpty())
        return;
    surface = cairo_image_surface_create(CAIRO_FORMAT_A8, area.Width(), area.Height());
    context = cairo_create(surface);
    // The translation lets callers draw in bitmap coordinates.
    cairo_translate(context, -area.left, -area.top);
}

CoverageMask::~CoverageMask() {
    if (context)
        cairo_destroy(context);
    if (surface)
        cairo_surface_destroy(surface);
}

void CoverageMask::Apply(uint32_t colour, float weight) {
    if (!surface)
        return;
    // Flushed so that cairo's drawing is in the data before it is read.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = area.top; y < area.bottom; ++y) {
        const unsigned char* row = data + static_cast<size_t>(y - area.top) * stride;
        for (int x = area.left; x < area.right; ++x) {
            const unsigned coverage = row[x - area.left];
            // Uncovered pixels are left alone. Partial coverage scales the weight: coverage 128 at
            // weight 1 gives about 0.5.
            if (coverage)
                Plot(bitmap, x, y, colour, weight * static_cast<float>(coverage) / 255.0f);
        }
    }
}

} // namespace platform::raster

/*
 * Rectangle helpers and memory device contexts over caller-owned pixels, plus BlockCopy. BlockCopy
 * clips a block to both contexts and, for a window's context, to each clip rectangle, before
 * CopyBlock moves the rows with std::copy.
 */
#include "platform/DeviceContext.h"

#include "platform/DeviceContextData.h"

#include <algorithm>

namespace platform {

// Overlap of two rectangles, with an empty overlap answered as Rect{}; e.g. {0,0,10,10} and
// {5,5,20,20} give {5,5,10,10}.
Rect Intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    return r.IsEmpty() ? Rect{} : r;
}

// Smallest rectangle holding both; an empty side is ignored, so Bound(empty, b) is b.
Rect Bound(const Rect& a, const Rect& b) {
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// The context only points at the pixels; the caller keeps them alive until DeleteMemoryContext.
// rowSpan may exceed width for padded rows.
DeviceContext* CreateMemoryContext(uint32_t* pixels, int width, int height, int rowSpanPixels) {
    if (!pixels || width < 1 || height < 1 || rowSpanPixels < width)
        return nullptr;
    auto* context = new DeviceContext;
    context->pixels = pixels;
    context->width = width;
    context->height = height;
    context->rowSpan = rowSpanPixels;
    return context;
}

void DeleteMemoryContext(DeviceContext* context) {
    delete context;
}

namespace {

// area is in destination coordinates; its source row is y + offsetY and its source column x +
// offsetX.
void CopyBlock(DeviceContext* destination, const Rect& area, const DeviceContext* source, int offsetX,
               int offsetY) {
    for (int y = area.top; y < area.bottom; ++y) {
        const uint32_t* from = source->pixels + static_cast<long>(y + offsetY) * source->rowSpan + offsetX;
        std::copy(from + area.left, from + area.right,
                  destination->pixels + static_cast<long>(y) * destination->rowSpan + area.left);
    }
}

} // namespace

bool BlockCopy(DeviceContext* destination, int x, int y, int width, int height, DeviceContext* source,
               int sourceX, int sourceY) {
    if (!destination || !source || !destination->pixels || !source->pixels)
        return false;
    if (width <= 0 || height <= 0)
        return true;
    // The block in destination coordinates, clipped to both contexts.
    const long offsetX = static_cast<long>(sourceX) - x;
    const long offsetY = static_cast<long>(sourceY) - y;
    // The bounds keep both the destination column and the source column (x + offsetX) at 0 or
    // above; e.g. x = 10, sourceX = 4 gives offsetX = −6 and left = max(10, 0, 6) = 10. Longs keep
    // x + width from overflowing int.
    const long left = std::max({static_cast<long>(x), 0L, -offsetX});
    const long top = std::max({static_cast<long>(y), 0L, -offsetY});
    const long right = std::min(
        {static_cast<long>(x) + width, static_cast<long>(destination->width), source->width - offsetX});
    const long bottom = std::min(
        {static_cast<long>(y) + height, static_cast<long>(destination->height), source->height - offsetY});
    // A block lying wholly outside either context copies nothing but still answers true.
    if (right <= left || bottom <= top)
        return true;
    const Rect block{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                     static_cast<int>(bottom)};
    if (!destination->clipped) {
        CopyBlock(destination, block, source, static_cast<int>(offsetX), static_cast<int>(offsetY));
        return true;
    }
    for (const Rect& clip : destination->clip) {
        const Rect part = Intersect(block, clip);
        if (!part.IsEmpty())
            CopyBlock(destination, part, source, static_cast<int>(offsetX), static_cast<int>(offsetY));
    }
    return true;
}

} // namespace platform

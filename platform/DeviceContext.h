#pragma once
// Device contexts: something to copy pixels from or into. A memory context draws into caller-owned 32-bit
// pixels (A << 24 | R << 16 | G << 8 | B, rows top-down); a window's context comes from BeginPaint.

#include "platform/Types.h"

#include <cstdint>

namespace platform {

// Null when the pixels are missing or a size is below 1.
DeviceContext* CreateMemoryContext(uint32_t* pixels, int width, int height, int rowSpanPixels);
void DeleteMemoryContext(DeviceContext* context);

// Copies the width x height block at (sourceX, sourceY) of the source to (x, y) of the destination, plainly,
// clipped to both contexts (and to the painted region of a window's context).
bool BlockCopy(DeviceContext* destination, int x, int y, int width, int height, DeviceContext* source,
               int sourceX, int sourceY);

} // namespace platform

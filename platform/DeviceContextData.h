#pragma once
// Inside of a device context, shared by the platform's sources.

#include "platform/Types.h"

#include <cstdint>
#include <vector>

namespace platform {

struct DeviceContext {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int rowSpan = 0;
    // A window's context draws only inside these rectangles; a memory context has none and draws anywhere.
    std::vector<Rect> clip;
    bool clipped = false;
};

} // namespace platform

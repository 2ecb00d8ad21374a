#pragma once

#include <cstdint>

// How a control blends when drawn; the weight drops to 0.25 while the control is greyed.
struct IBlend {
    int32_t mode = 0;
    float weight = 1.0f;
};

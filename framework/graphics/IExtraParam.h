#pragma once

#include <cstdint>

// A further parameter binding of a control, besides its main parameter.
struct IExtraParam {
    double value = 0.0; // normalised
    int32_t paramIdx = -1;
};

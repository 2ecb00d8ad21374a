#pragma once

#include <cstdint>

// The host's transport as the bindings report it; fields the host does not report keep their values.
struct TransportInfo {
    double tempo = 120.0;
    double samplePosition = -1.0;
    double musicalPosition = -1.0;
    double lastBarPosition = -1.0;
    double loopStart = -1.0;
    double loopEnd = -1.0;
    int32_t numerator = 4;
    int32_t denominator = 4;
    bool playing = false;
    bool looping = false;
};

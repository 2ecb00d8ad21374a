#pragma once

#include "framework/GrowableBuffer.h"

#include <cstdint>

// One accepted channel configuration.
struct LegalIOEntry {
    int32_t inputs = 0;
    int32_t outputs = 0;
};

// An input channel: its slot in the input data array and the scratch it reads while disconnected or
// converted from 32 bits.
struct InputChannel {
    explicit InputChannel(double** slot) : source(slot) {}

    bool connected = false;
    double** source;
    GrowableBuffer scratch{GrowableBuffer::kDataGranularity};

    double* Scratch() const { return static_cast<double*>(scratch.Data()); }
};

// An output channel: its slot in the output data array, the host's 32-bit buffer of the current block and
// the scratch it writes while disconnected or converted to 32 bits.
struct OutputChannel {
    explicit OutputChannel(double** slot) : destination(slot) {}

    bool connected = false;
    double** destination;
    float* floatDestination = nullptr;
    GrowableBuffer scratch{GrowableBuffer::kDataGranularity};

    double* Scratch() const { return static_cast<double*>(scratch.Data()); }
};

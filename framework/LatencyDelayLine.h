#pragma once

#include "framework/GrowableBuffer.h"

#include <cstdint>

// Delays inputs by the latency while the plug-in is bypassed: one ring of delay values per input channel.
class LatencyDelayLine {
public:
    LatencyDelayLine(int32_t inputs, int32_t outputs);

    // Sizes the rings for delay frames, zeroed, write position 0; false (nothing changed) when they
    // cannot be sized.
    bool SetDelay(int32_t frames);
    // Runs only with a delay of at least 1.
    void ProcessBlock(double** inputs, double** outputs, int32_t frames);

    uint32_t Delay() const { return delay_; }

private:
    GrowableBuffer buffer_{GrowableBuffer::kDataGranularity};
    uint32_t writePosition_ = 0;
    uint32_t inputs_;
    uint32_t outputs_;
    uint32_t delay_ = 0;
};

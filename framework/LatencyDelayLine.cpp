/*
 * Delays each input channel by a set number of frames through one ring per input, the rings laid
 * end to end in one buffer. ProcessBlock does nothing until SetDelay commits at least one frame.
 */
#include "framework/LatencyDelayLine.h"

#include <algorithm>
#include <cstring>

LatencyDelayLine::LatencyDelayLine(int32_t inputs, int32_t outputs)
    : inputs_(static_cast<uint32_t>(std::max(inputs, 0))),
      outputs_(static_cast<uint32_t>(std::max(outputs, 0))) {}

bool LatencyDelayLine::SetDelay(int32_t frames) {
    if (frames < 0)
        return false;
    // Computed in 64 bits so that a large frame count times the channel count is refused instead
    // of overflowing.
    const int64_t bytes = int64_t{frames} * inputs_ * static_cast<int64_t>(sizeof(double));
    if (bytes > INT32_MAX)
        return false;
    buffer_.Resize(static_cast<int32_t>(bytes), true);
    if (buffer_.Size() != bytes)
        return false;
    delay_ = static_cast<uint32_t>(frames);
    writePosition_ = 0;
    if (bytes > 0)
        std::memset(buffer_.Data(), 0, static_cast<size_t>(bytes));
    return true;
}

void LatencyDelayLine::ProcessBlock(double** inputs, double** outputs, int32_t frames) {
    if (delay_ == 0)
        return;
    double* rings = static_cast<double*>(buffer_.Data());
    // Outputs without a matching input are left as they were. All channels share one write
    // position: with a delay of 2, frame 0's input comes out at frame 2.
    const uint32_t channels = std::min(inputs_, outputs_);
    for (int32_t f = 0; f < frames; ++f) {
        for (uint32_t j = 0; j < channels; ++j) {
            double& slot = rings[j * delay_ + writePosition_];
            // Read the input first: the output may be the same buffer.
            const double input = inputs[j][f];
            outputs[j][f] = slot;
            slot = input;
        }
        writePosition_ = (writePosition_ + 1) % delay_;
    }
}

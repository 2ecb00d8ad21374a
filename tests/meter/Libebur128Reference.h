#pragma once
// libebur128 as the reference for what the meter measured: stereo audio in parts, each part at its own rate
// and measured by a state of its own, the gated values taken over the blocks of all parts together (as the
// meter goes on measuring across a rate change, its windows starting again in the new rate).

#include <ebur128.h>

#include <cmath>
#include <vector>

struct ReferencePart {
    double rate = 48000;
    std::vector<double> interleaved; // left, right, left, right, ...
};

struct ReferenceReadings {
    double integrated = 0;
    double range = 0;
};

inline ReferenceReadings MeasureStereoParts(const std::vector<ReferencePart>& parts) {
    std::vector<ebur128_state*> states;
    for (const ReferencePart& part : parts) {
        ebur128_state* state =
            ebur128_init(2, static_cast<unsigned long>(part.rate), EBUR128_MODE_I | EBUR128_MODE_LRA);
        ebur128_add_frames_double(state, part.interleaved.data(), part.interleaved.size() / 2);
        states.push_back(state);
    }
    ReferenceReadings readings;
    ebur128_loudness_global_multiple(states.data(), states.size(), &readings.integrated);
    ebur128_loudness_range_multiple(states.data(), states.size(), &readings.range);
    for (ebur128_state*& state : states)
        ebur128_destroy(&state);
    return readings;
}

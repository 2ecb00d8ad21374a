/*
 * Wraps a libebur128 state set up for integrated loudness, loudness range and true peak.
 * Interleave copies per-channel arrays into one buffer sized for the largest call, and Add passes
 * those frames to the library, so each Add follows an Interleave of at least as many frames; the
 * readers query what has been gathered so far.
 */
#include "bench/Libebur128Peer.h"

#include <algorithm>
#include <cstddef>

// The buffer holds maxFrames whole frames, e.g. 4096 × 6 = 24,576 doubles for 5.1.
Libebur128Peer::Libebur128Peer(const std::vector<int>& channelMap, int rate, int maxFrames)
    : state_(ebur128_init(static_cast<unsigned>(channelMap.size()), static_cast<unsigned long>(rate),
                          EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK)),
      channels_(static_cast<int>(channelMap.size())),
      interleaved_(static_cast<std::size_t>(maxFrames) * channelMap.size()) {
    // Position c of the map sets the role of interleaved channel c; the EBUR128_UNUSED entry of
    // the 5.1 map keeps that channel out of the loudness sums.
    for (int c = 0; c < channels_; ++c)
        ebur128_set_channel(state_, static_cast<unsigned>(c), channelMap[static_cast<std::size_t>(c)]);
}

Libebur128Peer::~Libebur128Peer() {
    ebur128_destroy(&state_);
}

// Frame-major layout: sample i of channel c lands at i × channels + c, so frame 2 of channel 1 in
// stereo is index 5.
void Libebur128Peer::Interleave(const double* const* channels, int frames) {
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels_; ++c)
            interleaved_[static_cast<std::size_t>(i) * channels_ + c] = channels[c][i];
}

void Libebur128Peer::Add(int frames) {
    ebur128_add_frames_double(state_, interleaved_.data(), static_cast<std::size_t>(frames));
}

double Libebur128Peer::Integrated() const {
    double integrated = 0;
    ebur128_loudness_global(state_, &integrated);
    return integrated;
}

double Libebur128Peer::Range() const {
    double range = 0;
    ebur128_loudness_range(state_, &range);
    return range;
}

// libebur128 gives one linear peak per channel, so the largest of them is kept.
double Libebur128Peer::TruePeak() const {
    double peak = 0;
    for (int c = 0; c < channels_; ++c) {
        double channelPeak = 0;
        ebur128_true_peak(state_, static_cast<unsigned>(c), &channelPeak);
        peak = std::max(peak, channelPeak);
    }
    return peak;
}

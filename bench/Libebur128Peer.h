#pragma once
// libebur128 as the peer that the benchmarks run beside our measurers: integrated loudness, loudness range
// and true peak over a channel map, fed from the same per-channel arrays. Interleaving the frames is kept out
// of the measured call, so that only libebur128's own work is timed.

#include <ebur128.h>

#include <vector>

// libebur128's channel maps of the benchmarks' stereo and 5.1 layouts.
inline const std::vector<int> kLibebur128StereoMap = {EBUR128_LEFT, EBUR128_RIGHT};
inline const std::vector<int> kLibebur128SurroundMap = {EBUR128_LEFT,          EBUR128_RIGHT,
                                                        EBUR128_CENTER,        EBUR128_UNUSED,
                                                        EBUR128_LEFT_SURROUND, EBUR128_RIGHT_SURROUND};

class Libebur128Peer {
public:
    // Measures the channels of `channelMap` at `rate`, in calls of at most `maxFrames` frames.
    Libebur128Peer(const std::vector<int>& channelMap, int rate, int maxFrames);
    ~Libebur128Peer();
    Libebur128Peer(const Libebur128Peer&) = delete;
    Libebur128Peer& operator=(const Libebur128Peer&) = delete;

    int ChannelCount() const { return channels_; }
    // Copies `frames` frames of the channel arrays into the peer's interleaved buffer (not measured).
    void Interleave(const double* const* channels, int frames);
    // Measures the `frames` frames that Interleave copied last.
    void Add(int frames);

    double Integrated() const;
    double Range() const;
    // The largest true peak of the channels, linear.
    double TruePeak() const;

private:
    ebur128_state* state_;
    int channels_;
    std::vector<double> interleaved_;
};

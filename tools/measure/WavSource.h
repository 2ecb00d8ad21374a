#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

// A WAV file (plain or extensible; 16, 24 or 32-bit PCM or 32-bit float) read block by block
// into one array of doubles per channel, PCM scaled to [-1, 1).
class WavSource {
public:
    static constexpr int kBlockFrames = 4096;
    static constexpr int kLowestRate = 100;     // the engine needs at least one sample per 10 ms
    static constexpr int kHighestRate = 768000; // bounds the sliding windows' memory

    // Opens and checks the file; throws MeasureError (unreadable file) with the reason.
    explicit WavSource(const std::string& path);
    ~WavSource();
    WavSource(const WavSource&) = delete;
    WavSource& operator=(const WavSource&) = delete;

    int SampleRate() const { return sampleRate; }
    int ChannelCount() const { return channelCount; }
    std::int64_t FrameCount() const { return frameCount; }

    // Reads the next block; returns its number of frames, 0 at the end. Throws MeasureError on a read error.
    int ReadBlock();
    // One pointer per channel to the frames of the last block.
    const double* const* Channels() const { return channelPointers.data(); }

private:
    std::string path;
    SNDFILE* file = nullptr;
    int sampleRate = 0;
    int channelCount = 0;
    std::int64_t frameCount = 0;
    std::vector<double> interleaved;
    std::vector<std::vector<double>> channelData;
    std::vector<double*> channelPointers;
};

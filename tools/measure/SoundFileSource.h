#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

// A sound file in any container and encoding that libsndfile reads, of any length, read block by block into
// one array of doubles per channel, integer encodings scaled to [-1, 1).
class SoundFileSource {
public:
    static constexpr int kBlockFrames = 4096;
    static constexpr int kLowestRate = 100;     // the engine needs at least one sample per 10 ms
    static constexpr int kHighestRate = 768000; // bounds the sliding windows' memory

    // Opens and checks the file; throws MeasureError (unreadable file) with the reason, a file whose header
    // promises more audio than it holds included.
    explicit SoundFileSource(const std::string& path);
    ~SoundFileSource();
    SoundFileSource(const SoundFileSource&) = delete;
    SoundFileSource& operator=(const SoundFileSource&) = delete;

    int SampleRate() const { return sampleRate; }
    int ChannelCount() const { return channelCount; }
    // The frames read so far.
    std::int64_t FramesRead() const { return framesRead; }

    // Reads the next block; returns its number of frames, 0 at the end. Throws MeasureError on a read error
    // and, at the end, when fewer frames were read than the header promises.
    int ReadBlock();
    // One pointer per channel to the frames of the last block.
    const double* const* Channels() const { return channelPointers.data(); }

private:
    [[noreturn]] void Fail(const std::string& reason) const;

    std::string path;
    SNDFILE* file = nullptr;
    int sampleRate = 0;
    int channelCount = 0;
    std::int64_t framesPromised = 0;
    std::int64_t framesRead = 0;
    std::vector<double> interleaved;
    std::vector<std::vector<double>> channelData;
    std::vector<double*> channelPointers;
};

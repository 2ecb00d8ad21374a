/*
 * Opens a WAV file through libsndfile, checks container, encoding, channels, rate and length, and
 * then reads it in blocks of up to 4096 frames, splitting each interleaved block into one buffer
 * per channel. The per-channel buffers and their pointers are set up once, so Channels() stays
 * valid across blocks.
 */
#include "tools/measure/WavSource.h"

#include "tools/measure/MeasureError.h"

#include <sndfile.h>

#include <limits>

namespace {

bool IsWav(int format) {
    const int container = format & SF_FORMAT_TYPEMASK;
    return container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX;
}

bool IsReadableEncoding(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return true;
    default:
        return false;
    }
}

} // namespace

WavSource::WavSource(const std::string& path) : path(path) {
    SF_INFO info{};
    file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        throw MeasureError(MeasureError::kUnreadableFile,
                           "cannot read \"" + path + "\": " + sf_strerror(nullptr));
    // Throwing from a constructor skips the destructor, so each failure closes the handle here
    // first.
    auto fail = [&](const std::string& reason) {
        sf_close(file);
        file = nullptr;
        throw MeasureError(MeasureError::kUnreadableFile, "cannot read \"" + path + "\": " + reason);
    };
    if (!IsWav(info.format))
        fail("not a WAV file");
    if (!IsReadableEncoding(info.format))
        fail("unsupported sample format (16, 24 or 32-bit PCM or 32-bit float are read)");
    if (info.channels < 1)
        fail("no channels");
    if (info.samplerate < kLowestRate || info.samplerate > kHighestRate)
        fail("unsupported sample rate " + std::to_string(info.samplerate) + " Hz");
    // The frame count must lie in 0 to 2147483647, the int32 range.
    if (info.frames < 0 || info.frames > std::numeric_limits<std::int32_t>::max())
        fail("too many frames");
    sampleRate = info.samplerate;
    channelCount = info.channels;
    frameCount = info.frames;
    interleaved.resize(static_cast<std::size_t>(kBlockFrames) * channelCount);
    channelData.assign(channelCount, std::vector<double>(kBlockFrames));
    for (std::vector<double>& channel : channelData)
        channelPointers.push_back(channel.data());
}

WavSource::~WavSource() {
    if (file != nullptr)
        sf_close(file);
}

int WavSource::ReadBlock() {
    // The last block may be short, and a read at the end returns 0, which the caller takes as the
    // end.
    const sf_count_t frames = sf_readf_double(file, interleaved.data(), kBlockFrames);
    if (sf_error(file) != SF_ERR_NO_ERROR)
        throw MeasureError(MeasureError::kUnreadableFile,
                           "cannot read \"" + path + "\": " + sf_strerror(file));
    // Frame i of channel c sits at interleaved[i * channelCount + c]; with 2 channels, entries 0,
    // 2, 4 go to channel 0.
    const double* frame = interleaved.data();
    for (sf_count_t i = 0; i < frames; ++i)
        for (int c = 0; c < channelCount; ++c)
            channelData[c][i] = *frame++;
    return static_cast<int>(frames);
}

#include "tools/measure/SoundFileSource.h"

#include "tools/measure/MeasureError.h"

#include <regex>
#include <sstream>

namespace {

// libsndfile fits a data or file length that runs past the end of the file (WAV, RF64, W64, AIFF, AU) to what
// the file holds, so its frame count cannot show a file cut short there. Its open log notes each such length
// as "NAME : DECLARED (should be HELD)".
bool HeaderLengthRunsPastTheEnd(SNDFILE* file) {
    std::string log(16384, '\0');
    sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
    static const std::regex kLengthNote(R"(^\s*(\w{4}|Riff size|Data Size)\s*: (\d+) \(should be (\d+)\))");
    std::istringstream lines(log.c_str());
    for (std::string line; std::getline(lines, line);) {
        std::smatch note;
        if (std::regex_search(line, note, kLengthNote) && std::stoull(note[2]) > std::stoull(note[3]))
            return true;
    }
    return false;
}

} // namespace

SoundFileSource::SoundFileSource(const std::string& path) : path(path) {
    SF_INFO info{};
    file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        throw MeasureError(MeasureError::kUnreadableFile,
                           "cannot read \"" + path + "\": " + sf_strerror(nullptr));
    try {
        if (info.channels < 1)
            Fail("no channels");
        if (info.samplerate < kLowestRate || info.samplerate > kHighestRate)
            Fail("unsupported sample rate " + std::to_string(info.samplerate) + " Hz");
        if (HeaderLengthRunsPastTheEnd(file))
            Fail("the file is cut short: its header promises more data than it holds");
    } catch (...) {
        sf_close(file);
        throw;
    }
    sampleRate = info.samplerate;
    channelCount = info.channels;
    framesPromised = info.frames;
    interleaved.resize(static_cast<std::size_t>(kBlockFrames) * channelCount);
    channelData.assign(channelCount, std::vector<double>(kBlockFrames));
    for (std::vector<double>& channel : channelData)
        channelPointers.push_back(channel.data());
}

SoundFileSource::~SoundFileSource() {
    sf_close(file);
}

void SoundFileSource::Fail(const std::string& reason) const {
    throw MeasureError(MeasureError::kUnreadableFile, "cannot read \"" + path + "\": " + reason);
}

int SoundFileSource::ReadBlock() {
    const sf_count_t frames = sf_readf_double(file, interleaved.data(), kBlockFrames);
    if (const int error = sf_error(file); error != SF_ERR_NO_ERROR)
        Fail(sf_error_number(error));
    // Where libsndfile takes the frame count from the header as written (MP3, Ogg: SF_COUNT_MAX when the
    // stream has no end).
    if (frames == 0 && framesRead < framesPromised)
        Fail("the file is cut short: it ends after " + std::to_string(framesRead) + " frames");
    framesRead += frames;
    const double* frame = interleaved.data();
    for (sf_count_t i = 0; i < frames; ++i)
        for (int c = 0; c < channelCount; ++c)
            channelData[c][i] = *frame++;
    return static_cast<int>(frames);
}

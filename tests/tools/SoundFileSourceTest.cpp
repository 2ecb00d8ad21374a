#include "tools/measure/SoundFileSource.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A day of 48 kHz audio runs to 4.1e9 frames, past a 32-bit count. The file: an RF64 of 2^31 + 1 frames of
// 8-bit mono, 2 GiB long and sparse (libsndfile seeks past the end of a file it writes), so next to nothing
// on disk.
TEST(SoundFileSourceTest, ReadsMoreThan2To31Frames) {
    const fs::path path =
        fs::temp_directory_path() / ("sound_file_source_" + std::to_string(getpid()) + ".rf64");
    struct RemoveAtExit {
        const fs::path& path;
        ~RemoveAtExit() { fs::remove(path); }
    } removeAtExit{path};
    constexpr sf_count_t kFrames = (sf_count_t{1} << 31) + 1;
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = SF_FORMAT_RF64 | SF_FORMAT_PCM_U8;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    const double lastFrame = 0;
    EXPECT_EQ(sf_seek(file, kFrames - 1, SEEK_SET), kFrames - 1);
    EXPECT_EQ(sf_writef_double(file, &lastFrame, 1), 1);
    sf_close(file);

    SoundFileSource source(path.string());
    while (source.ReadBlock() > 0) {
    }
    EXPECT_EQ(source.FramesRead(), kFrames);
}

} // namespace

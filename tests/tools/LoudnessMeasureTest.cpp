/*
 * Tests a loudness-measuring command-line tool from the outside. Each test synthesizes sine or
 * noise signals, writes them with libsndfile into a temporary folder of its own, runs the tool at
 * LOUDNESS_MEASURE_PATH through the shell, and collects its exit status, standard output and
 * standard error. A small reader picks values out of the tool's JSON output. Results are checked
 * against levels known from the signal, against the 24-bit WAV result, and against libebur128
 * measuring the same samples. Bad command lines, channel counts and files are checked for their
 * exit status (64, 3 or 2) and for their message.
 */
#include <ebur128.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Used only to build phases in Sine.
constexpr double kPi = 3.14159265358979323846;

// Planar test signal: channels[c][frame].
using Signal = std::vector<std::vector<double>>;

// Peak level is dbfs in every channel. The tests expect a 1 kHz stereo sine at -23 dBFS to read
// -23 LUFS and a true peak of -23 dBFS.
Signal Sine(int channels, int rate, double seconds, double frequency, double dbfs) {
    // Rounded rather than truncated, so 48000 × 1.005 gives exactly 48240 frames.
    const auto frames = static_cast<std::size_t>(std::lround(rate * seconds));
    // For example, -20 dBFS gives an amplitude of 0.1.
    const double amplitude = std::pow(10.0, dbfs / 20);
    Signal signal(channels, std::vector<double>(frames));
    for (std::size_t n = 0; n < frames; ++n)
        for (auto& channel : signal)
            channel[n] = amplitude * std::sin(2 * kPi * frequency * n / rate);
    return signal;
}

// Noise low-passed to a few kHz (so that both true-peak meters see a band-limited signal), each channel at
// its own level.
Signal Noise(const std::vector<double>& channelDb, int rate, double seconds) {
    const auto frames = static_cast<std::size_t>(std::lround(rate * seconds));
    // The seed is fixed, so each call with the same levels yields the same samples. The layout
    // cases therefore share their first channels.
    std::mt19937 random(7);
    std::normal_distribution<double> normal(0, 1);
    Signal signal;
    for (double db : channelDb) {
        const double gain = std::pow(10.0, db / 20) * 3; // about the level after the low-pass
        std::vector<double>& channel = signal.emplace_back(frames);
        // Each channel starts its filter from zero state.
        double stages[4] = {};
        for (double& value : channel) {
            double x = normal(random);
            for (double& stage : stages)
                x = stage += 0.35 * (x - stage);
            // Clamping keeps every sample inside full scale, so integer encodings never clip.
            value = std::clamp(gain * x, -0.99, 0.99);
        }
    }
    return signal;
}

// What Run collects from one run of the tool.
struct ToolResult {
    // Stays -1 when the tool did not exit normally, for example when a signal killed it.
    int exitStatus = -1;
    std::string out;
    std::string err;
};

// The JSON the tool prints, read just far enough for these tests: the tool writes `"key": value` with one
// space, numbers in shortest form, and arrays of numbers or nulls.
class Json {
public:
    explicit Json(std::string text) : text(std::move(text)) {}

    // Matches the quoted key anywhere in the text, so a key is absent only if its name appears
    // nowhere.
    bool Has(const std::string& key) const { return text.find('"' + key + '"') != std::string::npos; }

    // The number of a key, or nothing for null; fails the test for a missing key.
    std::optional<double> Number(const std::string& key) const {
        const std::size_t at = ValueOf(key);
        if (at == std::string::npos)
            return std::nullopt;
        // The value runs to the next ',' or '}'. For `"rate": 48000,` that is "48000", so this
        // reads scalar values only.
        return Parse(text.substr(at, text.find_first_of(",}", at) - at));
    }

    std::string String(const std::string& key) const {
        const std::size_t at = ValueOf(key);
        if (at == std::string::npos || text[at] != '"')
            return "<missing>";
        // Takes everything up to the next quote and handles no escapes.
        return text.substr(at + 1, text.find('"', at + 1) - at - 1);
    }

    // The elements of an array of numbers; null elements become nothing.
    std::vector<std::optional<double>> Array(const std::string& key) const {
        std::vector<std::optional<double>> values;
        const std::size_t at = ValueOf(key);
        if (at == std::string::npos || text[at] != '[')
            return values;
        // Splits the text between '[' and the first ']' on commas. "[-23, null]" gives -23 and
        // nothing; "[]" gives no items at all, because getline fails on an empty stream.
        std::stringstream items(text.substr(at + 1, text.find(']', at) - at - 1));
        std::string item;
        while (std::getline(items, item, ','))
            values.push_back(Parse(item));
        return values;
    }

private:
    // Where the value of the key starts, or npos after failing the test.
    std::size_t ValueOf(const std::string& key) const {
        // The label includes the colon and single space that the tool writes. This keeps "S" from
        // matching inside "S_max".
        const std::string label = '"' + key + "\": ";
        const std::size_t at = text.find(label);
        if (at == std::string::npos) {
            // The failure is not fatal, so the test goes on and reports later checks too.
            ADD_FAILURE() << "no \"" << key << "\" in " << text.substr(0, 300);
            return at;
        }
        return at + label.size();
    }

    static std::optional<double> Parse(std::string item) {
        // Leading spaces are stripped so that " null" compares equal to "null".
        item.erase(0, item.find_first_not_of(' '));
        if (item == "null")
            return std::nullopt;
        return std::stod(item);
    }

    std::string text;
};

// Each test gets a directory named after the process id and the test name. This lets tests reuse
// file names and lets parallel runs avoid each other.
class LoudnessMeasureTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        directory =
            fs::temp_directory_path() / ("loudness_measure_" + std::to_string(getpid()) + "_" + info->name());
        fs::create_directories(directory);
    }
    // Also removes the stdout and stderr capture files that Run leaves there.
    void TearDown() override { fs::remove_all(directory); }

    std::string WriteWav(const std::string& name, const Signal& signal, int rate,
                         int format = SF_FORMAT_WAV | SF_FORMAT_PCM_24) {
        const std::string path = (directory / name).string();
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = static_cast<int>(signal.size());
        info.format = format;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
        // Returns the path even when writing failed, so the run that follows reports the missing
        // file as well.
        if (file == nullptr)
            return path;
        // A signal such as Signal(2, {}) has two channels and no frames, so it writes a
        // header-only file.
        const std::size_t frames = signal.empty() ? 0 : signal[0].size();
        std::vector<double> interleaved;
        interleaved.reserve(frames * signal.size());
        // libsndfile takes frames interleaved: channel 0, channel 1, and so on for frame 0, then
        // frame 1.
        for (std::size_t n = 0; n < frames; ++n)
            for (const auto& channel : signal)
                interleaved.push_back(channel[n]);
        EXPECT_EQ(sf_writef_double(file, interleaved.data(), static_cast<sf_count_t>(frames)),
                  static_cast<sf_count_t>(frames));
        sf_close(file);
        return path;
    }

    std::string WriteBytes(const std::string& name, const std::string& bytes) {
        const std::string path = (directory / name).string();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    static std::string ReadBytes(const std::string& path) {
        std::stringstream bytes;
        bytes << std::ifstream(path, std::ios::binary).rdbuf();
        return bytes.str();
    }

    ToolResult Run(const std::string& arguments) {
        const std::string out = (directory / "stdout").string();
        const std::string err = (directory / "stderr").string();
        // The tool and capture paths are single-quoted against spaces in the temporary path.
        // Arguments go to the shell as they are, so callers quote paths themselves when needed.
        const std::string command =
            std::string("'") + LOUDNESS_MEASURE_PATH + "' " + arguments + " >'" + out + "' 2>'" + err + "'";
        const int status = std::system(command.c_str());
        ToolResult result;
        // std::system returns a wait status. Only a normal exit yields the tool's own code.
        result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::stringstream outText, errText;
        outText << std::ifstream(out).rdbuf();
        errText << std::ifstream(err).rdbuf();
        result.out = outText.str();
        result.err = errText.str();
        return result;
    }

    // Runs the tool and expects success; returns its JSON.
    Json Measure(const std::string& arguments) {
        const ToolResult result = Run(arguments);
        // Expects success and an empty standard error. It still returns the JSON so that the
        // caller's checks also report.
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_TRUE(result.err.empty()) << result.err;
        return Json(result.out);
    }

    fs::path directory;
};

void ExpectNear(const std::optional<double>& value, double expected, double tolerance,
                const std::string& what) {
    // A failing ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(value.has_value()) << what << " is null";
    EXPECT_NEAR(*value, expected, tolerance) << what;
}

TEST_F(LoudnessMeasureTest, SteadySineAtMinus23DbfsReadsMinus23Lufs) {
    const std::string path = WriteWav("sine.wav", Sine(2, 48000, 10, 1000, -23), 48000);
    const Json json = Measure("--layout stereo " + path);
    EXPECT_EQ(json.Number("rate"), 48000);
    EXPECT_EQ(json.Number("channels"), 2);
    // 10 s at 48 kHz gives 480000 frames.
    EXPECT_EQ(json.Number("frames"), 480000);
    EXPECT_EQ(json.String("layout"), "stereo");
    ExpectNear(json.Number("I"), -23.0, 0.1, "I");
    // A steady signal has no loudness range.
    ExpectNear(json.Number("LRA"), 0.0, 0.05, "LRA");
    ExpectNear(json.Number("M_max"), -23.0, 0.05, "M_max");
    ExpectNear(json.Number("S_max"), -23.0, 0.05, "S_max");
    ExpectNear(json.Number("TP_max"), -23.0, 0.05, "TP_max");
    const auto perChannel = json.Array("TP_ch");
    ASSERT_EQ(perChannel.size(), 2u);
    for (const auto& peak : perChannel)
        ExpectNear(peak, -23.0, 0.05, "TP_ch");
    // Without --series and --bench, neither optional section is printed.
    EXPECT_FALSE(json.Has("series"));
    EXPECT_FALSE(json.Has("process_seconds"));
}

struct ContainerCase {
    const char* what;
    int format;
    double tolerance; // dB against the 24-bit WAV; 0: the same JSON
};

// The same audio in every container gives the results of the WAV: exactly where the container holds the same
// 24-bit samples, within the rounding of the encoding elsewhere. libsndfile writes full scale as 127 in 8
// bits and reads 128 as full scale, 0.07 dB low.
TEST_F(LoudnessMeasureTest, EveryContainerAndEncodingGivesTheResultsOfWav) {
    // One 3.5 s noise, channels at -12 and -18 dB, is written in every encoding, so the results
    // can differ only through the encoding.
    const Signal noise = Noise({-12, -18}, 48000, 3.5);
    const ToolResult reference = Run("--layout stereo " + WriteWav("reference.wav", noise, 48000));
    ASSERT_EQ(reference.exitStatus, 0) << reference.err;
    const Json wav(reference.out);
    const ContainerCase cases[] = {
        {"WAV extensible", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 0},
        {"RF64", SF_FORMAT_RF64 | SF_FORMAT_PCM_24, 0},
        {"W64", SF_FORMAT_W64 | SF_FORMAT_PCM_24, 0},
        {"AIFF", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 0},
        {"FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 0},
        {"CAF", SF_FORMAT_CAF | SF_FORMAT_PCM_24, 0},
        {"WAV 32-bit float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1e-5},
        {"WAV 64-bit float", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1e-5},
        {"WAV 32-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 1e-5},
        {"WAV 16-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.001},
        {"FLAC 16-bit", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0.001},
        {"WAV 8-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 0.1},
        {"AIFF 8-bit", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 0.1},
        {"RF64 8-bit", SF_FORMAT_RF64 | SF_FORMAT_PCM_U8, 0.1},
    };
    for (const ContainerCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The name has no extension, so reading the file cannot depend on its name.
        const std::string path = WriteWav("noise", noise, 48000, c.format);
        const ToolResult result = Run("--layout stereo " + path);
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        // Tolerance 0 means the whole output must match the reference byte for byte.
        if (c.tolerance == 0) {
            EXPECT_EQ(result.out, reference.out);
            continue;
        }
        const Json json(result.out);
        EXPECT_EQ(json.Number("frames"), wav.Number("frames"));
        // For example, 16-bit must come within 0.001 dB. 8-bit allows 0.1 dB, which covers the
        // 0.07 dB full-scale offset.
        for (const char* key : {"I", "LRA", "M_max", "S_max", "TP_max"})
            ExpectNear(json.Number(key), *wav.Number(key), c.tolerance, key);
    }
}

struct LayoutCase {
    const char* layout;
    std::vector<int> ebur128Channels; // libebur128's channel map in the file's order
};

// The layouts weight the file's channels as their channel order says; libebur128 measures the same file.
// The levels put the loudest channel where one layout has its LFE and the others a surround channel, so a
// wrong channel order moves I by decibels.
TEST_F(LoudnessMeasureTest, LayoutsWeightChannelsLikeTheReference) {
    const std::vector<LayoutCase> cases = {
        {"mono", {EBUR128_CENTER}},
        {"stereo", {EBUR128_LEFT, EBUR128_RIGHT}},
        {"5.1-itu",
         {EBUR128_LEFT, EBUR128_RIGHT, EBUR128_CENTER, EBUR128_UNUSED, EBUR128_LEFT_SURROUND,
          EBUR128_RIGHT_SURROUND}},
        {"5.1-dts",
         {EBUR128_LEFT, EBUR128_RIGHT, EBUR128_LEFT_SURROUND, EBUR128_RIGHT_SURROUND, EBUR128_CENTER,
          EBUR128_UNUSED}},
        {"5.1-film",
         {EBUR128_LEFT, EBUR128_CENTER, EBUR128_RIGHT, EBUR128_LEFT_SURROUND, EBUR128_RIGHT_SURROUND,
          EBUR128_UNUSED}},
    };
    // The loudest level, -14, sits at index 3. That index is the LFE (EBUR128_UNUSED) in 5.1-itu,
    // the right surround in 5.1-dts and the left surround in 5.1-film. Mono takes only -20.
    const std::vector<double> levels = {-20, -32, -26, -14, -38, -29};
    const int rate = 48000;
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.layout);
        const int channels = static_cast<int>(c.ebur128Channels.size());
        const Signal signal = Noise(std::vector<double>(levels.begin(), levels.begin() + channels), rate, 6);
        // Float samples keep what the tool reads close to the doubles handed to libebur128.
        const std::string path = WriteWav("noise.wav", signal, rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT);

        // The reference measures integrated loudness and true peak only, in the file's channel
        // order.
        ebur128_state* reference = ebur128_init(channels, rate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
        for (int ch = 0; ch < channels; ++ch)
            ebur128_set_channel(reference, ch, c.ebur128Channels[ch]);
        std::vector<double> interleaved;
        for (std::size_t n = 0; n < signal[0].size(); ++n)
            for (const auto& channel : signal)
                interleaved.push_back(channel[n]);
        ebur128_add_frames_double(reference, interleaved.data(), signal[0].size());
        double integrated = 0;
        ebur128_loudness_global(reference, &integrated);

        const Json json = Measure("--layout " + std::string(c.layout) + " " + path);
        ExpectNear(json.Number("I"), integrated, 0.02, "I");
        const auto perChannel = json.Array("TP_ch");
        ASSERT_EQ(perChannel.size(), static_cast<std::size_t>(channels));
        for (int ch = 0; ch < channels; ++ch) {
            double peak = 0;
            ebur128_true_peak(reference, ch, &peak);
            // libebur128 reports a linear true peak, converted here to dB. A 0.1 dB difference
            // between the two meters is allowed.
            ExpectNear(perChannel[ch], 20 * std::log10(peak), 0.1, "TP_ch " + std::to_string(ch));
        }
        ebur128_destroy(&reference);
    }
}

TEST_F(LoudnessMeasureTest, SeriesHoldsEvery10MsStep) {
    // 1.005 s: 101 steps, the last one 5 ms before the end.
    const std::string path = WriteWav("sine.wav", Sine(2, 48000, 1.005, 1000, -20), 48000);
    const Json json = Measure("--layout stereo --series " + path);
    ASSERT_TRUE(json.Has("series"));
    // At 48 kHz a step is 480 samples, exactly 10 ms.
    EXPECT_EQ(json.Number("hop_s"), 0.01);
    // The first step falls after the first sample. Steps then come at samples 1, 481, …, 48001 ≤
    // 48240, which makes 101 steps.
    ExpectNear(json.Number("t0_s"), 1.0 / 48000, 1e-12, "t0_s");
    const auto momentary = json.Array("M");
    const auto shortTerm = json.Array("S");
    ASSERT_EQ(momentary.size(), 101u);
    ASSERT_EQ(shortTerm.size(), 101u);
    // Sample 0 of a sine is zero, so the first 400 ms window holds no energy and M prints null.
    EXPECT_FALSE(momentary[0].has_value()) << "the first step has seen one zero sample";
    // Half the 400 ms window filled reads 3 dB low; from 400 ms on it is full.
    ExpectNear(momentary[20], -23.0, 0.1, "M at 200 ms");
    ExpectNear(momentary[40], -20.0, 0.05, "M at 400 ms");
    ExpectNear(momentary[100], -20.0, 0.05, "M at 1 s");
    // The 3 s window is a third full after 1 s.
    ExpectNear(shortTerm[100], -20.0 - 10 * std::log10(3.0), 0.1, "S at 1 s");
    // std::optional orders null below every number, so null steps never become the maximum.
    EXPECT_EQ(json.Number("M_max"), *std::max_element(momentary.begin(), momentary.end()));
    EXPECT_EQ(json.Number("S_max"), *std::max_element(shortTerm.begin(), shortTerm.end()));
}

TEST_F(LoudnessMeasureTest, SeriesHopFollowsTheRateRaster) {
    const std::string path = WriteWav("sine.wav", Sine(1, 44100, 0.5, 1000, -20), 44100);
    const Json json = Measure("--layout mono --series " + path);
    // 44100 Hz has 441 samples per 10 ms, so the hop is exactly 0.01. Steps at 1 + 441k ≤ 22050
    // give k = 0…49, which is 50 steps.
    EXPECT_EQ(json.Number("hop_s"), 0.01);
    EXPECT_EQ(json.Array("M").size(), 50u);

    // 22050 Hz: 220 samples per 10 ms step.
    const std::string low = WriteWav("low.wav", Sine(1, 22050, 0.5, 1000, -20), 22050);
    const Json lowJson = Measure("--layout mono --series " + low);
    // 22050 Hz would need 220.5 samples per 10 ms, so the hop is 220 samples, about 9.98 ms.
    ExpectNear(lowJson.Number("hop_s"), 220.0 / 22050, 1e-12, "hop_s");
    EXPECT_EQ(lowJson.Array("M").size(), 51u); // ceil(11025 / 220)
}

TEST_F(LoudnessMeasureTest, BenchReportsProcessTimeWithoutSeries) {
    const std::string path = WriteWav("sine.wav", Sine(2, 48000, 0.5, 1000, -20), 48000);
    // --bench drops the series even when --series is given, but the measurement itself is still
    // printed.
    const Json json = Measure("--layout stereo --series --bench " + path);
    EXPECT_FALSE(json.Has("series"));
    const auto seconds = json.Number("process_seconds");
    ASSERT_TRUE(seconds.has_value());
    EXPECT_GE(*seconds, 0.0);
    // The sine's true peak equals its -20 dBFS peak.
    ExpectNear(json.Number("TP_max"), -20.0, 0.01, "TP_max");
}

// A peak in the last samples, after the last 10 ms step, still counts.
TEST_F(LoudnessMeasureTest, APeakInTheLastSamplesCounts) {
    Signal signal = Sine(2, 48000, 1.0, 1000, -40);
    for (auto& channel : signal)
        channel.resize(48000 + 100, 0.0);
    // Frame 48097 lies after the last step at frame 48001, and only channel 1 gets the peak.
    signal[1][48000 + 97] = 0.5;
    const Json json = Measure("--layout stereo " + WriteWav("tail.wav", signal, 48000));
    const auto perChannel = json.Array("TP_ch");
    ASSERT_EQ(perChannel.size(), 2u);
    ExpectNear(perChannel[0], -40.0, 0.1, "TP_ch 0");
    // 0.5 is about -6.02 dBFS. Channel 0 keeps the sine's -40.
    ExpectNear(perChannel[1], 20 * std::log10(0.5), 0.05, "TP_ch 1");
    ExpectNear(json.Number("TP_max"), 20 * std::log10(0.5), 0.05, "TP_max");
}

// The engine's "no value" markers print as null; the loudness range starts at 0 LU.
TEST_F(LoudnessMeasureTest, SilenceAndEmptyFilesPrintNulls) {
    // 4 s of zeros at 48 kHz, which is 192000 frames per channel.
    const std::string silence =
        WriteWav("silence.wav", Signal(2, std::vector<double>(48000 * 4, 0.0)), 48000);
    const std::string empty = WriteWav("empty.wav", Signal(2, std::vector<double>()), 48000);
    for (const std::string& path : {silence, empty}) {
        SCOPED_TRACE(path);
        const Json json = Measure("--layout stereo --series " + path);
        EXPECT_EQ(json.Number("I"), std::nullopt);
        EXPECT_EQ(json.Number("M_max"), std::nullopt);
        EXPECT_EQ(json.Number("S_max"), std::nullopt);
        EXPECT_EQ(json.Number("TP_max"), std::nullopt);
        // The loudness range prints 0, not null, when nothing was measured.
        EXPECT_EQ(json.Number("LRA"), 0.0);
        const auto perChannel = json.Array("TP_ch");
        ASSERT_EQ(perChannel.size(), 2u);
        EXPECT_EQ(perChannel[0], std::nullopt);
        EXPECT_EQ(perChannel[1], std::nullopt);
        for (const auto& value : json.Array("M"))
            EXPECT_EQ(value, std::nullopt);
    }
    // A file with no frames has no steps at all, while silence still has 400 null steps.
    EXPECT_EQ(Measure("--layout stereo --series " + empty).Array("M").size(), 0u);
}

TEST_F(LoudnessMeasureTest, ChannelCountThatDoesNotFitTheLayoutExits3) {
    const struct {
        const char* layout;
        int channels;
    } cases[] = {{"mono", 2}, {"stereo", 1}, {"stereo", 6}, {"5.1-itu", 2}, {"5.1-dts", 5}, {"5.1-film", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.layout << " with " << c.channels << " channels");
        const std::string path = WriteWav("file.wav", Sine(c.channels, 48000, 0.1, 1000, -20), 48000);
        const ToolResult result = Run("--layout " + std::string(c.layout) + " " + path);
        EXPECT_EQ(result.exitStatus, 3);
        EXPECT_TRUE(result.out.empty());
        // The message names the file's channel count, for example "2 channels".
        EXPECT_NE(result.err.find(std::to_string(c.channels) + " channels"), std::string::npos) << result.err;
    }
}

TEST_F(LoudnessMeasureTest, UnreadableOrMalformedFilesExit2WithAMessage) {
    const std::string valid =
        WriteWav("valid.wav", Sine(2, 48000, 0.1, 1000, -20), 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const struct {
        const char* what;
        std::string path;
        const char* message;
    } cases[] = {
        {"missing file", (directory / "missing.wav").string(), "cannot read"},
        {"empty file", WriteBytes("empty.wav", ""), "cannot read"},
        {"garbage", WriteBytes("garbage.wav", std::string(4096, '\x5a')), "cannot read"},
        {"header cut short", WriteBytes("cut.wav", ReadBytes(valid).substr(0, 30)), "cannot read"},
        {"a directory", directory.string(), "cannot read"},
        {"rate below the 10 ms raster", WriteWav("slow.wav", Sine(2, 50, 1, 10, -20), 50),
         "unsupported sample rate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The path is quoted here because Run passes its arguments unquoted.
        const ToolResult result = Run("--layout stereo '" + c.path + "'");
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_TRUE(result.out.empty());
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}

// A file whose header promises more audio than the file holds is refused, not measured as far as it goes: cut
// just after its header (100 bytes), in the middle, and one byte short. Some cuts leave libsndfile no stream
// to open ("cannot read" and its reason).
TEST_F(LoudnessMeasureTest, FilesCutShortExit2WithAMessage) {
    const Signal sine = Sine(2, 48000, 3, 1000, -20);
    const struct {
        const char* what;
        int format;
        std::array<const char*, 3> messages; // at 100 bytes, half, all but one byte
    } cases[] = {
        {"WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_16, {"cut short", "cut short", "cut short"}},
        {"WAV extensible", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, {"cut short", "cut short", "cut short"}},
        {"RF64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, {"cannot read", "cut short", "cut short"}},
        {"W64", SF_FORMAT_W64 | SF_FORMAT_FLOAT, {"cannot read", "cut short", "cut short"}},
        {"AIFF", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, {"cut short", "cut short", "cut short"}},
        {"AU", SF_FORMAT_AU | SF_FORMAT_PCM_16, {"cut short", "cut short", "cut short"}},
        {"FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, {"cannot read", "cannot read", "cannot read"}},
        // Its frame count in the header as written; one byte short, the last frame cannot be decoded.
        {"MP3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, {"cannot read", "cannot read", "cut short"}},
    };
    for (const auto& c : cases) {
        const std::string bytes = ReadBytes(WriteWav("whole", sine, 48000, c.format));
        // The three cuts are at 100 bytes, half the file, and all but the last byte. The index
        // matches the messages array.
        const std::size_t lengths[] = {100, bytes.size() / 2, bytes.size() - 1};
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(testing::Message() << c.what << " cut to " << lengths[i] << " of " << bytes.size());
            // Each cut overwrites the same file, "cut", before the tool reads it.
            const std::string path = WriteBytes("cut", bytes.substr(0, lengths[i]));
            const ToolResult result = Run("--layout stereo " + path);
            EXPECT_EQ(result.exitStatus, 2);
            EXPECT_TRUE(result.out.empty()) << result.out;
            EXPECT_NE(result.err.find(c.messages[i]), std::string::npos) << result.err;
        }
    }
}

TEST_F(LoudnessMeasureTest, MalformedCommandLinesExitWithUsage) {
    const std::string path = WriteWav("sine.wav", Sine(2, 48000, 0.1, 1000, -20), 48000);
    for (const std::string& arguments :
         std::vector<std::string>{"", path, "--layout stereo", "--layout quad " + path, "--layout",
                                  "--layout stereo --fast " + path, "--layout stereo " + path + " " + path}) {
        SCOPED_TRACE(arguments);
        const ToolResult result = Run(arguments);
        // Every malformed command line exits 64, prints nothing on standard output and shows the
        // usage text.
        EXPECT_EQ(result.exitStatus, 64);
        EXPECT_TRUE(result.out.empty());
        EXPECT_NE(result.err.find("usage:"), std::string::npos) << result.err;
    }
}

} // namespace

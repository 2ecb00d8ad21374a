// The meter's VST2 library, loaded through the binary interface only: its identity, and a measured tone that
// travels with the program and bank chunks into a new instance.
#include "tests/framework/vst2/TestHost.h"

#include <cmath>

using namespace testhost;

namespace {

constexpr size_t kChunkHeader = 8;
// In the meter's state: the version number, then three read-outs, then the integrated loudness.
constexpr size_t kVersion = 0, kIntegrated = 28;

// Plays a stereo 1 kHz tone at `level` dBFS per channel (as many LUFS) for `seconds` with the transport
// rolling from `start` seconds; the other four inputs and outputs are not connected.
void PlayTone(Host& host, double seconds, double level = -23.0, double start = 0.0) {
    constexpr int kBlock = 512;
    constexpr double kRate = 48000.0;
    const double amplitude = std::pow(10.0, level / 20.0);
    std::vector<float> left(kBlock), right(kBlock), outLeft(kBlock), outRight(kBlock);
    float* ins[6] = {left.data(), right.data(), nullptr, nullptr, nullptr, nullptr};
    float* outs[6] = {outLeft.data(), outRight.data(), nullptr, nullptr, nullptr, nullptr};
    host.time.flags = 2; // playing
    host.time.sampleRate = kRate;
    host.time.tempo = 120.0;
    host.time.timeSigNumerator = 4;
    host.time.timeSigDenominator = 4;
    const auto first = static_cast<int64_t>(start * kRate);
    for (int64_t position = first; position < first + static_cast<int64_t>(seconds * kRate);
         position += kBlock) {
        for (int i = 0; i < kBlock; ++i)
            left[i] = right[i] = static_cast<float>(
                amplitude * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(position + i) / kRate));
        host.time.samplePos = static_cast<double>(position);
        host.effect->processReplacing(host.effect, ins, outs, kBlock);
        ASSERT_EQ(outLeft, left) << "the audio passes through unchanged";
    }
}

TEST(MeterVst2Library, IdentifiesAsTheMeter) {
    Library library;
    ASSERT_TRUE(library.Loaded()) << dlerror();
    Host host(library);
    ASSERT_NE(host.effect, nullptr);
    EXPECT_EQ(host.effect->uniqueID, 0x77766D43);
    EXPECT_EQ(host.effect->numInputs, 6);
    EXPECT_EQ(host.effect->numOutputs, 6);
    host.Dispatch(kOpen);
    EXPECT_EQ(host.Text(kGetEffectName), "Corvane Loudness Meter");
    EXPECT_EQ(host.Text(kGetVendorString), "Corvane");
    EXPECT_EQ(host.Dispatch(kGetVendorVersion), 10003);
}

// An instance of the library opened and resumed at 48 kHz with blocks of 512.
struct MeterVst2Chunks : ::testing::Test {
    Library library;
    Host host{library};
    void SetUp() override {
        ASSERT_TRUE(library.Loaded()) << dlerror();
        ASSERT_NE(host.effect, nullptr);
        host.OpenAndResume(48000.0f, 512);
    }
};

TEST_F(MeterVst2Chunks, AMeasuredToneIsReadBackFromTheChunk) {
    ASSERT_NO_FATAL_FAILURE(PlayTone(host, 20.0));

    const std::vector<uint8_t> program = host.Chunk(1);
    ASSERT_GT(program.size(), kChunkHeader + kIntegrated + 8);
    EXPECT_EQ(ReadAt<int32_t>(program, kChunkHeader + kVersion), 10003);
    const double integrated = ReadAt<double>(program, kChunkHeader + kIntegrated);
    EXPECT_NEAR(integrated, -23.0, 0.1);

    // Program and bank chunks each carry the measurement into a new instance, byte for byte.
    for (int32_t index : {1, 0}) {
        const std::vector<uint8_t> saved = host.Chunk(index);
        Host other(library);
        other.OpenAndResume(48000.0f, 512);
        ASSERT_EQ(other.SetChunk(index, saved), 1) << index;
        EXPECT_EQ(other.Chunk(index), saved) << index;
        EXPECT_EQ(ReadAt<double>(other.Chunk(1), kChunkHeader + kIntegrated), integrated) << index;
    }
}

// A bank the host cuts short is refused and leaves the measurement as it was, not as the bank's preset held
// it.
TEST_F(MeterVst2Chunks, ARefusedBankKeepsTheMeasurement) {
    ASSERT_NO_FATAL_FAILURE(PlayTone(host, 10.0));
    const std::vector<uint8_t> bank = host.Chunk(0); // its preset holds I = -23
    ASSERT_NO_FATAL_FAILURE(PlayTone(host, 10.0, -14.0, 10.0));
    const double integrated = ReadAt<double>(host.Chunk(1), kChunkHeader + kIntegrated);
    EXPECT_NEAR(integrated, -16.5, 0.1);

    const std::vector<uint8_t> half(bank.begin(),
                                    bank.begin() + static_cast<std::ptrdiff_t>(bank.size() / 2));
    EXPECT_EQ(host.SetChunk(0, half), 0);
    EXPECT_EQ(ReadAt<double>(host.Chunk(1), kChunkHeader + kIntegrated), integrated);
}

} // namespace

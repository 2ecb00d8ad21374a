// Float, double and accumulating processing through the effect record; host transport and host identity.
#include "TestHost.h"
#include "tests/framework/AliasedBuffers.h"

#include <cmath>
#include <random>

using namespace testhost;

namespace {

// Host buffers of one block: channels × frames, each followed by guard samples that must stay untouched.
template <typename Sample> struct Buffers {
    static constexpr int kGuard = 16;
    static constexpr Sample kGuardValue = Sample(1234.5);

    Buffers(int channels, int frames, uint32_t seed) : frames(frames), data(channels) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> sample(-1.0, 1.0);
        for (auto& channel : data) {
            channel.assign(frames + kGuard, kGuardValue);
            for (int k = 0; k < frames; ++k)
                channel[k] = static_cast<Sample>(sample(random));
        }
        for (auto& channel : data)
            pointers.push_back(channel.data());
    }
    bool GuardsIntact() const {
        for (const auto& channel : data)
            for (int k = frames; k < frames + kGuard; ++k)
                if (channel[k] != kGuardValue)
                    return false;
        return true;
    }
    int frames;
    std::vector<std::vector<Sample>> data;
    std::vector<Sample*> pointers;
};

// The block's samples of a buffer, without its guard.
template <typename Sample> std::vector<Sample> Block(const std::vector<Sample>& channel, int frames) {
    return std::vector<Sample>(channel.begin(), channel.begin() + frames);
}

struct ProcessingFixture : ::testing::Test {
    Library library;
    Host host{library};
    void SetUp() override {
        ASSERT_NE(host.effect, nullptr);
        host.OpenAndResume(48000.0f, 256);
    }
    // Tells the plug-in how many channels the host connects.
    void Connect(int channels) {
        SpeakerArrangement in{};
        SpeakerArrangement out{};
        in.numChannels = out.numChannels = channels;
        host.Dispatch(kSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&in), &out);
    }
};

// Bit-identical pass-through for 1, 2 and 6 channels, in float and in double, through separate buffers and
// buffers that alias one another, for blocks up to the block size and, where each output lies on a whole
// input, beyond it.
TEST_F(ProcessingFixture, PassThroughIsBitIdentical) {
    using namespace testing_buffers;
    for (int channels : {1, 2, 6}) {
        Connect(channels);
        for (int frames : {1, 99, 255, 256, 1000})
            for (const AliasingCase& c : kAliasingCases) {
                if (frames > 256 && !c.wholeChannels)
                    continue;
                SCOPED_TRACE(testing::Message()
                             << c.name << ", " << channels << " channels, " << frames << " frames");
                AliasedBuffers<float> floats(c.aliasing, channels, frames, 11);
                host.effect->processReplacing(host.effect, floats.inputs.data(), floats.outputs.data(),
                                              frames);
                EXPECT_EQ(floats.Outputs(), floats.PassedThrough(channels));
                EXPECT_TRUE(floats.GuardIntact());
                AliasedBuffers<double> doubles(c.aliasing, channels, frames, 12);
                host.effect->processDoubleReplacing(host.effect, doubles.inputs.data(),
                                                    doubles.outputs.data(), frames);
                EXPECT_EQ(doubles.Outputs(), doubles.PassedThrough(channels));
                EXPECT_TRUE(doubles.GuardIntact());
            }
    }
}

TEST_F(ProcessingFixture, AccumulatingProcessingAddsToTheOutputs) {
    for (int frames : {100, 700}) {
        Buffers<float> in(6, frames, 5);
        Buffers<float> out(6, frames, 6);
        auto expected = out.data;
        for (int c = 0; c < 6; ++c)
            for (int k = 0; k < frames; ++k)
                expected[c][k] = out.data[c][k] + in.data[c][k];
        host.effect->process(host.effect, in.pointers.data(), out.pointers.data(), frames);
        EXPECT_EQ(out.data, expected) << frames;
        EXPECT_TRUE(out.GuardsIntact());
    }
}

TEST_F(ProcessingFixture, ZeroFramesAndNullBuffers) {
    Buffers<float> in(6, 64, 7);
    Buffers<float> out(6, 64, 8);
    const auto untouched = out.data;
    for (int frames : {0, -5}) {
        host.effect->processReplacing(host.effect, in.pointers.data(), out.pointers.data(), frames);
        host.effect->process(host.effect, in.pointers.data(), out.pointers.data(), frames);
        EXPECT_EQ(out.data, untouched);
    }
    // No buffer arrays at all.
    host.effect->processReplacing(host.effect, nullptr, nullptr, 64);
    host.effect->processDoubleReplacing(host.effect, nullptr, nullptr, 64);
    host.effect->processReplacing(host.effect, in.pointers.data(), nullptr, 64);
    // A null input channel reads silence; a null output channel is skipped; the others pass through.
    in.pointers[1] = nullptr;
    out.pointers[3] = nullptr;
    host.effect->processReplacing(host.effect, in.pointers.data(), out.pointers.data(), 64);
    EXPECT_EQ(out.data[0], in.data[0]);
    EXPECT_EQ(Block(out.data[1], 64), std::vector<float>(64, 0.0f));
    EXPECT_EQ(out.data[2], in.data[2]);
    EXPECT_EQ(out.data[3], untouched[3]);
    Buffers<double> din(6, 64, 9);
    Buffers<double> dout(6, 64, 10);
    din.pointers[0] = nullptr;
    host.effect->processDoubleReplacing(host.effect, din.pointers.data(), dout.pointers.data(), 64);
    EXPECT_EQ(Block(dout.data[0], 64), std::vector<double>(64, 0.0));
    EXPECT_EQ(dout.data[5], din.data[5]);
}

// The host's transport reaches the plug-in: position and transport bits whenever the host answers, musical
// fields only under their flags and only when finite and in range. The stand-in measures while the transport
// plays and keeps the transport of the last block it measured.
TEST_F(ProcessingFixture, TransportFromTheHost) {
    const auto block = [&] {
        Buffers<float> in(6, 32, 11);
        host.effect->processReplacing(host.effect, in.pointers.data(), in.pointers.data(), 32);
        return host.Chunk(1);
    };
    host.time = TimeInfo{};
    host.time.samplePos = 48000.0;
    host.time.flags = 2; // playing, and no validity flag
    auto state = block();
    EXPECT_EQ(ReadAt<double>(state, standin::kFrames), 32.0);
    EXPECT_EQ(ReadAt<double>(state, standin::kSamplePosition), 48000.0);
    EXPECT_EQ(ReadAt<int32_t>(state, standin::kPlaying), 1);
    EXPECT_EQ(ReadAt<double>(state, standin::kTempo), 120.0);
    EXPECT_EQ(ReadAt<double>(state, standin::kMusicalPosition), -1.0);

    host.time.flags = 2 | 4 | 0x200 | 0x400 | 0x800 | 0x1000 | 0x2000; // playing, looping, all valid
    host.time.ppqPos = 8.0;
    host.time.tempo = 90.0;
    host.time.barStartPos = 8.0;
    host.time.cycleStartPos = 4.0;
    host.time.cycleEndPos = 12.0;
    host.time.timeSigNumerator = 3;
    host.time.timeSigDenominator = 8;
    state = block();
    EXPECT_EQ(ReadAt<int32_t>(state, standin::kLooping), 1);
    EXPECT_EQ(ReadAt<double>(state, standin::kMusicalPosition), 8.0);
    EXPECT_EQ(ReadAt<double>(state, standin::kTempo), 90.0);
    EXPECT_EQ(ReadAt<double>(state, standin::kLastBar), 8.0);
    EXPECT_EQ(ReadAt<double>(state, standin::kLoopStart), 4.0);
    EXPECT_EQ(ReadAt<double>(state, standin::kLoopEnd), 12.0);
    EXPECT_EQ(ReadAt<int32_t>(state, standin::kNumerator), 3);
    EXPECT_EQ(ReadAt<int32_t>(state, standin::kDenominator), 8);

    // Values out of range or not finite keep the previous ones, also under their flags.
    host.time.tempo = 0.0;
    host.time.ppqPos = std::nan("");
    host.time.barStartPos = -1.0;
    host.time.cycleEndPos = INFINITY;
    host.time.timeSigNumerator = 0;
    host.time.samplePos = 96000.0;
    state = block();
    EXPECT_EQ(ReadAt<double>(state, standin::kTempo), 90.0);
    EXPECT_EQ(ReadAt<double>(state, standin::kMusicalPosition), 8.0);
    EXPECT_EQ(ReadAt<double>(state, standin::kLastBar), 8.0);
    EXPECT_EQ(ReadAt<double>(state, standin::kLoopEnd), 12.0);
    EXPECT_EQ(ReadAt<int32_t>(state, standin::kNumerator), 3);
    EXPECT_EQ(ReadAt<double>(state, standin::kSamplePosition), 96000.0);
    EXPECT_EQ(ReadAt<double>(state, standin::kFrames), 96.0);

    // Stopping is seen although the host sets no validity flag: nothing more is measured.
    host.time.flags = 0;
    state = block();
    EXPECT_EQ(ReadAt<double>(state, standin::kFrames), 96.0);

    // A host that does not answer changes nothing: the transport stays as last reported (playing again).
    host.time.flags = 2;
    block();
    host.answersTime = false;
    state = block();
    EXPECT_EQ(ReadAt<double>(state, standin::kFrames), 160.0);
}

// In the hosts that get only two measured inputs, inputs 3 to 6 read silence and all six outputs stay.
TEST(Vst2HostIdentity, SomeHostsGetTwoInputs) {
    Library library;
    for (const char* product : {"ORION Studio", "Test Host"}) {
        Host host(library);
        host.productString = product;
        host.vendorVersion = 3051;
        host.OpenAndResume(44100.0f, 128);
        EXPECT_EQ(host.Count(kHostVendorVersion), 1);
        Buffers<float> in(6, 128, 12);
        Buffers<float> out(6, 128, 13);
        host.effect->processReplacing(host.effect, in.pointers.data(), out.pointers.data(), 128);
        const bool twoInputs = std::string(product) == "ORION Studio";
        for (int c = 0; c < 6; ++c) {
            if (c < 2 || !twoInputs)
                EXPECT_EQ(out.data[c], in.data[c]) << product << " " << c;
            else
                EXPECT_EQ(Block(out.data[c], 128), std::vector<float>(128, 0.0f)) << product << " " << c;
        }
    }
}

} // namespace

/*
 * Exercises IEffectBase through TestEffect and a few small subclasses. It covers starting values,
 * the parsing of the channel-configuration string into legal input/output pairs, and per-channel
 * scratch buffers sized from the block size. It checks the drivers that convert 32-bit host
 * buffers to doubles, hand them to ProcessBlockDouble in slices no longer than the block size, and
 * convert the results back. Bypass is checked to pass input through the latency delay line without
 * running the processing. The rest covers bus labels, editor edits, default virtual operations and
 * the transport record.
 */
#include "framework/IEffectBase.h"
#include "tests/framework/TestEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

TEST(IEffectBase, IdentityAndStartValues) {
    // The constructor argument sets the parameter count, which is 17 here and checked below.
    TestEffect effect(17);
    EXPECT_STREQ(effect.EffectName(), "Corvane Loudness Meter");
    EXPECT_STREQ(effect.ProductName(), "");
    EXPECT_STREQ(effect.MakerName(), "Corvane");
    EXPECT_EQ(effect.UniqueCode(), 0x77766D43); // 'wvmC'
    EXPECT_EQ(effect.MakerCode(), 0x6B7A7143);  // 'kzqC'
    EXPECT_EQ(effect.Version(), 0x10003);
    EXPECT_EQ(effect.HostApiKind(), ApiKind::Vst3);
    // No host id has been set yet; DefaultVirtualOperations shows SetHostId changing this.
    EXPECT_EQ(effect.QueryHostId(), -1);
    EXPECT_EQ(effect.HostVersion(), 0);
    EXPECT_TRUE(effect.StateChunks());
    EXPECT_FALSE(effect.IsInstrument());
    EXPECT_FALSE(effect.TakesMidi());
    EXPECT_FALSE(effect.Bypassed());
    EXPECT_EQ(effect.SampleRate(), 44100.0);
    EXPECT_EQ(effect.BlockSize(), 0);
    EXPECT_EQ(effect.Latency(), 0);
    EXPECT_EQ(effect.TailSize(), 0);
    EXPECT_EQ(effect.DelayLine(), nullptr);
    EXPECT_EQ(effect.Editor(), nullptr);
    EXPECT_EQ(effect.GUIResize(), nullptr);
    EXPECT_EQ(effect.CurrentPresetIndex(), 0);

    // Index 16 is the last defined parameter, still of kind None; 17 and -1 both answer nullptr
    // rather than reading outside the list.
    ASSERT_EQ(effect.ParameterCount(), 17);
    EXPECT_EQ(effect.ParameterAt(16)->Kind(), ParameterKind::None);
    EXPECT_EQ(effect.ParameterAt(17), nullptr);
    EXPECT_EQ(effect.ParameterAt(-1), nullptr);

    // Exactly one preset slot exists from the start: not initialised, named "empty", holding no
    // state.
    ASSERT_EQ(effect.PresetCount(), 1);
    EXPECT_FALSE(effect.PresetAt(0)->initialised);
    EXPECT_STREQ(effect.PresetAt(0)->name, "empty");
    EXPECT_EQ(effect.PresetAt(0)->state.Size(), 0);
}

TEST(IEffectBase, LongNamesAreCutAndTerminated) {
    const std::string longName(300, 'n');
    // Config gives a plain configuration with a 2-2 channel layout, whose effect name is then
    // swapped for a 300-character one.
    EffectConfig config = TestEffect::Config(0, "2-2", 0);
    config.effectName = longName.c_str();
    // Named derives straight from IEffectBase, so it supplies do-nothing stubs for each
    // host-facing operation; only its construction matters here.
    class Named : public IEffectBase {
    public:
        using IEffectBase::IEffectBase;
        void BeginParameterEdit(int32_t) override {}
        void PerformParameterEdit(int32_t, double) override {}
        void EndParameterEdit(int32_t) override {}
        void NotifyHostProgramChanged() override {}
        int32_t CurrentSamplePosition() override { return 0; }
        void FillTransportInfo(TransportInfo*) override {}
        void RequestEditorResize(int32_t, int32_t) override {}
        bool SendMidiToHost(const MidiMessage*) override { return false; }
    } named(config);
    // 300 characters go in, kNameSize - 1 come out, leaving room for the terminator.
    EXPECT_EQ(std::strlen(named.EffectName()), static_cast<size_t>(IEffectBase::kNameSize - 1));
}

TEST(IEffectBase, ChannelConfigurations) {
    TestEffect effect;
    // The default TestEffect lists the three pairs 1-1, 2-2 and 6-6, so InputCount and OutputCount
    // both come out as 6.
    ASSERT_EQ(effect.LegalIOCount(), 3);
    const int32_t expected[3][2] = {{1, 1}, {2, 2}, {6, 6}};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(effect.LegalIOAt(i)->inputs, expected[i][0]);
        EXPECT_EQ(effect.LegalIOAt(i)->outputs, expected[i][1]);
    }
    EXPECT_EQ(effect.InputCount(), 6);
    EXPECT_EQ(effect.OutputCount(), 6);

    struct Case {
        int32_t inputs, outputs;
        bool legal;
    };
    // -1 stands for any count on its side, so -1-6 matches 6-6 and -1--1 matches every pair. Pairs
    // that are not listed, like 2-6, 0-0, 3-3 and 6-2, are refused even when each side appears in
    // some pair.
    for (const Case& c : {Case{2, 2, true},
                          {-1, 6, true},
                          {1, -1, true},
                          {-1, -1, true},
                          {2, 6, false},
                          {0, 0, false},
                          {3, 3, false},
                          {6, 2, false}}) {
        EXPECT_EQ(effect.LegalIO(c.inputs, c.outputs), c.legal) << c.inputs << "-" << c.outputs;
    }

    // Parts that cannot be read count as 0.
    TestEffect odd(0, "x-3 2-a 4-1");
    // "x-3" gives 0-0, so the unreadable input also leaves the output at 0, while "2-a" keeps its
    // readable 2. The counts then read 4 and 1, those of the 4-1 pair.
    ASSERT_EQ(odd.LegalIOCount(), 3);
    EXPECT_EQ(odd.LegalIOAt(0)->inputs, 0);
    EXPECT_EQ(odd.LegalIOAt(0)->outputs, 0);
    EXPECT_EQ(odd.LegalIOAt(1)->inputs, 2);
    EXPECT_EQ(odd.LegalIOAt(1)->outputs, 0);
    EXPECT_EQ(odd.InputCount(), 4);
    EXPECT_EQ(odd.OutputCount(), 1);
    EXPECT_TRUE(odd.LegalIO(-1, -1));
}

// After a block size is set, each channel record points at its own slot in InputData or
// OutputData. It starts disconnected with no float destination, and its slot holds its own scratch
// buffer.
TEST(IEffectBase, ChannelRecordsPointAtTheirSlots) {
    TestEffect effect;
    ASSERT_TRUE(effect.ChangeBlockSize(8));
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(effect.InputChannelAt(i)->source, &effect.InputData()[i]);
        EXPECT_EQ(effect.OutputChannelAt(i)->destination, &effect.OutputData()[i]);
        EXPECT_FALSE(effect.InputChannelAt(i)->connected);
        EXPECT_EQ(effect.OutputChannelAt(i)->floatDestination, nullptr);
        EXPECT_EQ(effect.InputData()[i], effect.InputChannelAt(i)->Scratch());
        // Scratch size grows by eight per frame: a block of 8 frames gives 64.
        EXPECT_EQ(effect.InputChannelAt(i)->scratch.Size(), 8 * 8);
    }
}

// Re-applying the same block size keeps scratch contents, a different size leaves every frame
// zeroed, and ClearChannelScratch zeroes on demand.
TEST(IEffectBase, ChangeBlockSizeKeepsOrZeroesScratch) {
    TestEffect effect;
    ASSERT_TRUE(effect.ChangeBlockSize(16));
    effect.InputChannelAt(0)->Scratch()[3] = 7.0;
    effect.OutputChannelAt(5)->Scratch()[15] = 9.0;
    EXPECT_TRUE(effect.ChangeBlockSize(16));
    EXPECT_EQ(effect.InputChannelAt(0)->Scratch()[3], 7.0);
    EXPECT_EQ(effect.OutputChannelAt(5)->Scratch()[15], 9.0);

    EXPECT_TRUE(effect.ChangeBlockSize(32));
    EXPECT_EQ(effect.BlockSize(), 32);
    // All 32 frames are checked, not just the 16 that existed before, so the grown part is zeroed
    // as well.
    for (int32_t i = 0; i < 32; ++i) {
        ASSERT_EQ(effect.InputChannelAt(0)->Scratch()[i], 0.0);
        ASSERT_EQ(effect.OutputChannelAt(5)->Scratch()[i], 0.0);
    }

    effect.InputChannelAt(2)->Scratch()[1] = 4.0;
    effect.ClearChannelScratch();
    EXPECT_EQ(effect.InputChannelAt(2)->Scratch()[1], 0.0);
}

TEST(IEffectBase, BlockSizesThatCannotBeHeldAreRefused) {
    TestEffect effect;
    ASSERT_TRUE(effect.ChangeBlockSize(64));
    // Each size is refused: negative counts, counts too large to hold, and sizes above
    // kMaxBlockSize. INT32_MAX / 8 + 1 is 268435456, the smallest count whose eight-per-frame
    // size, 2147483648, no longer fits in int32_t.
    for (int32_t frames : {-1, -64, INT32_MAX, INT32_MAX / 8 + 1, IEffectBase::kMaxBlockSize + 1}) {
        EXPECT_FALSE(effect.ChangeBlockSize(frames)) << frames;
        // A refusal leaves the previous block size and scratch buffers in place.
        EXPECT_EQ(effect.BlockSize(), 64);
        for (int32_t i = 0; i < 6; ++i) {
            ASSERT_GE(effect.InputChannelAt(i)->scratch.Size(), 64 * 8);
            ASSERT_GE(effect.OutputChannelAt(i)->scratch.Size(), 64 * 8);
        }
    }
    // Zero is accepted and leaves the effect without a block size, which
    // WithoutABlockSizeOutputsAreSilent relies on.
    EXPECT_TRUE(effect.ChangeBlockSize(0));
    EXPECT_EQ(effect.BlockSize(), 0);
}

// Host buffers for six channels with a recognisable pattern, including values a conversion could alter.
template <typename Sample> std::vector<std::vector<Sample>> Pattern(int32_t channels, int32_t frames) {
    // Each channel follows its own scaled sine, so a channel copied to the wrong output shows up.
    // Frames 0 and 1 are then overwritten with the smallest denormal and the most negative finite
    // value.
    std::vector<std::vector<Sample>> buffers(static_cast<size_t>(channels), std::vector<Sample>(frames));
    for (int32_t c = 0; c < channels; ++c) {
        for (int32_t f = 0; f < frames; ++f)
            buffers[c][f] = static_cast<Sample>(std::sin(0.1 * (f + 1) * (c + 1)) / (c + 1));
        buffers[c][0] = std::numeric_limits<Sample>::denorm_min();
        if (frames > 1)
            buffers[c][1] = -std::numeric_limits<Sample>::max();
    }
    return buffers;
}

// The returned pointers stay valid only while the inner vectors are neither resized nor destroyed.
template <typename Sample> std::vector<Sample*> Pointers(std::vector<std::vector<Sample>>& buffers) {
    std::vector<Sample*> pointers;
    for (auto& buffer : buffers)
        pointers.push_back(buffer.data());
    return pointers;
}

TEST(IEffectBase, DefaultPassThroughCopiesAndSilences) {
    struct Case {
        const char* io;
        int32_t inputs, outputs;
    };
    // With no override, ProcessBlockDouble copies input o to output o for o below the smaller
    // channel count and zeroes every other output. The three layouts cover more outputs than
    // inputs, fewer, and equal.
    for (const Case& c : {Case{"2-6", 2, 6}, {"6-2", 6, 2}, {"6-6", 6, 6}}) {
        TestEffect effect(0, c.io);
        auto in = Pattern<double>(c.inputs, 5);
        // Outputs start at 42 so that an output left unwritten would show.
        std::vector<std::vector<double>> out(static_cast<size_t>(c.outputs), std::vector<double>(5, 42.0));
        auto inputs = Pointers(in);
        auto outputs = Pointers(out);
        effect.ProcessBlockDouble(inputs.data(), outputs.data(), 5);
        for (int32_t o = 0; o < c.outputs; ++o)
            EXPECT_EQ(out[o], o < std::min(c.inputs, c.outputs) ? in[o] : std::vector<double>(5, 0.0))
                << c.io;
        // Comparing with a fresh Pattern confirms the processing wrote nothing into its inputs.
        EXPECT_EQ(in, Pattern<double>(c.inputs, 5)) << c.io; // inputs untouched

        auto inF = Pattern<float>(c.inputs, 5);
        std::vector<std::vector<float>> outF(static_cast<size_t>(c.outputs), std::vector<float>(5, 42.0f));
        auto inputsF = Pointers(inF);
        auto outputsF = Pointers(outF);
        effect.ProcessBlockFloat(inputsF.data(), outputsF.data(), 5);
        for (int32_t o = 0; o < c.outputs; ++o)
            EXPECT_EQ(outF[o], o < std::min(c.inputs, c.outputs) ? inF[o] : std::vector<float>(5, 0.0f))
                << c.io;
    }
}

// Connects every channel for a 32-bit block; answers the host input pointers.
void ConnectFloat(TestEffect& effect, std::vector<std::vector<float>>& out) {
    for (int32_t i = 0; i < effect.InputCount(); ++i)
        effect.InputChannelAt(i)->connected = true;
    for (int32_t i = 0; i < effect.OutputCount(); ++i) {
        effect.OutputChannelAt(i)->connected = true;
        effect.OutputChannelAt(i)->floatDestination = out[i].data();
    }
}

TEST(IEffectBase, SixChannelsPassBitForBitAtAnyHostBlockLength) {
    // The lengths cover one frame, a partial block, exactly the block of 64, and longer blocks
    // that end part-way through a slice: 1000 frames make 15 slices of 64 plus one of 40.
    for (int32_t frames : {1, 7, 64, 100, 1000}) {
        TestEffect effect;
        ASSERT_TRUE(effect.ChangeBlockSize(64));

        // 32-bit host: converted in, processed, converted out, in slices of the block size.
        auto in = Pattern<float>(6, frames);
        std::vector<std::vector<float>> out(6, std::vector<float>(frames, 1.0f));
        auto inputs = Pointers(in);
        ConnectFloat(effect, out);
        // The arguments pass channels from 0, six host pointers, the frame count, and false for
        // not bypassed.
        effect.ProcessFloatBlock(0, 6, inputs.data(), frames, false);
        for (int32_t c = 0; c < 6; ++c)
            EXPECT_EQ(std::memcmp(in[c].data(), out[c].data(), frames * sizeof(float)), 0) << frames;

        // 64-bit host: buffers used in place.
        auto inD = Pattern<double>(6, frames);
        std::vector<std::vector<double>> outD(6, std::vector<double>(frames, 1.0));
        for (int32_t c = 0; c < 6; ++c) {
            // For the 64-bit path the test places the host buffers straight into the InputData and
            // OutputData slots before processing.
            effect.InputData()[c] = inD[c].data();
            effect.OutputData()[c] = outD[c].data();
        }
        effect.ProcessDoubleBlock(frames, false);
        for (int32_t c = 0; c < 6; ++c)
            EXPECT_EQ(std::memcmp(inD[c].data(), outD[c].data(), frames * sizeof(double)), 0) << frames;
        EXPECT_EQ(effect.InputData()[0], inD[0].data()); // the host's buffers are put back
    }
}

// Records the frame count and the slice offset of every processing call.
class SliceRecorder : public TestEffect {
public:
    using TestEffect::TestEffect;
    // It records first and then calls the base, so the pass-through still runs and outputs stay
    // checkable.
    void ProcessBlockDouble(double** inputs, double** outputs, int32_t frames) override {
        slices.push_back(frames);
        offsets.push_back(SliceOffset());
        TestEffect::ProcessBlockDouble(inputs, outputs, frames);
    }
    std::vector<int32_t> slices;
    std::vector<int32_t> offsets;
};

TEST(IEffectBase, HostBlocksLongerThanTheBlockSizeRunInSlices) {
    // Block size 4 against a 10-frame host block gives slices of 4, 4 and 2.
    SliceRecorder effect(0, "2-2");
    ASSERT_TRUE(effect.ChangeBlockSize(4));
    auto in = Pattern<double>(2, 10);
    std::vector<std::vector<double>> out(2, std::vector<double>(10, 5.0));
    // Channel 1 disconnected: its slots keep using the 4-frame scratch.
    effect.InputChannelAt(0)->connected = true;
    effect.OutputChannelAt(0)->connected = true;
    effect.InputData()[0] = in[0].data();
    effect.OutputData()[0] = out[0].data();
    effect.ProcessDoubleBlock(10, false);
    EXPECT_EQ(effect.slices, (std::vector<int32_t>{4, 4, 2}));
    EXPECT_EQ(out[0], in[0]);
    // Output 1 was filled with 5.0 and stays so because only channel 0 is connected.
    EXPECT_EQ(out[1], std::vector<double>(10, 5.0)); // not connected: never touched

    // The clamped single-call operations never convert more than the block size.
    std::vector<float> hostIn(10, 0.5f);
    std::vector<float> hostOut(10, 3.0f);
    float* hostInputs[] = {hostIn.data()};
    effect.OutputChannelAt(0)->floatDestination = hostOut.data();
    effect.slices.clear();
    // Ten frames are offered, but ImportFloatInputs and ProcessToFloatOutputs each handle only the
    // 4-frame block size. So there is one slice of 4, hostOut[3] takes the input's 0.5 and
    // hostOut[4] keeps its 3.0.
    effect.ImportFloatInputs(0, 1, hostInputs, 10);
    effect.ProcessToFloatOutputs(10);
    EXPECT_EQ(effect.slices, (std::vector<int32_t>{4}));
    EXPECT_EQ(hostOut[3], 0.5f);
    EXPECT_EQ(hostOut[4], 3.0f);
}

TEST(IEffectBase, EachSliceKnowsItsOffsetAndAnUnslicedBlockStartsAtZero) {
    SliceRecorder effect(0, "2-2");
    ASSERT_TRUE(effect.ChangeBlockSize(4));
    std::vector<std::vector<float>> out(2, std::vector<float>(10));
    auto in = Pattern<float>(2, 10);
    auto inputs = Pointers(in);
    ConnectFloat(effect, out);
    effect.ProcessFloatBlock(0, 2, inputs.data(), 10, false);
    effect.ProcessAddToFloatOutputs(0, 2, inputs.data(), 6);
    // ProcessFloatBlock over 10 frames gives offsets 0, 4 and 8; ProcessAddToFloatOutputs over 6
    // starts again at 0 and then 4. So the offset restarts with each driver call.
    EXPECT_EQ(effect.offsets, (std::vector<int32_t>{0, 4, 8, 0, 4}));

    // A 64-bit block within the block size is one call, at offset 0 whichever driver ran before.
    auto inD = Pattern<double>(2, 3);
    std::vector<std::vector<double>> outD(2, std::vector<double>(3));
    for (int32_t c = 0; c < 2; ++c) {
        effect.InputData()[c] = inD[c].data();
        effect.OutputData()[c] = outD[c].data();
    }
    effect.offsets.clear();
    effect.ProcessDoubleBlock(3, false);
    EXPECT_EQ(effect.offsets, (std::vector<int32_t>{0}));
    EXPECT_EQ(effect.SliceOffset(), 0);
}

// Without ChangeBlockSize the block size is 0: ProcessBlockDouble is never called, and the
// connected outputs, filled with 3.0, are zeroed instead.
TEST(IEffectBase, WithoutABlockSizeOutputsAreSilent) {
    SliceRecorder effect(0, "2-2");
    std::vector<std::vector<float>> out(2, std::vector<float>(10, 3.0f));
    auto in = Pattern<float>(2, 10);
    auto inputs = Pointers(in);
    ConnectFloat(effect, out);
    effect.ProcessFloatBlock(0, 2, inputs.data(), 10, false);
    EXPECT_TRUE(effect.slices.empty());
    EXPECT_EQ(out[0], std::vector<float>(10, 0.0f));
    EXPECT_EQ(out[1], std::vector<float>(10, 0.0f));
}

TEST(IEffectBase, ImportHandsHostBuffersToConnectedChannelsInOrder) {
    TestEffect effect;
    ASSERT_TRUE(effect.ChangeBlockSize(4));
    effect.InputChannelAt(0)->connected = true;
    effect.InputChannelAt(2)->connected = true;
    std::vector<float> first{1, 2, 3, 4};
    std::vector<float> second{5, 6, 7, 8};
    // Only channels 0 and 2 are connected, so the two host buffers go to them in that order,
    // skipping channel 1.
    float* host[] = {first.data(), second.data()};
    effect.ImportFloatInputs(0, 6, host, 4);
    // Channel 0's slot holds its own scratch buffer with the converted samples, not the host's
    // float buffer; the float 4 reads back as 4.0.
    EXPECT_EQ(effect.InputData()[0], effect.InputChannelAt(0)->Scratch());
    EXPECT_EQ(effect.InputData()[0][3], 4.0);
    EXPECT_EQ(effect.InputData()[2][0], 5.0);
    // Unconnected channels keep their scratch buffers, which read zero.
    for (int32_t i : {1, 3, 4, 5}) {
        EXPECT_EQ(effect.InputData()[i], effect.InputChannelAt(i)->Scratch());
        EXPECT_EQ(effect.InputData()[i][0], 0.0);
    }
}

// Writes a constant, so that a bypass that ran the plug-in's processing would show, and records the slices
// it is told were bypassed.
class Constant : public TestEffect {
public:
    using TestEffect::TestEffect;
    // Every output gets 7.0 regardless of input, so any processed slice differs from a
    // pass-through.
    void ProcessBlockDouble(double**, double** outputs, int32_t frames) override {
        for (int32_t c = 0; c < OutputCount(); ++c)
            std::fill_n(outputs[c], frames, 7.0);
    }
    void OnBypassedSlice(int32_t frames) override { bypassedSlices.push_back(frames); }
    std::vector<int32_t> bypassedSlices;
};

// The plug-in's processing does not run while bypassed, but it hears of every bypassed slice (to follow the
// host's transport), and of no processed one.
TEST(IEffectBase, BypassPassesThroughWithoutTheProcessing) {
    Constant effect(0, "2-2");
    ASSERT_TRUE(effect.ChangeBlockSize(8));
    auto in = Pattern<float>(2, 20);
    std::vector<std::vector<float>> out(2, std::vector<float>(20));
    auto inputs = Pointers(in);
    ConnectFloat(effect, out);
    // Import and bypass one block of 8: frame 7 passes through unchanged and OnBypassedSlice hears
    // of 8 frames.
    effect.ImportFloatInputs(0, 2, inputs.data(), 8);
    effect.BypassToFloatOutputs(8);
    EXPECT_EQ(out[0][7], in[0][7]);
    EXPECT_EQ(effect.bypassedSlices, std::vector<int32_t>{8});
    effect.ProcessToFloatOutputs(8);
    EXPECT_EQ(out[1][7], 7.0f);
    // A bypassed 20-frame host block in slices of 8 reports 8, 8 and 4 after the earlier 8. With
    // no latency set, the outputs equal the inputs exactly.
    effect.ProcessFloatBlock(0, 2, inputs.data(), 20, true);
    EXPECT_EQ(out, in);
    EXPECT_EQ(effect.bypassedSlices, (std::vector<int32_t>{8, 8, 8, 4}));
    // Processing that is not bypassed writes 7.0 everywhere and reports no bypassed slice, so the
    // count stays 4.
    effect.ProcessFloatBlock(0, 2, inputs.data(), 20, false);
    EXPECT_EQ(out[1], std::vector<float>(20, 7.0f));
    EXPECT_EQ(effect.bypassedSlices.size(), 4u);
}

// With a latency of 3 and blocks of 5, the first bypassed block gives three zeros and then 1, 2.
// The next gives the held 3, 4, 5 and then the new 1, 2.
TEST(IEffectBase, BypassDelaysByTheLatency) {
    TestEffect effect(0, "2-2");
    // The delay line has to be installed before bypass can delay anything by the latency.
    effect.SetLatencyDelayLine(new LatencyDelayLine(2, 2));
    effect.ChangeLatency(3);
    ASSERT_EQ(effect.Latency(), 3);
    ASSERT_TRUE(effect.ChangeBlockSize(5));
    std::vector<std::vector<float>> in{{1, 2, 3, 4, 5}, {-1, -2, -3, -4, -5}};
    std::vector<std::vector<float>> out(2, std::vector<float>(5));
    auto inputs = Pointers(in);
    ConnectFloat(effect, out);
    effect.ProcessFloatBlock(0, 2, inputs.data(), 5, true);
    EXPECT_EQ(out[0], (std::vector<float>{0, 0, 0, 1, 2}));
    EXPECT_EQ(out[1], (std::vector<float>{0, 0, 0, -1, -2}));
    effect.ProcessFloatBlock(0, 2, inputs.data(), 5, true);
    EXPECT_EQ(out[0], (std::vector<float>{3, 4, 5, 1, 2}));

    // A negative latency is refused.
    effect.ChangeLatency(-4);
    EXPECT_EQ(effect.Latency(), 3);
}

TEST(IEffectBase, DelayLineOfAnyLengthAlsoInPlace) {
    // Latencies of 1, 100 and 129 against 300 frames; with 100, output frame 100 holds the first
    // input sample, 1.
    for (int32_t latency : {1, 100, 129}) {
        // The arguments 2 and 1 match the two input and one output arrays passed to ProcessBlock
        // below.
        LatencyDelayLine line(2, 1);
        ASSERT_TRUE(line.SetDelay(latency));
        std::vector<double> samples(300);
        for (size_t f = 0; f < samples.size(); ++f)
            samples[f] = static_cast<double>(f + 1);
        std::vector<double> other(300, 9.0);
        double* inputs[] = {samples.data(), other.data()};
        double* outputs[] = {samples.data()}; // in place; channel 1 has no output
        line.ProcessBlock(inputs, outputs, 300);
        for (int32_t f = 0; f < 300; ++f)
            ASSERT_EQ(samples[f], f < latency ? 0.0 : static_cast<double>(f + 1 - latency)) << latency;
        // Input channel 1 has no output, so its buffer is only read and keeps every 9.0.
        EXPECT_EQ(other, std::vector<double>(300, 9.0));
    }
}

TEST(IEffectBase, InputBusNames) {
    TestEffect effect;
    // Index 3 on an empty list adds the label at position 0, so an index past the end appends. The
    // returned pointer is the stored label.
    GrowableString* label = effect.SetInputBusName(3, "Main Input");
    ASSERT_EQ(effect.InputBusLabels().Count(), 1);
    EXPECT_EQ(effect.InputBusLabels().Get(0), label);
    EXPECT_STREQ(label->Get(), "Main Input");
    effect.SetInputBusName(1, "Side");
    // An existing index, 0, replaces that label in place, leaving the count at 2.
    effect.SetInputBusName(0, "Replaced");
    ASSERT_EQ(effect.InputBusLabels().Count(), 2);
    EXPECT_STREQ(effect.InputBusLabels().Get(0)->Get(), "Replaced");
    EXPECT_STREQ(effect.InputBusLabels().Get(1)->Get(), "Side");
}

TEST(IEffectBase, EditsFromTheEditor) {
    TestEffect effect(2);
    effect.ParameterAt(1)->DefineInt("Offset", 0, -60, 30);
    // Over [-60, 30], 0.51 maps to -60 + 0.51 × 90 = -14.1, which snaps to -14. TestEffect records
    // the edit sent to the host in edits and the changed index in changed.
    effect.SetParameterFromEditor(1, 0.51);
    EXPECT_EQ(effect.ParameterAt(1)->Value(), -14.0);
    ASSERT_EQ(effect.edits.size(), 1u);
    EXPECT_EQ(effect.edits[0].first, 1);
    EXPECT_EQ(effect.edits[0].second, 0.51); // the host gets the control's value, not the snapped one
    EXPECT_EQ(effect.changed, (std::vector<int32_t>{1}));

    // Values that are not a number, or outside [0, 1], never reach the parameter as such.
    effect.SetParameterFromEditor(1, std::nan(""));
    EXPECT_EQ(effect.ParameterAt(1)->Value(), -14.0);
    EXPECT_EQ(effect.edits.size(), 1u);
    // 1.5 is held to 1.0, which both the host and the parameter get, giving 30; -3 is held to 0,
    // giving -60.
    effect.SetParameterFromEditor(1, 1.5);
    EXPECT_EQ(effect.ParameterAt(1)->Value(), 30.0);
    EXPECT_EQ(effect.edits.back().second, 1.0);
    effect.SetParameterFromEditor(1, -3);
    EXPECT_EQ(effect.ParameterAt(1)->Value(), -60.0);

    // An index past the two parameters changes nothing and sends no edit.
    effect.SetParameterFromEditor(5, 0.5); // no such parameter
    EXPECT_EQ(effect.edits.size(), 3u);
}

TEST(IEffectBase, DefaultVirtualOperations) {
    TestEffect effect;
    MidiMessage message{12, 0x90, 60, 100};
    // The default OnMidiMessage passes the message on to the host; TestEffect records what is sent
    // in sentMidi.
    effect.OnMidiMessage(&message);
    ASSERT_EQ(effect.sentMidi.size(), 1u);
    EXPECT_EQ(effect.sentMidi[0].sampleOffset, 12);
    EXPECT_EQ(effect.sentMidi[0].data1, 60);

    char name[8] = "xxxxxxx";
    // The default answers false and leaves an empty name in place of the prefilled text.
    EXPECT_FALSE(effect.NameForMidiNote(60, name));
    EXPECT_STREQ(name, "");
    SysExMessage sysEx;
    EXPECT_FALSE(effect.SendSysExToHost(&sysEx));
    EXPECT_FALSE(effect.IsOfflineRender());
    EXPECT_FALSE(effect.SpareQuery());
    effect.SetHostId(21);
    EXPECT_EQ(effect.QueryHostId(), 21);

    // The locking notices return with the lock free.
    effect.OnProcessingReset();
    effect.OnActiveChanged(true);
    effect.OnParameterChanged(0);
    effect.AttachEditor(nullptr);
    EXPECT_EQ(effect.Editor(), nullptr);
    // Without an attached editor the refresh has nothing to update and returns.
    effect.RefreshParameterControls(); // no editor: nothing
}

TEST(TransportInfo, NewRecord) {
    // A fresh record holds tempo 120 and 4/4, with every position and loop bound at -1.0, not
    // playing and not looping.
    TransportInfo info;
    EXPECT_EQ(info.tempo, 120.0);
    EXPECT_EQ(info.samplePosition, -1.0);
    EXPECT_EQ(info.musicalPosition, -1.0);
    EXPECT_EQ(info.lastBarPosition, -1.0);
    EXPECT_EQ(info.loopStart, -1.0);
    EXPECT_EQ(info.loopEnd, -1.0);
    EXPECT_EQ(info.numerator, 4);
    EXPECT_EQ(info.denominator, 4);
    EXPECT_FALSE(info.playing);
    EXPECT_FALSE(info.looping);
}

// Both bindings answer tempo and time signature from the one transport record: the host's values when it
// reports them, a new record's 120 and 4/4 when it does not.
TEST(TransportInfo, TempoAndTimeSignatureFollowTheRecord) {
    // FillTransportInfo copies the host's record only when one is set; otherwise the record stays
    // as freshly built.
    struct Reporting : TestEffect {
        const TransportInfo* host = nullptr;
        void FillTransportInfo(TransportInfo* info) override {
            if (host)
                *info = *host;
        }
    } effect;
    // Starting at -1 shows whether CurrentTimeSignature wrote the values.
    int32_t numerator = -1, denominator = -1;
    EXPECT_EQ(effect.CurrentTempo(), 120.0);
    effect.CurrentTimeSignature(&numerator, &denominator);
    EXPECT_EQ(numerator, 4);
    EXPECT_EQ(denominator, 4);

    TransportInfo reported;
    reported.tempo = 87.5;
    reported.numerator = 7;
    reported.denominator = 8;
    effect.host = &reported;
    EXPECT_EQ(effect.CurrentTempo(), 87.5);
    effect.CurrentTimeSignature(&numerator, &denominator);
    EXPECT_EQ(numerator, 7);
    EXPECT_EQ(denominator, 8);
    effect.CurrentTimeSignature(nullptr, nullptr); // either part may be left out
}

} // namespace

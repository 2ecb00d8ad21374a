// The meter's VST2 library, loaded through the binary interface only: its identity, a measured tone that
// travels with the program and bank chunks into a new instance, and the parameter edits the host is sent.
#include "tests/framework/AliasedBuffers.h"
#include "tests/framework/vst2/TestHost.h"
#include "tests/meter/Libebur128Reference.h"
#include "tests/platform/X11TestHost.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

using namespace testhost;

namespace {

constexpr size_t kChunkHeader = 8;
// In the meter's state: the version number, then three read-outs, then the integrated loudness and the
// loudness range; the momentary history's count follows the scalars and the histogram's 100 bins.
constexpr size_t kVersion = 0, kIntegrated = 28, kRange = 36, kMomentaryHistory = 88 + 4 + 800;
// The parameter block closes the state: 17 values, then the editor's three size values.
constexpr size_t kParameterBlock = 160;
constexpr int32_t kOffset = 0, kSplit = 1, kZoom = 2, kSettings = 14, kStandard = 15;

// The host calls that carry parameter edits, in order.
std::vector<HostCall> Edits(const Host& host) {
    std::vector<HostCall> edits;
    for (const HostCall& call : host.calls)
        if (call.opcode == kHostBeginEdit || call.opcode == kHostAutomate || call.opcode == kHostEndEdit)
            edits.push_back(call);
    return edits;
}

// Plays a stereo 1 kHz tone at `level` dBFS per channel (as many LUFS) for `seconds` with the transport
// rolling from `start` seconds at `rate` Hz; the other four inputs and outputs are not connected. `kept`,
// if given, takes what was played, interleaved.
void PlayTone(Host& host, double seconds, double level = -23.0, double start = 0.0, double rate = 48000.0,
              std::vector<double>* kept = nullptr) {
    constexpr int kBlock = 512;
    const double amplitude = std::pow(10.0, level / 20.0);
    std::vector<float> left(kBlock), right(kBlock), outLeft(kBlock), outRight(kBlock);
    float* ins[6] = {left.data(), right.data(), nullptr, nullptr, nullptr, nullptr};
    float* outs[6] = {outLeft.data(), outRight.data(), nullptr, nullptr, nullptr, nullptr};
    host.time.flags = 2; // playing
    host.time.sampleRate = rate;
    host.time.tempo = 120.0;
    host.time.timeSigNumerator = 4;
    host.time.timeSigDenominator = 4;
    const auto first = static_cast<int64_t>(start * rate);
    for (int64_t position = first; position < first + static_cast<int64_t>(seconds * rate);
         position += kBlock) {
        for (int i = 0; i < kBlock; ++i)
            left[i] = right[i] = static_cast<float>(
                amplitude * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(position + i) / rate));
        host.time.samplePos = static_cast<double>(position);
        host.effect->processReplacing(host.effect, ins, outs, kBlock);
        for (int i = 0; kept && i < kBlock; ++i)
            kept->insert(kept->end(), {left[i], right[i]});
        ASSERT_EQ(outLeft, left) << "the audio passes through unchanged";
    }
}

// The library opened and resumed at 48 kHz with blocks of up to 512 frames, as hosts prepare it.
struct OpenMeterVst2 : ::testing::Test {
    Library library;
    Host host{library};

    void SetUp() override {
        ASSERT_TRUE(library.Loaded()) << dlerror();
        ASSERT_NE(host.effect, nullptr);
        host.OpenAndResume(48000.0f, 512);
    }
};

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

// No thread-local storage: a loaded library's is allocated on each thread's first use, which would be the
// audio thread's first process call.
TEST(MeterVst2Library, HoldsNoThreadLocalStorage) {
    void* handle = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    size_t tlsModule = 1;
    EXPECT_EQ(dlinfo(handle, RTLD_DI_TLS_MODID, &tlsModule), 0) << dlerror();
    EXPECT_EQ(tlsModule, 0u);
    dlclose(handle);
}

// The meter passes its two measured channels ("Stereo") and silences the other four, exactly, in float and in
// double, whichever way the host's buffers alias one another within the block size.
TEST_F(OpenMeterVst2, AliasedBuffersPassThroughInBothSampleSizes) {
    using namespace testing_buffers;
    for (int frames : {512, 99})
        for (const AliasingCase& c : kAliasingCases) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << frames << " frames");
            AliasedBuffers<float> floats(c.aliasing, 6, frames, 21);
            host.effect->processReplacing(host.effect, floats.inputs.data(), floats.outputs.data(), frames);
            EXPECT_EQ(floats.Outputs(), floats.PassedThrough(2));
            EXPECT_TRUE(floats.GuardIntact());
            AliasedBuffers<double> doubles(c.aliasing, 6, frames, 22);
            host.effect->processDoubleReplacing(host.effect, doubles.inputs.data(), doubles.outputs.data(),
                                                frames);
            EXPECT_EQ(doubles.Outputs(), doubles.PassedThrough(2));
            EXPECT_TRUE(doubles.GuardIntact());
        }
}

TEST_F(OpenMeterVst2, AMeasuredToneIsReadBackFromTheChunk) {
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

// 10 s at -20 dBFS at 48 kHz, then the host sets 44.1 kHz (suspended, or while running) and plays 10 s at
// -30 dBFS on from where it stood, reporting its sample position only: the measurement goes on in its slots
// and reads libebur128's integrated loudness and range of both parts, each at its rate.
TEST_F(OpenMeterVst2, ARateChangeGoesOnMeasuring) {
    for (const bool suspended : {true, false}) {
        SCOPED_TRACE(suspended ? "suspended" : "running");
        Host meter(library);
        meter.OpenAndResume(48000.0f, 512);
        std::vector<ReferencePart> parts{{48000.0, {}}, {44100.0, {}}};
        ASSERT_NO_FATAL_FAILURE(PlayTone(meter, 10.0, -20.0, 0.0, 48000.0, &parts[0].interleaved));
        if (suspended)
            meter.Dispatch(kMainsChanged, 0, 0);
        meter.Dispatch(kSetSampleRate, 0, 0, nullptr, 44100.0f);
        if (suspended)
            meter.Dispatch(kMainsChanged, 0, 1);
        ASSERT_NO_FATAL_FAILURE(PlayTone(meter, 10.0, -30.0, 10.0, 44100.0, &parts[1].interleaved));

        const std::vector<uint8_t> state = meter.Chunk(1);
        ASSERT_GT(state.size(), kChunkHeader + kMomentaryHistory + 4);
        const ReferenceReadings reference = MeasureStereoParts(parts);
        // Whole blocks of 512 frames: the parts end up to 511 frames after their seconds.
        EXPECT_NEAR(ReadAt<int32_t>(state, kChunkHeader + kMomentaryHistory), 2000, 2);
        // The windows' first blocks after each start, still partly empty, reach 0.05 LU below the reference.
        EXPECT_NEAR(ReadAt<double>(state, kChunkHeader + kIntegrated), reference.integrated, 0.06);
        EXPECT_NEAR(ReadAt<double>(state, kChunkHeader + kRange), reference.range, 0.1);
    }
}

// A bank the host cuts short is refused and leaves the measurement as it was, not as the bank's preset held
// it.
TEST_F(OpenMeterVst2, ARefusedBankKeepsTheMeasurement) {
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

// The program chunk with its five history columns lengthened to `slots` slots of 10 ms, each a copy of the
// column's last slot: hours of history without playing them.
std::vector<uint8_t> WithLongHistory(const std::vector<uint8_t>& program, int32_t slots) {
    // After the header: the version, nine doubles and three int32, then the histogram's bins.
    size_t at = kChunkHeader + 4 + 9 * 8 + 3 * 4;
    at += 4 + 8 * static_cast<size_t>(ReadAt<int32_t>(program, at));
    std::vector<uint8_t> longer(program.begin(), program.begin() + static_cast<std::ptrdiff_t>(at));
    for (int column = 0; column < 5; ++column) {
        const auto count = static_cast<size_t>(ReadAt<int32_t>(program, at));
        const size_t first = longer.size();
        longer.resize(first + 4 + 4 * static_cast<size_t>(slots));
        std::memcpy(longer.data() + first, &slots, 4);
        for (size_t i = 0; i < static_cast<size_t>(slots); ++i)
            std::memcpy(longer.data() + first + 4 + 4 * i,
                        program.data() + at + 4 + 4 * std::min(i, count - 1), 4);
        at += 4 + 4 * count;
    }
    longer.insert(longer.end(), program.begin() + static_cast<std::ptrdiff_t>(at), program.end());
    return longer;
}

// While the host saves and loads the bank (as Ardour saves a VST2 plug-in) with hours of history, its audio
// thread goes on: no process call waits for the plug-in lock through the copies of the measurement. The
// longest process call during a chunk call stays well below the chunk call's own length (a lock held around
// the copies would make them about equal), in the best of a few rounds.
TEST_F(OpenMeterVst2, TheBankIsSavedAndLoadedBesideTheAudioThread) {
    ASSERT_NO_FATAL_FAILURE(PlayTone(host, 1.0));
    ASSERT_EQ(host.SetChunk(1, WithLongHistory(host.Chunk(1), 6 * 360000)), 1);
    using Clock = std::chrono::steady_clock;
    std::atomic<bool> stop{false};
    std::vector<std::pair<Clock::time_point, Clock::time_point>> calls;
    calls.reserve(1 << 20);
    std::thread audio([&] {
        std::vector<float> in(512, 0.01f), out(512);
        float* ins[6] = {in.data(), in.data(), nullptr, nullptr, nullptr, nullptr};
        float* outs[6] = {out.data(), out.data(), nullptr, nullptr, nullptr, nullptr};
        while (!stop.load() && calls.size() < calls.capacity()) {
            const Clock::time_point start = Clock::now();
            host.effect->processReplacing(host.effect, ins, outs, 512);
            calls.emplace_back(start, Clock::now());
        }
    });
    // Per round: effGetChunk, then effSetChunk with the bytes it gave.
    constexpr int kRounds = 3;
    std::vector<std::pair<Clock::time_point, Clock::time_point>> chunkCalls;
    std::vector<uint8_t> bank;
    for (int round = 0; round < kRounds; ++round) {
        Clock::time_point start = Clock::now();
        void* data = nullptr;
        const intptr_t size = host.Dispatch(kGetChunk, 0, 0, &data);
        chunkCalls.emplace_back(start, Clock::now());
        EXPECT_GT(size, 0);
        const auto* bytes = static_cast<const uint8_t*>(data);
        bank.assign(bytes, size > 0 ? bytes + size : bytes);
        start = Clock::now();
        EXPECT_EQ(host.SetChunk(0, bank), 1);
        chunkCalls.emplace_back(start, Clock::now());
    }
    stop = true;
    audio.join();
    EXPECT_GT(bank.size(), size_t{6 * 360000 * 5 * 4});
    // The machine may stall any one call: each kind of chunk call keeps its best round.
    double smallestShare[2] = {1e9, 1e9};
    for (size_t c = 0; c < chunkCalls.size(); ++c) {
        const auto [begin, end] = chunkCalls[c];
        Clock::duration worst{};
        for (const auto& [callStart, callEnd] : calls) {
            if (callEnd >= begin && callStart <= end)
                worst = std::max(worst, callEnd - callStart);
        }
        smallestShare[c % 2] = std::min(smallestShare[c % 2], std::chrono::duration<double>(worst) /
                                                                  std::chrono::duration<double>(end - begin));
    }
    EXPECT_LT(smallestShare[0], 0.5) << "effGetChunk";
    EXPECT_LT(smallestShare[1], 0.5) << "effSetChunk";
}

// Opening, the first blocks, saving and loading are no one's edits: the host is sent none, and the values
// that a loaded state's reactions set still reach the host's reading of the parameters.
TEST_F(OpenMeterVst2, OpeningSavingAndLoadingSendNoEdits) {
    ASSERT_NO_FATAL_FAILURE(PlayTone(host, 0.5));
    const std::vector<uint8_t> bank = host.Chunk(0);
    std::vector<uint8_t> program = host.Chunk(1);
    ASSERT_GT(program.size(), kChunkHeader + kParameterBlock);
    // Zoom 70 with Offset -10: the Zoom's reaction moves Offset to 0 on loading. "ITU-R BS.1770-4" (target
    // -24) with Split at -23: the Split saved with the standard stays.
    const size_t parameters = program.size() - kParameterBlock;
    WriteAt<double>(program, parameters + 8 * kOffset, -10.0);
    WriteAt<double>(program, parameters + 8 * kZoom, 70.0);
    WriteAt<double>(program, parameters + 8 * kStandard, 0.0);
    ASSERT_EQ(host.SetChunk(1, program), 1);
    ASSERT_NO_FATAL_FAILURE(PlayTone(host, 0.5));
    host.Chunk(1);
    EXPECT_FLOAT_EQ(host.Parameter(kStandard), 0.0f);
    EXPECT_FLOAT_EQ(host.Parameter(kOffset), 60.0f / 90.0f);
    EXPECT_FLOAT_EQ(host.Parameter(kSplit), 47.0f / 100.0f);
    ASSERT_EQ(host.SetChunk(0, bank), 1);
    host.Chunk(0);
    host.Dispatch(kMainsChanged, 0, 0);
    EXPECT_FLOAT_EQ(host.Parameter(kZoom), 50.0f / 60.0f);
    for (const HostCall& edit : Edits(host))
        ADD_FAILURE() << "edit " << edit.opcode << " of parameter " << edit.index << " to " << edit.opt;
}

// Audacity hands its copy of the settings back before each run: the program chunk, then every parameter in
// index order with the value it last read. The Split the user set stays, in the plug-in and in its chunk,
// and the host's own values come back to it as no one's edits.
TEST_F(OpenMeterVst2, AHostThatSendsEveryParameterAgainKeepsTheUsersSplit) {
    host.SetParameter(kSplit, 0.54f); // -16
    const std::vector<uint8_t> program = host.Chunk(1);
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(host.SetChunk(1, program), 1);
        for (int32_t index = 0; index < host.effect->numParams; ++index)
            host.SetParameter(index, host.Parameter(index));
        ASSERT_NO_FATAL_FAILURE(PlayTone(host, 0.5));
    }
    EXPECT_FLOAT_EQ(host.Parameter(kSplit), 0.54f);
    const std::vector<uint8_t> saved = host.Chunk(1);
    EXPECT_EQ(ReadAt<double>(saved, saved.size() - kParameterBlock + 8 * kSplit), -16.0);
    for (const HostCall& edit : Edits(host))
        ADD_FAILURE() << "edit " << edit.opcode << " of parameter " << edit.index << " to " << edit.opt;
}

// A user's click in the editor is an edit: the gear switches "Settings" on, sent as begin, automate, end.
TEST_F(OpenMeterVst2, AClickInTheEditorIsSentAsAnEdit) {
    X11TestHost x;
    ASSERT_TRUE(x.Connected()) << "no X display (DISPLAY)";
    const xcb_window_t parent = x.CreateWindow(0, 0, 935, 575);
    x.Sync();
    const auto idle = [&] {
        for (int i = 0; i < 10; ++i) {
            host.Dispatch(kEditIdle);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        x.Sync();
    };
    ASSERT_EQ(host.Dispatch(kEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t{parent})), 1);
    idle();
    EXPECT_TRUE(Edits(host).empty()) << "opening the editor is no edit";
    const std::vector<xcb_window_t> children = x.Children(parent);
    ASSERT_EQ(children.size(), 1u);
    x.Click(children[0], 900, 40);
    idle();
    // Each control bound to "Settings" passes the value on, so an automate may come more than once.
    const std::vector<HostCall> edits = Edits(host);
    ASSERT_GE(edits.size(), 3u);
    EXPECT_EQ(edits.front().opcode, kHostBeginEdit);
    EXPECT_EQ(edits.back().opcode, kHostEndEdit);
    for (size_t i = 1; i + 1 < edits.size(); ++i) {
        EXPECT_EQ(edits[i].opcode, kHostAutomate);
        EXPECT_EQ(edits[i].opt, 1.0f);
    }
    for (const HostCall& edit : edits)
        EXPECT_EQ(edit.index, kSettings);
    EXPECT_EQ(host.Parameter(kSettings), 1.0f);
    EXPECT_EQ(host.Dispatch(kEditClose), 1);
    host.Close();
    x.DestroyWindow(parent);
    x.Sync();
}

} // namespace

// Entry points, the effect record's bytes and the call orders of real hosts.
#include "TestHost.h"

#include <cstring>

using namespace testhost;

namespace {

template <typename T> T RecordAt(const Effect* effect, size_t offset) {
    T value{};
    std::memcpy(&value, reinterpret_cast<const char*>(effect) + offset, sizeof(T));
    return value;
}

TEST(Vst2Entry, LibraryExportsOnlyTheTwoEntryPoints) {
    Library library;
    ASSERT_TRUE(library.Loaded()) << dlerror();
    EXPECT_NE(library.PluginMain(), nullptr);
    EXPECT_NE(library.LegacyMain(), nullptr);
    for (const char* hidden : {"CreateEffectInstance", "_Z20CreateEffectInstancePFlP7AEffectiilPvfE",
                               "HostIdFromName", "_Z14HostIdFromNamePKc", "VstLegacyMain"})
        EXPECT_EQ(library.Symbol(hidden), nullptr) << hidden;
}

// The library stays mapped after the host unloads it: cairo's font caches may call back into it later.
TEST(Vst2Entry, LibraryStaysLoadedAfterUnload) {
    { Library library; }
    void* again = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(again, nullptr);
    if (again)
        dlclose(again);
}

TEST(Vst2Entry, NullCallbackCreatesNothing) {
    Library library;
    ASSERT_TRUE(library.Loaded());
    EXPECT_EQ(library.PluginMain()(nullptr), nullptr);
    EXPECT_EQ(library.LegacyMain()(nullptr), nullptr);
}

TEST(Vst2Entry, EffectRecordBytesAtTheirOffsets) {
    Library library;
    for (bool legacy : {false, true}) {
        Host host(library, legacy);
        ASSERT_NE(host.effect, nullptr);
        const Effect* e = host.effect;
        EXPECT_EQ(RecordAt<int32_t>(e, 0), 0x56737450);
        for (size_t offset : {8, 16, 24, 32, 120, 128})
            EXPECT_NE(RecordAt<void*>(e, offset), nullptr) << offset;
        EXPECT_EQ(RecordAt<int32_t>(e, 40), 1); // programs
        EXPECT_EQ(RecordAt<int32_t>(e, 44), standin::kParameterCount);
        EXPECT_EQ(RecordAt<int32_t>(e, 48), 6);
        EXPECT_EQ(RecordAt<int32_t>(e, 52), 6);
        EXPECT_EQ(RecordAt<int32_t>(e, 56), 0x1039); // replacing, chunks, double, mono, editor
        EXPECT_EQ(RecordAt<intptr_t>(e, 64), 0);
        EXPECT_EQ(RecordAt<intptr_t>(e, 72), 0);
        EXPECT_EQ(RecordAt<int32_t>(e, 80), 0); // initial delay
        EXPECT_EQ(RecordAt<int32_t>(e, 84), 0);
        EXPECT_EQ(RecordAt<int32_t>(e, 88), 0);
        EXPECT_EQ(RecordAt<float>(e, 92), 1.0f);
        EXPECT_NE(RecordAt<void*>(e, 96), nullptr);
        EXPECT_EQ(RecordAt<int32_t>(e, 112), 0x77766D43);
        EXPECT_EQ(RecordAt<int32_t>(e, 116), 10003);
        const char zero[56] = {};
        EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(e) + 136, zero, sizeof zero), 0);
        // The entry does not call the host; opening does, through the very callback pointer it was given.
        EXPECT_TRUE(host.calls.empty());
        host.Dispatch(kOpen);
        EXPECT_EQ(host.Count(kHostProductString), 1);
    }
}

TEST(Vst2Entry, ProgramZeroOfANewInstanceIsEmpty) {
    Library library;
    Host host(library);
    EXPECT_EQ(host.Text(kGetProgramName), "Empty");
    EXPECT_EQ(host.Dispatch(kGetProgram), 0);
}

// What a host does to a plug-in from load to unload, in the orders real hosts use.
TEST(Vst2Entry, RealHostCallOrdersProcessAudio) {
    Library library;
    const auto run = [&](const std::vector<std::pair<int32_t, intptr_t>>& before,
                         const std::vector<std::pair<int32_t, intptr_t>>& after) {
        Host host(library);
        for (auto [opcode, value] : before)
            host.Dispatch(opcode, 0, value, nullptr, 44100.0f);
        for (auto [opcode, value] : after)
            host.Dispatch(opcode, 0, value, nullptr, 44100.0f);
        std::vector<float> in(256, 0.25f), out(256, 0.0f);
        std::vector<float*> ins(6, in.data()), outs(6, out.data());
        host.effect->processReplacing(host.effect, ins.data(), outs.data(), 256);
        EXPECT_EQ(out[255], 0.25f);
        host.Dispatch(kMainsChanged, 0, 0);
    };
    // Open first (Ardour and most hosts); rate and block size before open (some older hosts).
    run({{kOpen, 0}}, {{kSetSampleRate, 0}, {kSetBlockSize, 256}, {kMainsChanged, 1}});
    run({{kSetSampleRate, 0}, {kSetBlockSize, 256}}, {{kOpen, 0}, {kMainsChanged, 1}});
    // Processing without open and without a block size from the host (the default block size holds).
    run({}, {});
}

// A scanner loads the library, reads what it shows and unloads it again; under ASan every round must free
// what it made.
TEST(Vst2Entry, ScannerRoundsFiftyTimes) {
    for (int round = 0; round < 50; ++round) {
        Library library;
        ASSERT_TRUE(library.Loaded());
        Host host(library);
        ASSERT_NE(host.effect, nullptr);
        host.Dispatch(kOpen);
        EXPECT_EQ(host.Text(kGetEffectName), "Corvane Stand-in Effect");
        EXPECT_EQ(host.Text(kGetVendorString), "Corvane");
        EXPECT_EQ(host.Text(kGetProductString), "");
        for (int32_t p = 0; p < host.effect->numParams; ++p)
            EXPECT_FALSE(host.Text(kGetParamName, p).empty());
        EXPECT_EQ(host.Dispatch(kCanDo, 0, 0, const_cast<char*>("receiveVstTimeInfo")), 1);
        EXPECT_EQ(host.Dispatch(kGetPlugCategory), 1);
        host.Close();
    }
}

} // namespace

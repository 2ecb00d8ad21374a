// The program and bank chunks and the program changes, on the stand-in plug-in in this process: each copy of
// the plug-in's state is made without holding the plug-in lock, so the audio thread is never held by them,
// and a host calling them back from inside a host call of ours never waits for another thread's save.
#include "framework/vst2/IEffectVST.h"
#include "tests/framework/LockProbe.h"
#include "tests/framework/vst2/InProcessEffect.h"
#include "tests/framework/vst2/StandInEffect.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>
#include <vector>

using namespace vst2;

namespace {

using LockProbingEffect = LockProbing<StandInEffect>;

TEST(Vst2Chunks, StatesAreCopiedOutsideThePluginLock) {
    auto* plugin = new LockProbingEffect(SilentHost);
    const auto dispatch = OpenInProcess(plugin);
    for (VstInt32 bank : {1, 0}) {
        void* data = nullptr;
        const VstIntPtr size = dispatch(effGetChunk, bank, 0, &data);
        ASSERT_GT(size, 0) << bank;
        const std::vector<uint8_t> bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        EXPECT_EQ(dispatch(effSetChunk, bank, size, const_cast<uint8_t*>(bytes.data())), 1) << bank;
    }
    dispatch(effSetProgram, 0, 0, nullptr);
    char name[] = "Renamed";
    dispatch(effSetProgramName, 0, 0, name);
    for (const LockProbe* probe : {&plugin->saves, &plugin->loads, &plugin->checks}) {
        EXPECT_GT(probe->calls, 0);
        EXPECT_EQ(probe->callsHoldingTheLock, 0);
    }
    dispatch(effClose, 0, 0, nullptr);
}

// A plug-in whose next save, once it holds the preset lock, waits until the host's thread holds the plug-in
// lock: a host thread that saves while another thread is inside a host call made under the plug-in lock.
class HeldSaveEffect : public StandInEffect {
public:
    using StandInEffect::StandInEffect;
    bool SaveState(StateChunk* chunk) override {
        if (holdNextSave.exchange(false)) {
            saving = true;
            while (!hostHoldsThePluginLock)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return StandInEffect::SaveState(chunk);
    }

    std::atomic<bool> holdNextSave{false};
    std::atomic<bool> saving{false};
    std::atomic<bool> hostHoldsThePluginLock{false};
};

// What the host does when the plug-in sends it a parameter edit (a host call made under the plug-in lock).
std::function<void()> onAutomate;

VstIntPtr CallingBackHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    if (opcode == audioMasterAutomate && onAutomate)
        onAutomate();
    return 0;
}

// A host that calls a program or chunk opcode from inside its automate callback gets an answer, alone and
// while another thread saves a chunk: that thread holds the preset lock and waits for the plug-in lock, which
// the calling-back thread holds, so the call must not wait for the preset lock.
TEST(Vst2Chunks, ACallFromInsideAHostCallbackNeverWaitsForTheOtherThreadsSave) {
    auto* plugin = new HeldSaveEffect(CallingBackHost);
    const auto dispatch = OpenInProcess(plugin);
    void* data = nullptr;
    const VstIntPtr size = dispatch(effGetChunk, 1, 0, &data);
    ASSERT_GT(size, 0);
    std::vector<uint8_t> program(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    char name[] = "Renamed";
    struct Call {
        VstInt32 opcode;
        VstInt32 index;
        VstIntPtr value;
        void* ptr;
        VstIntPtr alone; // the answer without another thread
    };
    void* chunk = nullptr;
    const Call calls[] = {{effGetChunk, 0, 0, &chunk, -1},
                          {effGetChunk, 1, 0, &chunk, size},
                          {effSetChunk, 1, size, program.data(), 1},
                          {effSetProgram, 0, 0, nullptr, 0},
                          {effSetProgramName, 0, 0, name, 0}};
    for (const Call& call : calls) {
        // Alone, the call is served as usual.
        VstIntPtr answer = -2;
        onAutomate = [&] { answer = dispatch(call.opcode, call.index, call.value, call.ptr); };
        plugin->SetParameterFromEditor(0, 0.25);
        if (call.alone >= 0)
            EXPECT_EQ(answer, call.alone) << call.opcode;
        else
            EXPECT_GT(answer, 0) << call.opcode;

        // Beside a save that holds the preset lock, it answers 0 at once.
        plugin->holdNextSave = true;
        plugin->saving = false;
        plugin->hostHoldsThePluginLock = false;
        std::thread saver([&] {
            void* saved = nullptr;
            EXPECT_GT(dispatch(effGetChunk, 0, 0, &saved), 0);
        });
        while (!plugin->saving)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        answer = -2;
        onAutomate = [&] {
            plugin->hostHoldsThePluginLock = true;
            answer = dispatch(call.opcode, call.index, call.value, call.ptr);
        };
        auto edit = std::async(std::launch::async, [&] { plugin->SetParameterFromEditor(0, 0.5); });
        if (edit.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "opcode " << call.opcode << " waits for the save, which waits for it";
            std::fflush(stdout);
            std::_Exit(1); // the two threads wait for each other: nothing can end them
        }
        saver.join();
        EXPECT_EQ(answer, 0) << call.opcode;
    }
    onAutomate = nullptr;
    char current[32] = {};
    dispatch(effGetProgramName, 0, 0, current);
    EXPECT_STREQ(current, "Renamed");
    dispatch(effClose, 0, 0, nullptr);
}

} // namespace

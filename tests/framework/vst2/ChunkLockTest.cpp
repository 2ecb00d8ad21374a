// The program and bank chunks and the program changes, on the stand-in plug-in in this process: each copy of
// the plug-in's state is made without holding the plug-in lock, so the audio thread is never held by them.
#include "framework/vst2/IEffectVST.h"
#include "tests/framework/LockProbe.h"
#include "tests/framework/vst2/StandInEffect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace vst2;

namespace {

VstIntPtr SilentHost(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) {
    return 0;
}

using LockProbingEffect = LockProbing<StandInEffect>;

TEST(Vst2Chunks, StatesAreCopiedOutsideThePluginLock) {
    auto* plugin = new LockProbingEffect(SilentHost);
    plugin->FillEmptyPresets(plugin->PresetCount());
    AEffect* effect = plugin->Effect();
    const auto dispatch = [effect](VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr) {
        return effect->dispatcher(effect, opcode, index, value, ptr, 0.0f);
    };
    dispatch(effOpen, 0, 0, nullptr);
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

} // namespace

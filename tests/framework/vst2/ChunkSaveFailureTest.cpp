// A plug-in state that cannot be saved, on the stand-in plug-in in this process: a bank is never handed to the
// host without it, and the current preset keeps the state it held.
#include "framework/IParameter.h"
#include "framework/vst2/IEffectVST.h"
#include "tests/framework/vst2/InProcessEffect.h"
#include "tests/framework/vst2/StandInEffect.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace vst2;

namespace {

// Its saves fail on request, after appending part of the state (as a save that runs out of memory may).
class FailingSaveEffect : public StandInEffect {
public:
    using StandInEffect::StandInEffect;
    bool SaveState(StateChunk* chunk) override {
        if (!failSaves)
            return StandInEffect::SaveState(chunk);
        chunk->Put(kStateMarker);
        return false;
    }
    bool failSaves = false;
};

TEST(Vst2ChunkSaveFailure, NoBankIsHandedOutAndThePresetKeepsItsState) {
    auto* plugin = new FailingSaveEffect(SilentHost);
    const auto dispatch = OpenInProcess(plugin);
    plugin->ParameterAt(0)->Set(-12.0);
    void* data = nullptr;
    ASSERT_GT(dispatch(effGetChunk, 0, 0, &data), 0); // the preset now holds -12

    plugin->ParameterAt(0)->Set(-40.0);
    plugin->failSaves = true;
    for (VstInt32 index : {0, 1}) {
        data = nullptr;
        EXPECT_EQ(dispatch(effGetChunk, index, 0, &data), 0) << index;
    }
    char name[] = "Renamed";
    dispatch(effSetProgramName, 0, 0, name);
    plugin->failSaves = false;

    dispatch(effSetProgram, 0, 0, nullptr);
    EXPECT_EQ(plugin->ParameterAt(0)->Value(), -12.0);
    char current[32] = {};
    dispatch(effGetProgramName, 0, 0, current);
    EXPECT_STREQ(current, "Renamed");
    dispatch(effClose, 0, 0, nullptr);
}

} // namespace

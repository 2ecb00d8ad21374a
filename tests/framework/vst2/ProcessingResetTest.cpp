// The host's processing changes (sample rate, block size, suspending) reach the plug-in's processing reset
// after the dispatcher has let go of the plug-in lock: the reset takes it itself, so that a plug-in may
// prepare for the new configuration (the meter makes its windows' rings, megabytes at high rates) without
// holding the audio thread.
#include "framework/vst2/IEffectVST.h"
#include "tests/framework/LockProbe.h"
#include "tests/framework/vst2/InProcessEffect.h"
#include "tests/framework/vst2/StandInEffect.h"

#include <gtest/gtest.h>

using namespace vst2;

namespace {

// Probes the plug-in lock as each processing reset begins, and keeps the rate and block size it finds.
class ResetProbingEffect : public StandInEffect {
public:
    using StandInEffect::StandInEffect;
    void OnProcessingReset() override {
        resets.Probe();
        rateAtReset = SampleRate();
        blockSizeAtReset = BlockSize();
        StandInEffect::OnProcessingReset();
    }

    LockProbe resets{PluginLock()};
    double rateAtReset = 0;
    int32_t blockSizeAtReset = 0;
};

TEST(Vst2ProcessingReset, ComesAfterTheChangeWithoutThePluginLock) {
    auto* plugin = new ResetProbingEffect(SilentHost);
    OpenInProcess(plugin);
    AEffect* effect = plugin->Effect();
    const struct {
        const char* change;
        VstInt32 opcode;
        VstIntPtr value;
        float opt;
        bool resets;
    } cases[] = {
        {"a new rate", effSetSampleRate, 0, 96000.0f, true},
        {"a rate that cannot be served", effSetSampleRate, 0, 50.0f, false},
        {"a new block size", effSetBlockSize, 256, 0.0f, true},
        {"an absurd block size", effSetBlockSize, 0, 0.0f, false},
        {"resuming", effMainsChanged, 1, 0.0f, false},
        {"suspending", effMainsChanged, 0, 0.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        const int before = plugin->resets.calls;
        EXPECT_EQ(effect->dispatcher(effect, c.opcode, 0, c.value, nullptr, c.opt), 0);
        EXPECT_EQ(plugin->resets.calls - before, c.resets ? 1 : 0);
        EXPECT_EQ(plugin->resets.callsHoldingTheLock, 0);
    }
    // Each reset found the change it follows.
    EXPECT_EQ(plugin->rateAtReset, 96000.0);
    EXPECT_EQ(plugin->blockSizeAtReset, 256);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

} // namespace

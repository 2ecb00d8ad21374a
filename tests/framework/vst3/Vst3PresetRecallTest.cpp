// A "Preset" change in a process call only records the request: loading a state allocates and may wait, so
// the host's next call from another thread recalls the preset, once. Allocations are counted by replacing
// this program's allocation functions.

#include "framework/ProcessingScope.h"
#include "tests/AllocationCounter.h"
#include "tests/framework/vst3/InProcessHostObjects.h"
#include "tests/framework/vst3/StandInEffect.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

using namespace vst3;
using inprocess::Blob;
using inprocess::HostSide;
using inprocess::OnePointQueue;

namespace {

constexpr double kGainAtZeroDb = 0.5;
constexpr double kGainAtMinus12Db = 0.25;

// The stand-in, counting the states it loads and those loaded inside a process call; its next load may fail
// for want of memory.
class CountingEffect : public StandInEffect {
public:
    int32_t LoadState(const StateChunk* chunk, int32_t position) override {
        ++loads;
        if (ProcessingScope::Inside(this))
            ++loadsInsideProcess;
        if (std::exchange(nextLoadThrows, false))
            throw std::bad_alloc();
        return StandInEffect::LoadState(chunk, position);
    }
    int loads = 0;
    int loadsInsideProcess = 0;
    bool nextLoadThrows = false;
};

class OneChange : public HostSide<IParameterChanges> {
public:
    int32_t getParameterCount() override { return 1; }
    IParamValueQueue* getParameterData(int32_t) override { return &queue; }
    IParamValueQueue* addParameterData(const ParamID&, int32_t&) override { return nullptr; }
    OnePointQueue queue;
};

struct Vst3PresetRecall : ::testing::Test {
    CountingEffect* effect = nullptr;
    std::vector<float> left = std::vector<float>(64, 0.25f), right = std::vector<float>(64, -0.25f);
    float* channels[2] = {left.data(), right.data()};
    AudioBusBuffers bus{};

    void SetUp() override {
        effect = new CountingEffect();
        // The preset captures this moment's state: Gain at 0 dB.
        ASSERT_EQ(effect->initialize(nullptr), kResultOk);
        ProcessSetup setup{kRealtime, kSample32, 64, 48000.0};
        ASSERT_EQ(effect->setupProcessing(setup), kResultOk);
        bus.numChannels = 2;
        bus.channelBuffers32 = channels;
        effect->loads = 0;
    }
    void TearDown() override {
        if (effect) {
            static_cast<IComponent*>(effect)->terminate();
            EXPECT_EQ(static_cast<IComponent*>(effect)->release(), 0u);
        }
    }
    // One block of audio with the changes given (none when id is 0xFFFFFFFF).
    void Process(ParamID id, double value) {
        OneChange changes;
        changes.queue.id = id;
        changes.queue.value = value;
        ProcessData data{};
        data.symbolicSampleSize = kSample32;
        data.numSamples = 64;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &bus;
        data.outputs = &bus;
        data.inputParameterChanges = id == kNone ? nullptr : &changes;
        ASSERT_EQ(effect->process(data), kResultOk);
    }
    // Gain away from the preset's, then a preset change in a later process call: nothing recalled yet.
    void AskForThePreset() {
        Process(StandInEffect::kGain, kGainAtMinus12Db);
        Process(IEffectVST3::kPresetParamId, 0.0);
        ASSERT_EQ(effect->loads, 0);
        ASSERT_DOUBLE_EQ(Gain(), kGainAtMinus12Db);
    }
    // Read past the controller, which would recall.
    double Gain() const { return effect->ParameterAt(StandInEffect::kGain)->NormalizedValue(); }
    IEditController* Controller() const { return effect; }

    static constexpr ParamID kNone = 0xFFFFFFFF;
};

TEST_F(Vst3PresetRecall, AProcessCallWithAPresetChangeAllocatesAndLoadsNothingMore) {
    ASSERT_EQ(allocation_counter::CountedProbeAllocations(), 1);
    Process(kNone, 0.0);
    const auto counted = [&](ParamID id) {
        allocation_counter::Counting() = true;
        Process(id, 0.0);
        allocation_counter::Counting() = false;
        const int64_t allocations = allocation_counter::Allocations();
        allocation_counter::Allocations() = 0;
        return allocations;
    };
    const int64_t plain = counted(kNone);
    EXPECT_EQ(counted(IEffectVST3::kPresetParamId), plain);
    EXPECT_EQ(counted(IEffectVST3::kPresetParamId), plain) << "a second request before the recall";
    EXPECT_EQ(effect->loads, 0);
    // The request waited for the controller's next call, which recalls it on this thread, once.
    Controller()->getParamNormalized(StandInEffect::kGain);
    Controller()->getParamNormalized(StandInEffect::kGain);
    EXPECT_EQ(effect->loads, 1);
    EXPECT_EQ(effect->loadsInsideProcess, 0);
}

TEST_F(Vst3PresetRecall, TheHostsNextCallOutsideProcessingRecallsThePresetOnce) {
    const std::vector<std::pair<std::string, std::function<void()>>> calls = {
        {"getParamNormalized", [&] { Controller()->getParamNormalized(IEffectVST3::kBypassParamId); }},
        {"setParamNormalized", [&] { Controller()->setParamNormalized(StandInEffect::kSize, 0.5); }},
        {"getParameterInfo",
         [&] {
             ParameterInfo info{};
             Controller()->getParameterInfo(0, info);
         }},
        {"setActive", [&] { static_cast<IComponent*>(effect)->setActive(1); }},
        {"setupProcessing",
         [&] {
             ProcessSetup setup{kRealtime, kSample32, 64, 48000.0};
             effect->setupProcessing(setup);
         }},
    };
    for (const auto& [name, call] : calls) {
        effect->loads = 0;
        AskForThePreset();
        call();
        EXPECT_EQ(effect->loads, 1) << name;
        EXPECT_DOUBLE_EQ(Gain(), kGainAtZeroDb) << name;
        call();
        Process(kNone, 0.0);
        call();
        EXPECT_EQ(effect->loads, 1) << name << ": recalled once";
    }
    EXPECT_EQ(effect->loadsInsideProcess, 0);
}

TEST_F(Vst3PresetRecall, AStateSavedAfterThePresetChangeHoldsThePreset) {
    AskForThePreset();
    Blob saved;
    ASSERT_EQ(Controller()->getState(&saved), kResultOk);
    EXPECT_EQ(effect->loads, 1);

    auto* other = new CountingEffect();
    ASSERT_EQ(other->initialize(nullptr), kResultOk);
    other->ParameterAt(StandInEffect::kGain)->SetFromNormalized(kGainAtMinus12Db);
    ASSERT_EQ(static_cast<IEditController*>(other)->setState(&saved), kResultOk);
    EXPECT_DOUBLE_EQ(other->ParameterAt(StandInEffect::kGain)->NormalizedValue(), kGainAtZeroDb);
    static_cast<IComponent*>(other)->terminate();
    EXPECT_EQ(static_cast<IComponent*>(other)->release(), 0u);
}

TEST_F(Vst3PresetRecall, AStateLoadedAfterThePresetChangeWinsAndTerminateDropsTheRequest) {
    // A state with Gain at -12 dB.
    Process(StandInEffect::kGain, kGainAtMinus12Db);
    Blob minus12;
    ASSERT_EQ(Controller()->getState(&minus12), kResultOk);

    // A blob the plug-in refuses keeps the request; the one it loads drops it.
    AskForThePreset();
    Blob refused;
    refused.bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(Controller()->setState(&refused), kResultFalse);
    effect->loads = 0;
    ASSERT_EQ(Controller()->setState(&minus12), kResultOk);
    const int loadsOfTheState = effect->loads;
    Controller()->getParamNormalized(StandInEffect::kGain);
    EXPECT_EQ(effect->loads, loadsOfTheState) << "no recall after the loaded state";
    EXPECT_DOUBLE_EQ(Gain(), kGainAtMinus12Db);

    // Refused as malformed, or for want of memory: the request still waits.
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "a load that throws" : "a malformed state");
        effect->loads = 0;
        Blob refusedAgain;
        refusedAgain.bytes = throws ? minus12.bytes : refused.bytes;
        AskForThePreset();
        effect->nextLoadThrows = throws;
        EXPECT_EQ(Controller()->setState(&refusedAgain), throws ? kInternalError : kResultFalse);
        const int loadsOfTheRefusal = effect->loads;
        Controller()->getParamNormalized(StandInEffect::kGain);
        EXPECT_EQ(effect->loads, loadsOfTheRefusal + 1) << "the refused state left the request waiting";
        EXPECT_DOUBLE_EQ(Gain(), kGainAtZeroDb);
    }

    Process(StandInEffect::kGain, kGainAtMinus12Db);
    Process(IEffectVST3::kPresetParamId, 0.0);
    effect->loads = 0;
    static_cast<IComponent*>(effect)->terminate();
    ASSERT_EQ(effect->initialize(nullptr), kResultOk);
    const int loadsOfTheSetUp = effect->loads;
    Controller()->getParamNormalized(StandInEffect::kGain);
    EXPECT_EQ(effect->loads, loadsOfTheSetUp) << "terminate dropped the request";
}

} // namespace

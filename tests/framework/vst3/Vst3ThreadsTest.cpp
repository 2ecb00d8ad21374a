// The host's audio thread processes with parameter changes (preset requests among them) while its GUI thread
// reads and writes parameters, saves the state and lets the open editor redraw (and so recalls the presets);
// a save on one of the host's threads while another recalls a preset.

#include "framework/graphics/IGraphics.h"
#include "tests/framework/vst3/InProcessHostObjects.h"
#include "tests/framework/vst3/StandInEffect.h"
#include "tests/platform/X11TestHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

using namespace vst3;
using inprocess::Blob;
using inprocess::HostSide;
using inprocess::InPlaceBlock;
using inprocess::OnePointQueue;

namespace {

class Changes : public HostSide<IParameterChanges> {
public:
    int32_t getParameterCount() override { return 3; }
    IParamValueQueue* getParameterData(int32_t index) override { return &queues[index]; }
    IParamValueQueue* addParameterData(const ParamID&, int32_t&) override { return nullptr; }
    OnePointQueue queues[3];
};

class Loop : public IPlugFrame, public IRunLoop {
public:
    tresult queryInterface(const TUID iid, void** obj) override {
        *obj = nullptr;
        if (IRunLoop::iid.Matches(iid))
            *obj = static_cast<IRunLoop*>(this);
        return *obj ? kResultOk : kNoInterface;
    }
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    tresult resizeView(IPlugView*, ViewRect*) override { return kResultOk; }
    tresult registerEventHandler(IEventHandler* handler, int descriptor) override {
        events = handler;
        fd = descriptor;
        return kResultOk;
    }
    tresult unregisterEventHandler(IEventHandler*) override {
        events = nullptr;
        return kResultOk;
    }
    tresult registerTimer(ITimerHandler* handler, uint64_t) override {
        timer = handler;
        return kResultOk;
    }
    tresult unregisterTimer(ITimerHandler*) override {
        timer = nullptr;
        return kResultOk;
    }
    ITimerHandler* timer = nullptr;
    IEventHandler* events = nullptr;
    int fd = -1;
};

class Sink : public HostSide<IBStream> {
public:
    tresult read(void*, int32_t, int32_t* done) override {
        *done = 0;
        return kResultOk;
    }
    tresult write(void*, int32_t count, int32_t* done) override {
        *done = count;
        written += count;
        return kResultOk;
    }
    tresult seek(int64_t, int32_t, int64_t*) override { return kNotImplemented; }
    tresult tell(int64_t*) override { return kNotImplemented; }
    int64_t written = 0;
};

TEST(Vst3Threads, ProcessingBesideTheHostsGuiThread) {
    X11TestHost x;
    ASSERT_TRUE(x.Connected()) << "this test needs an X display";
    const xcb_window_t parent = x.CreateWindow(0, 0, 700, 400);
    auto* effect = new StandInEffect();
    ASSERT_EQ(effect->initialize(nullptr), kResultOk);
    ProcessSetup setup{kRealtime, kSample64, 128, 48000.0};
    ASSERT_EQ(effect->setupProcessing(setup), kResultOk);
    IPlugView* view = effect->createView("editor");
    Loop loop;
    view->setFrame(&loop);
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(uintptr_t{parent}), "X11EmbedWindowID"), kResultOk);
    ASSERT_NE(loop.timer, nullptr);
    ASSERT_NE(loop.events, nullptr);

    std::atomic<bool> done{false};
    std::atomic<int> guiRounds{0};
    std::thread audio([&] {
        std::vector<double> left(128, 0.1), right(128, -0.1);
        double* channels[2] = {left.data(), right.data()};
        AudioBusBuffers bus{};
        bus.numChannels = 2;
        bus.channelBuffers64 = channels;
        ProcessContext context{};
        context.state = kPlaying | kTempoValid;
        context.tempo = 120.0;
        Changes changes;
        changes.queues[0].id = StandInEffect::kGain;
        changes.queues[1].id = IEffectVST3::kBypassParamId;
        // Preset requests, recalled by the GUI thread's calls beside the processing.
        changes.queues[2].id = IEffectVST3::kPresetParamId;
        // At least 2000 blocks, and on until the GUI thread has had 100 rounds beside them.
        for (int i = 0; i < 2000 || guiRounds.load() < 100; ++i) {
            changes.queues[0].value = (i % 100) / 100.0;
            changes.queues[1].value = (i / 50) % 2;
            context.projectTimeSamples = int64_t{i} * 128;
            ProcessData data = InPlaceBlock(&bus, kSample64, 128);
            data.inputParameterChanges = &changes;
            data.processContext = &context;
            effect->process(data);
        }
        done = true;
    });
    Sink sink;
    while (!done) {
        effect->getParamNormalized(StandInEffect::kGain);
        effect->getParamNormalized(IEffectVST3::kBypassParamId);
        effect->setParamNormalized(StandInEffect::kSize, 0.5);
        static_cast<IEditController*>(effect)->getState(&sink);
        loop.events->onFDIsSet(loop.fd);
        loop.timer->onTimer();
        ++guiRounds;
    }
    audio.join();
    EXPECT_GT(sink.written, 0);
    view->removed();
    view->release();
    static_cast<IComponent*>(effect)->terminate();
    EXPECT_EQ(static_cast<IComponent*>(effect)->release(), 0u);
    x.DestroyWindow(parent);
}

// A host that terminates the plug-in while its audio thread still calls process: the buses go under the
// plug-in lock that process holds (ThreadSanitizer sees the race otherwise), and the calls after it answer
// as before, with no bus to write.
TEST(Vst3Threads, TerminateBesideProcess) {
    auto* effect = new StandInEffect();
    ASSERT_EQ(effect->initialize(nullptr), kResultOk);
    ProcessSetup setup{kRealtime, kSample32, 128, 48000.0};
    ASSERT_EQ(effect->setupProcessing(setup), kResultOk);

    std::atomic<int> blocks{0};
    std::atomic<bool> terminated{false};
    std::atomic<int> failures{0};
    std::thread audio([&] {
        std::vector<float> left(128, 0.1f), right(128, -0.1f);
        float* channels[2] = {left.data(), right.data()};
        AudioBusBuffers bus{};
        bus.numChannels = 2;
        bus.channelBuffers32 = channels;
        for (int after = 0; after < 200;) {
            ProcessData data = InPlaceBlock(&bus, kSample32, 128);
            if (effect->process(data) != kResultOk)
                ++failures;
            ++blocks;
            if (terminated.load())
                ++after;
        }
    });
    while (blocks.load() < 200)
        std::this_thread::yield();
    EXPECT_EQ(static_cast<IComponent*>(effect)->terminate(), kResultOk);
    terminated = true;
    audio.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(effect->getBusCount(kAudio, kOutput), 0);
    EXPECT_EQ(static_cast<IComponent*>(effect)->release(), 0u);
}

// The stand-in whose first state load after Hold waits, once inside, until Release.
class HeldLoadEffect : public StandInEffect {
public:
    int32_t LoadState(const StateChunk* chunk, int32_t position) override {
        if (held.exchange(false)) {
            inside.set_value();
            released.wait();
        }
        return StandInEffect::LoadState(chunk, position);
    }
    std::future<void> Hold() {
        held = true;
        return inside.get_future();
    }
    void Release() { release.set_value(); }

private:
    std::atomic<bool> held{false};
    std::promise<void> inside;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
};

// A preset change in process, recalled by one host call while the host saves on another thread: the save
// waits for the recall and holds the preset (Gain at 0 dB), not the Gain of -12 dB it replaces.
TEST(Vst3Threads, ASaveBesideARecallOnAnotherThreadHoldsThePreset) {
    auto* effect = new HeldLoadEffect();
    ASSERT_EQ(effect->initialize(nullptr), kResultOk);
    Changes changes;
    changes.queues[0] = OnePointQueue(StandInEffect::kGain, 0.25);
    changes.queues[1] = OnePointQueue(IEffectVST3::kBypassParamId, 0.0);
    changes.queues[2] = OnePointQueue(IEffectVST3::kPresetParamId, 0.0);
    ProcessData data{};
    data.symbolicSampleSize = kSample64;
    data.inputParameterChanges = &changes;
    ASSERT_EQ(effect->process(data), kResultOk);
    ASSERT_DOUBLE_EQ(effect->ParameterAt(StandInEffect::kGain)->NormalizedValue(), 0.25);

    std::future<void> inside = effect->Hold();
    std::thread recall([&] { effect->getParamNormalized(StandInEffect::kGain); });
    inside.wait();
    Blob saved;
    std::thread save([&] { static_cast<IEditController*>(effect)->getState(&saved); });
    // Time for a save that does not wait to end before the recall goes on.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    effect->Release();
    recall.join();
    save.join();
    ASSERT_DOUBLE_EQ(effect->ParameterAt(StandInEffect::kGain)->NormalizedValue(), 0.5);

    effect->ParameterAt(StandInEffect::kGain)->SetFromNormalized(0.25);
    ASSERT_EQ(static_cast<IEditController*>(effect)->setState(&saved), kResultOk);
    EXPECT_DOUBLE_EQ(effect->ParameterAt(StandInEffect::kGain)->NormalizedValue(), 0.5);
    static_cast<IComponent*>(effect)->terminate();
    EXPECT_EQ(static_cast<IComponent*>(effect)->release(), 0u);
}

} // namespace

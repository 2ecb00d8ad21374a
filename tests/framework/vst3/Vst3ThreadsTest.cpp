// The host's audio thread processes with parameter changes (preset requests among them) while its GUI thread
// reads and writes parameters, saves the state and lets the open editor redraw (and so recalls the presets).

#include "framework/graphics/IGraphics.h"
#include "tests/framework/vst3/InProcessHostObjects.h"
#include "tests/framework/vst3/StandInEffect.h"
#include "tests/platform/X11TestHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace vst3;
using inprocess::HostSide;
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
            ProcessData data{};
            data.symbolicSampleSize = kSample64;
            data.numSamples = 128;
            data.numInputs = 1;
            data.numOutputs = 1;
            data.inputs = &bus;
            data.outputs = &bus;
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

} // namespace

// A test host that loads the built bundle and drives it through the binary interface only.

#include "tests/framework/AliasedBuffers.h"
#include "tests/framework/vst3/HostObjects.h"
#include "tests/meter/Libebur128Reference.h"
#include "tests/platform/X11TestHost.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <unistd.h>
#include <utility>

using namespace host;

namespace {

Module& TheModule() {
    static Module module(BundlePath());
    return module;
}

PluginFactory* Factory() {
    static PluginFactory* factory = TheModule().getFactory ? TheModule().getFactory() : nullptr;
    return factory;
}

std::string Narrow(const char16_t* text) {
    std::string out;
    for (; *text; ++text)
        out += static_cast<char>(*text);
    return out;
}

template <typename T> T* Query(Unknown* object, const Iid& iid) {
    void* out = nullptr;
    return object->queryInterface(iid.bytes, &out) == kOk ? static_cast<T*>(out) : nullptr;
}

// One plug-in object with the interfaces a host uses, each holding its own reference.
struct Plugin {
    Component* component = nullptr;
    AudioProcessor* processor = nullptr;
    EditController* controller = nullptr;

    Plugin() {
        void* out = nullptr;
        if (Factory()->createInstance(kMeterClass.bytes, kComponent.bytes, &out) != kOk)
            return;
        component = static_cast<Component*>(out);
        processor = Query<AudioProcessor>(component, kAudioProcessor);
        controller = Query<EditController>(component, kEditController);
    }
    ~Plugin() {
        if (controller)
            controller->release();
        if (processor)
            processor->release();
        if (component)
            component->release();
    }
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;
};

// The stand-in's saved state, as its header describes it.
struct StandInState {
    int32_t tag = 0, parameterNotices = 0, processingResets = 0, hostNotices = 0, hostId = 0;
    double tempo = 0, samplePosition = 0, musicalPosition = 0, barPosition = 0, loopStart = 0, loopEnd = 0;
    int32_t numerator = 0, denominator = 0, playing = 0, looping = 0;
    std::vector<float> history;
    double parameters[3] = {};
    int32_t bypass = 0;

    static StandInState Parse(const std::vector<uint8_t>& bytes) {
        StandInState s;
        size_t at = 0;
        auto take = [&](auto& value) {
            if (at + sizeof value <= bytes.size())
                std::memcpy(&value, bytes.data() + at, sizeof value);
            at += sizeof value;
        };
        for (int32_t* v : {&s.tag, &s.parameterNotices, &s.processingResets, &s.hostNotices, &s.hostId})
            take(*v);
        for (double* v :
             {&s.tempo, &s.samplePosition, &s.musicalPosition, &s.barPosition, &s.loopStart, &s.loopEnd})
            take(*v);
        for (int32_t* v : {&s.numerator, &s.denominator, &s.playing, &s.looping})
            take(*v);
        int32_t count = 0;
        take(count);
        s.history.resize(static_cast<size_t>(std::max(count, 0)));
        for (float& v : s.history)
            take(v);
        for (double& v : s.parameters)
            take(v);
        take(s.bypass);
        return s;
    }
};

std::vector<uint8_t> SaveState(EditController* controller) {
    MemoryStream stream;
    EXPECT_EQ(controller->getState(&stream), kOk);
    return stream.bytes;
}

StandInState State(EditController* controller) {
    return StandInState::Parse(SaveState(controller));
}

// Ardour's order up to processing: initialise (twice: component and controller), handler, buses, setup,
// bus activation, arrangements, activation and processing.
void SetUpAsArdour(Plugin& plugin, Application& application, RecordingHandler& handler, int32_t sampleSize,
                   int32_t maxBlock, uint64_t arrangement = kStereo) {
    ASSERT_EQ(plugin.component->initialize(&application), kOk);
    EXPECT_EQ(plugin.controller->initialize(&application), kFalse);
    EXPECT_EQ(plugin.controller->setComponentHandler(&handler), kOk);
    EXPECT_EQ(plugin.component->getBusCount(kAudio, kIn), 1);
    EXPECT_EQ(plugin.component->getBusCount(kAudio, kOut), 1);
    EXPECT_EQ(plugin.processor->canProcessSampleSize(sampleSize), kOk);
    ProcessSetup setup{0, sampleSize, maxBlock, 48000.0};
    ASSERT_EQ(plugin.processor->setupProcessing(setup), kOk);
    EXPECT_EQ(plugin.component->activateBus(kAudio, kIn, 0, 1), kOk);
    EXPECT_EQ(plugin.component->activateBus(kAudio, kOut, 0, 1), kOk);
    uint64_t in = arrangement, out = arrangement;
    EXPECT_EQ(plugin.processor->setBusArrangements(&in, 1, &out, 1), kOk);
    const Result active = plugin.component->setActive(1);
    EXPECT_TRUE(active == kOk || active == kNotImplemented);
    const Result processing = plugin.processor->setProcessing(1);
    EXPECT_TRUE(processing == kOk || processing == kNotImplemented);
}

void TearDownAsArdour(Plugin& plugin) {
    plugin.processor->setProcessing(0);
    EXPECT_EQ(plugin.component->setActive(0), kOk);
    EXPECT_EQ(plugin.component->terminate(), kOk);
    EXPECT_EQ(plugin.controller->terminate(), kOk);
}

// Buffers of one bus in either sample size.
template <typename Sample> struct BusBuffers {
    std::vector<std::vector<Sample>> channels;
    std::vector<Sample*> pointers;
    AudioBusBuffers bus{};

    BusBuffers(int32_t count, int32_t frames, uint32_t seed) : channels(count), pointers(count) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> values(-1.0, 1.0);
        for (int32_t c = 0; c < count; ++c) {
            channels[c].resize(frames);
            for (Sample& s : channels[c])
                s = static_cast<Sample>(values(random));
            pointers[c] = channels[c].data();
        }
        bus.numChannels = count;
        bus.channelBuffers = reinterpret_cast<void**>(pointers.data());
    }
};

ProcessData Data(int32_t sampleSize, int32_t frames, AudioBusBuffers* in, AudioBusBuffers* out) {
    ProcessData data{};
    data.symbolicSampleSize = sampleSize;
    data.numSamples = frames;
    data.numInputs = in ? 1 : 0;
    data.numOutputs = out ? 1 : 0;
    data.inputs = in;
    data.outputs = out;
    return data;
}

// Whether the plug-in is the meter: its state starts with the meter's version number.
bool HoldsTheMeter(EditController* controller) {
    const std::vector<uint8_t> state = SaveState(controller);
    int32_t version = 0;
    if (state.size() >= 4)
        std::memcpy(&version, state.data(), 4);
    return version == 10003;
}

// Ten rounds of the host's run loop about 10 ms apart (the frame's timers and the display's events), then
// the X server has handled everything the editor sent.
void RunHostLoop(Frame& frame, X11TestHost& x) {
    for (int i = 0; i < 10; ++i) {
        frame.FireTimers();
        for (auto& [handler, fd] : std::vector<std::pair<EventHandler*, int>>(frame.fdHandlers))
            handler->onFDIsSet(fd);
        usleep(10000);
    }
    x.Sync();
}

// An editor view with the frame the host gives it. However a test ends, even at a failed assertion, the host
// releases the view before the frame goes: an open view holds the frame's run loop until it is released, and
// one left open would unregister from a frame long gone when the module's window system shuts down.
class HostedView {
public:
    explicit HostedView(EditController* controller) : view_(controller->createView("editor")) {}
    ~HostedView() {
        if (view_)
            view_->release();
    }
    HostedView(const HostedView&) = delete;
    HostedView& operator=(const HostedView&) = delete;

    PlugView* operator->() const { return view_; }
    explicit operator bool() const { return view_ != nullptr; }
    // The host's release; answers the view's count that is left.
    uint32_t Release() { return std::exchange(view_, nullptr)->release(); }

    Frame frame;

private:
    PlugView* view_;
};

class Vst3Host : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(TheModule().Handle()) << TheModule().error;
        ASSERT_TRUE(TheModule().entered);
        ASSERT_NE(Factory(), nullptr);
    }
};

// ---- Module and factory ----

TEST_F(Vst3Host, ModuleExportsOnlyItsThreeEntryPoints) {
    EXPECT_NE(TheModule().entry, nullptr);
    EXPECT_NE(TheModule().exit, nullptr);
    EXPECT_NE(TheModule().getFactory, nullptr);
    for (const char* hidden : {"InitDll", "ExitDll", "CreateEffectInstance", "NewPluginInstance",
                               "_ZN11IEffectVST37processERN4vst311ProcessDataE"})
        EXPECT_EQ(dlsym(TheModule().Handle(), hidden), nullptr) << hidden;
    // No thread-local storage: a loaded module's is allocated on each thread's first use, which would be the
    // audio thread's first process call.
    size_t tlsModule = 1;
    ASSERT_EQ(dlinfo(TheModule().Handle(), RTLD_DI_TLS_MODID, &tlsModule), 0) << dlerror();
    EXPECT_EQ(tlsModule, 0u);
}

TEST_F(Vst3Host, FactoryIsOneObjectThatEveryCallCountsAgain) {
    PluginFactory* again = TheModule().getFactory();
    EXPECT_EQ(again, Factory());
    // The count went up with the second call; releasing it never destroys the factory.
    EXPECT_GE(again->addRef(), 3u);
    again->release();
    again->release();
    for (const Iid* iid : {&kFUnknown, &kPluginFactory, &kPluginFactory2, &kPluginFactory3}) {
        void* out = nullptr;
        ASSERT_EQ(Factory()->queryInterface(iid->bytes, &out), kOk);
        EXPECT_EQ(out, Factory());
        Factory()->release();
    }
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(Factory()->queryInterface(kComponent.bytes, &out), kNoInterface);
    EXPECT_EQ(out, nullptr);
}

TEST_F(Vst3Host, FactoryAndClassDescriptions) {
    FactoryInfo factoryInfo{};
    ASSERT_EQ(Factory()->getFactoryInfo(&factoryInfo), kOk);
    EXPECT_STREQ(factoryInfo.vendor, "Corvane");
    EXPECT_EQ(factoryInfo.flags, 16);
    EXPECT_EQ(Factory()->countClasses(), 1);

    // F2AEE70D-00DE-4F4E-6B7A-714377766D43 in Linux order; the last eight bytes are the maker and unique
    // codes.
    const uint8_t expectedId[16] = {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E,
                                    0x6B, 0x7A, 0x71, 0x43, 0x77, 0x76, 0x6D, 0x43};
    ClassInfo info{};
    ASSERT_EQ(Factory()->getClassInfo(0, &info), kOk);
    EXPECT_EQ(std::memcmp(info.cid, expectedId, 16), 0);
    EXPECT_EQ(std::string(info.cid + 8, 8), "kzqCwvmC");
    EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(info.category, "Audio Module Class");
    EXPECT_STREQ(info.name, "Corvane Loudness Meter");

    ClassInfo2 info2{};
    ASSERT_EQ(Factory()->getClassInfo2(0, &info2), kOk);
    EXPECT_EQ(std::memcmp(info2.cid, expectedId, 16), 0);
    EXPECT_EQ(info2.classFlags, 2u);
    EXPECT_STREQ(info2.subCategories, "Fx|Analyzer");
    EXPECT_STREQ(info2.vendor, "");
    EXPECT_STREQ(info2.version, "1.0.3");
    EXPECT_STREQ(info2.sdkVersion, "VST 3.6.6");

    ClassInfoW wide{};
    ASSERT_EQ(Factory()->getClassInfoUnicode(0, &wide), kOk);
    EXPECT_EQ(std::memcmp(wide.cid, expectedId, 16), 0);
    EXPECT_EQ(Narrow(wide.name), "Corvane Loudness Meter");
    EXPECT_EQ(Narrow(wide.version), "1.0.3");
    EXPECT_STREQ(wide.subCategories, "Fx|Analyzer");

    EXPECT_NE(Factory()->getClassInfo(1, &info), kOk);
    EXPECT_NE(Factory()->getClassInfo2(-1, &info2), kOk);
    EXPECT_NE(Factory()->getClassInfoUnicode(1, &wide), kOk);
    EXPECT_EQ(Factory()->getClassInfo(0, nullptr), kInvalidArgument);
}

TEST_F(Vst3Host, CreateInstanceAnswersEveryInterfaceOfOneObjectWithOneReference) {
    for (const Iid* iid : {&kFUnknown, &kPluginBase, &kComponent, &kAudioProcessor, &kEditController,
                           &kEditController2, &kUnitInfo, &kConnectionPoint}) {
        void* out = nullptr;
        ASSERT_EQ(Factory()->createInstance(kMeterClass.bytes, iid->bytes, &out), kOk);
        ASSERT_NE(out, nullptr);
        Unknown* object = static_cast<Unknown*>(out);
        // Every interface leads back to the same FUnknown.
        Unknown* identity = Query<Unknown>(object, kFUnknown);
        for (const Iid* other : {&kComponent, &kAudioProcessor, &kEditController, &kUnitInfo}) {
            Unknown* sibling = Query<Unknown>(object, *other);
            ASSERT_NE(sibling, nullptr);
            EXPECT_EQ(Query<Unknown>(sibling, kFUnknown), identity);
            identity->release();
            sibling->release();
        }
        identity->release();
        // The host holds exactly one reference.
        EXPECT_EQ(object->addRef(), 2u);
        EXPECT_EQ(object->release(), 1u);
        EXPECT_EQ(object->release(), 0u);
    }
}

TEST_F(Vst3Host, CreateInstanceRefusesBadArgumentsWithANullObject) {
    const Iid wrongClass = ParseIid("F2AEE70D00DE4F4E6B7A714377766D44");
    struct Case {
        const char* name;
        const char* cid;
        const char* iid;
        Result expected;
    } cases[] = {
        {"unknown class", wrongClass.bytes, kComponent.bytes, kNoInterface},
        {"Windows byte order of the class",
         "\x0D\xE7\xAE\xF2\xDE\x00\x4E\x4F\x6B\x7A\x71\x43\x77\x76\x6D\x43", kComponent.bytes, kNoInterface},
        {"interface the object lacks", kMeterClass.bytes, kPlugView.bytes, kNoInterface},
        {"null class", nullptr, kComponent.bytes, kInvalidArgument},
        {"null interface", kMeterClass.bytes, nullptr, kInvalidArgument},
    };
    for (const Case& c : cases) {
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(Factory()->createInstance(c.cid, c.iid, &out), c.expected) << c.name;
        EXPECT_EQ(out, nullptr) << c.name;
    }
    EXPECT_EQ(Factory()->createInstance(kMeterClass.bytes, kComponent.bytes, nullptr), kInvalidArgument);
}

TEST_F(Vst3Host, QueryInterfaceRefusesUnknownIdentifiers) {
    Plugin plugin;
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(plugin.component->queryInterface(kPlugFrame.bytes, &out), kNoInterface);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(plugin.component->queryInterface(nullptr, &out), kInvalidArgument);
    EXPECT_EQ(plugin.component->queryInterface(kComponent.bytes, nullptr), kInvalidArgument);
}

// ---- Ardour's call sequence, buses and arrangements ----

TEST_F(Vst3Host, ArdourSequenceFromCreationToRelease) {
    Plugin plugin;
    Application application;
    RecordingHandler handler;
    ASSERT_NO_FATAL_FAILURE(SetUpAsArdour(plugin, application, handler, kSample32, 512));

    BusInfo bus{};
    ASSERT_EQ(plugin.component->getBusInfo(kAudio, kIn, 0, bus), kOk);
    EXPECT_EQ(bus.channelCount, 2);
    EXPECT_EQ(Narrow(bus.name), "Input");
    EXPECT_EQ(bus.busType, kMainBus);
    EXPECT_EQ(bus.flags, 1u);
    ASSERT_EQ(plugin.component->getBusInfo(kAudio, kOut, 0, bus), kOk);
    EXPECT_EQ(Narrow(bus.name), "Output");
    EXPECT_EQ(plugin.component->getBusCount(kEvent, kIn), 0);
    EXPECT_EQ(plugin.component->getBusInfo(kAudio, kIn, 1, bus), kInvalidArgument);

    BusBuffers<float> in(2, 256, 1), out(2, 256, 2);
    ProcessData data = Data(kSample32, 256, &in.bus, &out.bus);
    EXPECT_EQ(plugin.processor->process(data), kOk);
    EXPECT_EQ(out.channels[1], in.channels[1]);

    StandInState state = State(plugin.controller);
    EXPECT_EQ(state.tag, 0x444E5453);
    EXPECT_EQ(state.hostNotices, 2); // both initialize calls
    EXPECT_GE(state.hostId, 1);      // "Ardour" is in the host table
    EXPECT_EQ(state.processingResets, 1);

    TearDownAsArdour(plugin);
    // terminate may come twice, and initialize works again afterwards.
    EXPECT_EQ(plugin.component->terminate(), kOk);
    EXPECT_EQ(plugin.component->initialize(nullptr), kOk);
    EXPECT_EQ(plugin.controller->getParameterCount(), 5);
    EXPECT_EQ(plugin.component->terminate(), kOk);
    EXPECT_TRUE(handler.calls.empty());
}

TEST_F(Vst3Host, BusesBeforeArrangementsDescribeSixChannels) {
    Plugin plugin;
    ASSERT_EQ(plugin.component->initialize(nullptr), kOk);
    BusInfo bus{};
    ASSERT_EQ(plugin.component->getBusInfo(kAudio, kIn, 0, bus), kOk);
    EXPECT_EQ(bus.channelCount, 6);
    EXPECT_EQ(Narrow(bus.name), "Main Input");
    uint64_t arrangement = 0;
    ASSERT_EQ(plugin.processor->getBusArrangement(kOut, 0, arrangement), kOk);
    EXPECT_EQ(arrangement, k51);
    EXPECT_EQ(plugin.processor->getBusArrangement(kOut, 1, arrangement), kInvalidArgument);
    plugin.component->terminate();
}

// An arrangement is taken exactly as given or refused; a refusal leaves the buses as the last accepted call
// made them (here stereo). Same channel counts in other arrangements are refused: the buses could only show
// them as Stereo or 5.1.
TEST_F(Vst3Host, SpeakerArrangementsAreTakenExactlyOrRefusedWithoutChange) {
    constexpr uint64_t kStereoSurround = 0x30, kStereoSide = 0x600, k60Cine = 0x137, k60Music = 0x633;
    struct Case {
        const char* name;
        uint64_t in, out;
        int32_t numIns, numOuts;
        Result expected;
        uint64_t after; // both buses' arrangement afterwards
    } cases[] = {
        {"mono", kMono, kMono, 1, 1, kOk, kMono},
        {"stereo", kStereo, kStereo, 1, 1, kOk, kStereo},
        {"5.1", k51, k51, 1, 1, kOk, k51},
        {"5.0", k50, k50, 1, 1, kFalse, kStereo},
        {"stereo in, mono out", kStereo, kMono, 1, 1, kFalse, kStereo},
        {"ambisonics", 0xF00000, 0xF00000, 1, 1, kFalse, kStereo},
        {"stereo surround", kStereoSurround, kStereoSurround, 1, 1, kFalse, kStereo},
        {"stereo side", kStereoSide, kStereoSide, 1, 1, kFalse, kStereo},
        {"6.0 cine", k60Cine, k60Cine, 1, 1, kFalse, kStereo},
        {"6.0 music", k60Music, k60Music, 1, 1, kFalse, kStereo},
        {"5.1 in, 6.0 cine out", k51, k60Cine, 1, 1, kFalse, kStereo},
        {"two input buses", k51, k51, 2, 1, kFalse, kStereo},
        {"no output bus", k51, k51, 1, 0, kFalse, kStereo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plugin plugin;
        ASSERT_EQ(plugin.component->initialize(nullptr), kOk);
        uint64_t stereoIn = kStereo, stereoOut = kStereo;
        ASSERT_EQ(plugin.processor->setBusArrangements(&stereoIn, 1, &stereoOut, 1), kOk);
        uint64_t ins[2] = {c.in, c.in}, outs[1] = {c.out};
        EXPECT_EQ(plugin.processor->setBusArrangements(ins, c.numIns, outs, c.numOuts), c.expected);
        uint64_t in = 0, out = 0;
        ASSERT_EQ(plugin.processor->getBusArrangement(kIn, 0, in), kOk);
        ASSERT_EQ(plugin.processor->getBusArrangement(kOut, 0, out), kOk);
        EXPECT_EQ(in, c.after);
        EXPECT_EQ(out, c.after);
        BusInfo bus{};
        ASSERT_EQ(plugin.component->getBusInfo(kAudio, kOut, 0, bus), kOk);
        EXPECT_EQ(bus.channelCount, std::popcount(c.after));
        plugin.component->terminate();
    }
}

// A refused arrangement leaves the channels connected: the next block still passes through.
TEST_F(Vst3Host, ARefusedArrangementKeepsProcessingAsBefore) {
    Plugin plugin;
    Application application;
    RecordingHandler handler;
    ASSERT_NO_FATAL_FAILURE(SetUpAsArdour(plugin, application, handler, kSample64, 64));
    uint64_t in = 0x137, out = 0x137;
    ASSERT_EQ(plugin.processor->setBusArrangements(&in, 1, &out, 1), kFalse);
    BusBuffers<double> input(2, 64, 3), output(2, 64, 4);
    const auto original = input.channels;
    ProcessData data = Data(kSample64, 64, &input.bus, &output.bus);
    ASSERT_EQ(plugin.processor->process(data), kOk);
    EXPECT_EQ(output.channels, original);
    TearDownAsArdour(plugin);
}

// ---- Processing ----

// Bit-identical pass-through, also through buffers that alias one another; 700 frames are more than the
// negotiated block, so the plug-in works in slices.
template <typename Sample> void CheckPassThrough(int32_t sampleSize, int32_t channels, bool bypassed) {
    using namespace testing_buffers;
    Plugin plugin;
    Application application;
    RecordingHandler handler;
    const uint64_t arrangement = channels == 1 ? kMono : channels == 2 ? kStereo : k51;
    ASSERT_NO_FATAL_FAILURE(SetUpAsArdour(plugin, application, handler, sampleSize, 256, arrangement));
    Changes changes;
    if (bypassed)
        changes.Add(kBypassId, {1.0});
    for (int32_t frames : {256, 700, 99, 1})
        for (const AliasingCase& c : kAliasingCases) {
            if (frames > 256 && !c.wholeChannels)
                continue;
            SCOPED_TRACE(testing::Message()
                         << c.name << ", " << channels << " channels, " << frames << " frames"
                         << (sampleSize == kSample64 ? ", 64-bit" : ", 32-bit")
                         << (bypassed ? ", bypassed" : ""));
            AliasedBuffers<Sample> buffers(c.aliasing, channels, frames,
                                           static_cast<uint32_t>(frames + channels));
            AudioBusBuffers in{channels, 0, reinterpret_cast<void**>(buffers.inputs.data())};
            AudioBusBuffers out{channels, 0, reinterpret_cast<void**>(buffers.outputs.data())};
            ProcessData data = Data(sampleSize, frames, &in, &out);
            data.inputParameterChanges = &changes;
            ASSERT_EQ(plugin.processor->process(data), kOk);
            EXPECT_EQ(buffers.Outputs(), buffers.PassedThrough(channels));
            EXPECT_TRUE(buffers.GuardIntact());
        }
    EXPECT_EQ(plugin.controller->getParamNormalized(kBypassId), bypassed ? 1.0 : 0.0);
    TearDownAsArdour(plugin);
}

TEST_F(Vst3Host, PassThroughIsBitIdenticalInBothSampleSizes) {
    for (int32_t channels : {1, 2, 6})
        for (bool bypassed : {false, true}) {
            CheckPassThrough<float>(kSample32, channels, bypassed);
            CheckPassThrough<double>(kSample64, channels, bypassed);
        }
}

TEST_F(Vst3Host, ProcessSurvivesMissingAndOddBuffers) {
    Plugin plugin;
    Application application;
    RecordingHandler handler;
    ASSERT_NO_FATAL_FAILURE(SetUpAsArdour(plugin, application, handler, kSample32, 128));
    BusBuffers<float> in(2, 64, 1), out(2, 64, 2);
    const auto untouched = out.channels;

    struct Case {
        const char* name;
        ProcessData data;
    } cases[] = {
        {"no buses", Data(kSample32, 64, nullptr, nullptr)},
        {"no outputs", Data(kSample32, 64, &in.bus, nullptr)},
        {"zero samples", Data(kSample32, 0, &in.bus, &out.bus)},
        {"negative samples", Data(kSample32, -5, &in.bus, &out.bus)},
        {"unknown sample size", Data(2, 64, &in.bus, &out.bus)},
    };
    for (Case& c : cases) {
        EXPECT_EQ(plugin.processor->process(c.data), kOk) << c.name;
        EXPECT_EQ(out.channels, untouched) << c.name;
    }

    // Output buses the plug-in does not have, or that the host left inactive, are not written.
    AudioBusBuffers twoOutputs[2] = {out.bus, out.bus};
    ProcessData extra = Data(kSample32, 64, &in.bus, twoOutputs);
    extra.numOutputs = 2;
    EXPECT_EQ(plugin.processor->process(extra), kOk);
    EXPECT_EQ(out.channels, in.channels);

    BusBuffers<float> quiet(2, 64, 3);
    const auto quietBefore = quiet.channels;
    ASSERT_EQ(plugin.component->activateBus(kAudio, kOut, 0, 0), kOk);
    ProcessData inactive = Data(kSample32, 64, &in.bus, &quiet.bus);
    EXPECT_EQ(plugin.processor->process(inactive), kOk);
    EXPECT_EQ(quiet.channels, quietBefore);
    ASSERT_EQ(plugin.component->activateBus(kAudio, kOut, 0, 1), kOk);

    // Null channel buffers and a host that offers fewer inputs than outputs: the missing inputs read silence.
    BusBuffers<float> oneInput(1, 64, 4), nullOutput(2, 64, 5);
    nullOutput.pointers[1] = nullptr;
    ProcessData narrow = Data(kSample32, 64, &oneInput.bus, &nullOutput.bus);
    EXPECT_EQ(plugin.processor->process(narrow), kOk);
    EXPECT_EQ(nullOutput.channels[0], oneInput.channels[0]);

    BusBuffers<float> silent(2, 64, 6);
    ProcessData noInputs = Data(kSample32, 64, nullptr, &silent.bus);
    EXPECT_EQ(plugin.processor->process(noInputs), kOk);
    for (const auto& channel : silent.channels)
        EXPECT_EQ(channel, std::vector<float>(64, 0.0f));
    TearDownAsArdour(plugin);
}

// A call that returns success writes every output of the plug-in's active buses, also when it cannot measure:
// before setupProcessing and in the other sample size the first input bus passes through, and outputs
// without an input (or beyond the plug-in's channels) are silenced.
template <typename Sample> void CheckEveryOutputIsWritten(int32_t sampleSize, int32_t setUpSize) {
    Plugin plugin;
    Application application;
    RecordingHandler handler;
    ASSERT_EQ(plugin.component->initialize(&application), kOk);
    for (bool setUp : {false, true}) {
        if (setUp) {
            ProcessSetup setup{0, setUpSize, 64, 48000.0};
            ASSERT_EQ(plugin.processor->setupProcessing(setup), kOk);
        }
        const std::string what = std::string(setUp ? "set up for " : "not set up, ") +
                                 (setUpSize == kSample32 ? "32" : "64") + "-bit, call in " +
                                 (sampleSize == kSample32 ? "32" : "64") + "-bit";
        BusBuffers<Sample> in(2, 48, 1), out(8, 48, 2);
        ProcessData data = Data(sampleSize, 48, &in.bus, &out.bus);
        ASSERT_EQ(plugin.processor->process(data), kOk) << what;
        for (int32_t c = 0; c < 8; ++c)
            EXPECT_EQ(out.channels[c], c < 2 ? in.channels[c] : std::vector<Sample>(48, Sample{0}))
                << what << ", channel " << c;
        // Without inputs, every output is silenced.
        BusBuffers<Sample> silent(2, 48, 3);
        ProcessData noInputs = Data(sampleSize, 48, nullptr, &silent.bus);
        ASSERT_EQ(plugin.processor->process(noInputs), kOk) << what;
        EXPECT_EQ(silent.channels, std::vector<std::vector<Sample>>(2, std::vector<Sample>(48, Sample{0})))
            << what;
    }
    EXPECT_EQ(plugin.component->terminate(), kOk);
}

TEST_F(Vst3Host, EveryCallWritesEveryOutputItWasGiven) {
    CheckEveryOutputIsWritten<float>(kSample32, kSample64);
    CheckEveryOutputIsWritten<double>(kSample64, kSample32);
    CheckEveryOutputIsWritten<float>(kSample32, kSample32);
}

template <typename Sample> void CheckFewerHostInputs(int32_t sampleSize) {
    Plugin plugin;
    Application application;
    RecordingHandler handler;
    ASSERT_NO_FATAL_FAILURE(SetUpAsArdour(plugin, application, handler, sampleSize, 64, k51));
    BusBuffers<Sample> six(6, 64, 1), out(6, 64, 2);
    ProcessData full = Data(sampleSize, 64, &six.bus, &out.bus);
    ASSERT_EQ(plugin.processor->process(full), kOk);
    ASSERT_EQ(out.channels, six.channels);

    // The host now feeds two of the six inputs: the other four read silence, not the last block.
    BusBuffers<Sample> two(2, 64, 3);
    ProcessData narrow = Data(sampleSize, 64, &two.bus, &out.bus);
    ASSERT_EQ(plugin.processor->process(narrow), kOk);
    EXPECT_EQ(out.channels[0], two.channels[0]);
    EXPECT_EQ(out.channels[1], two.channels[1]);
    for (int32_t c = 2; c < 6; ++c)
        EXPECT_EQ(out.channels[c], std::vector<Sample>(64, Sample{0})) << "channel " << c;
    TearDownAsArdour(plugin);
}

TEST_F(Vst3Host, InputsTheHostStopsFeedingReadSilence) {
    CheckFewerHostInputs<float>(kSample32);
    CheckFewerHostInputs<double>(kSample64);
}

TEST_F(Vst3Host, SetupProcessingRefusesWhatItCannotServeAndKeepsBypass) {
    Plugin plugin;
    Application application;
    RecordingHandler handler;
    ASSERT_NO_FATAL_FAILURE(SetUpAsArdour(plugin, application, handler, kSample64, 64));
    Changes bypass;
    bypass.Add(kBypassId, {1.0});
    ProcessData data = Data(kSample64, 0, nullptr, nullptr);
    data.inputParameterChanges = &bypass;
    ASSERT_EQ(plugin.processor->process(data), kOk);

    const int32_t resetsBefore = State(plugin.controller).processingResets;
    ProcessSetup refused[] = {{0, 2, 64, 48000.0},
                              {0, -1, 64, 48000.0},
                              {0, kSample32, 0, 48000.0},
                              {0, kSample32, -64, 48000.0},
                              {0, kSample32, 64, 0.0},
                              {0, kSample32, 64, NAN},
                              {0, kSample32, 64, -44100.0},
                              {0, kSample32, 0x7FFFFFFF, 48000.0},
                              // beyond the limits both bindings keep: 2^20 frames, 100 Hz to 3.072 MHz
                              {0, kSample32, (1 << 20) + 1, 48000.0},
                              {0, kSample32, 1 << 24, 48000.0},
                              {0, kSample32, 64, 99.9},
                              {0, kSample32, 64, 3072000.5},
                              {0, kSample32, 64, INFINITY}};
    for (ProcessSetup& setup : refused)
        EXPECT_EQ(plugin.processor->setupProcessing(setup), kFalse)
            << setup.symbolicSampleSize << " " << setup.maxSamplesPerBlock << " " << setup.sampleRate;
    EXPECT_EQ(State(plugin.controller).processingResets, resetsBefore);
    EXPECT_EQ(plugin.processor->canProcessSampleSize(2), kFalse);

    // The refused calls changed nothing: 64-bit processing at the old block size goes on, still bypassed.
    BusBuffers<double> in(2, 200, 1), out(2, 200, 2);
    ProcessData block = Data(kSample64, 200, &in.bus, &out.bus);
    ASSERT_EQ(plugin.processor->process(block), kOk);
    EXPECT_EQ(out.channels, in.channels);
    ProcessSetup again{kOfflineMode, kSample64, 64, 44100.0};
    ASSERT_EQ(plugin.processor->setupProcessing(again), kOk);
    EXPECT_EQ(plugin.controller->getParamNormalized(kBypassId), 1.0);
    for (double limit : {100.0, 3072000.0}) {
        ProcessSetup atLimit{0, kSample64, 64, limit};
        EXPECT_EQ(plugin.processor->setupProcessing(atLimit), kOk) << limit;
    }
    TearDownAsArdour(plugin);
}

// ---- Parameters ----

TEST_F(Vst3Host, ParameterInfosShowPresetBypassAndTheFrameworkParameters) {
    Plugin plugin;
    ASSERT_EQ(plugin.component->initialize(nullptr), kOk);
    ASSERT_EQ(plugin.controller->getParameterCount(), 5);
    struct Expected {
        uint32_t id;
        const char* title;
        const char* units;
        int32_t stepCount;
        int32_t unit;
        int32_t flags;
    } expected[] = {
        {kPresetId, "Preset", "", 0, 0, 0x8008}, // a list of one program
        {kBypassId, "Bypass", "", 1, 0, 0x10009},
        {0, "Enable", "", 1, 0, 0},
        {1, "Gain", "dB", 0, 1, 1},
        {2, "Size", "", 2, 0, 0},
    };
    for (int32_t i = 0; i < 5; ++i) {
        ParameterInfo info{};
        ASSERT_EQ(plugin.controller->getParameterInfo(i, info), kOk);
        EXPECT_EQ(info.id, expected[i].id) << i;
        EXPECT_EQ(Narrow(info.title), expected[i].title) << i;
        EXPECT_EQ(Narrow(info.shortTitle), "") << i;
        EXPECT_EQ(Narrow(info.units), expected[i].units) << i;
        EXPECT_EQ(info.stepCount, expected[i].stepCount) << i;
        EXPECT_EQ(info.unitId, expected[i].unit) << i;
        EXPECT_EQ(info.flags, expected[i].flags) << i;
    }
    ParameterInfo info{};
    EXPECT_NE(plugin.controller->getParameterInfo(5, info), kOk);
    EXPECT_NE(plugin.controller->getParameterInfo(-1, info), kOk);
    ASSERT_EQ(plugin.controller->getParameterInfo(2, info), kOk);
    EXPECT_EQ(info.defaultNormalizedValue, 1.0);

    UnitInfoApi* units = Query<UnitInfoApi>(plugin.component, kUnitInfo);
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units->getUnitCount(), 2);
    UnitInfo unit{};
    ASSERT_EQ(units->getUnitInfo(0, unit), kOk);
    EXPECT_EQ(Narrow(unit.name), "Root Unit");
    EXPECT_EQ(unit.parentUnitId, -1);
    ASSERT_EQ(units->getUnitInfo(1, unit), kOk);
    EXPECT_EQ(Narrow(unit.name), "Level");
    EXPECT_EQ(unit.id, 1);
    EXPECT_EQ(unit.parentUnitId, 0);
    EXPECT_EQ(units->getUnitInfo(2, unit), kFalse);
    // The one list that the count announces is the one the info describes.
    EXPECT_EQ(units->getProgramListCount(), 1);
    ProgramListInfo list{};
    EXPECT_EQ(units->getProgramListInfo(1, list), kFalse);
    EXPECT_EQ(units->getProgramListInfo(-1, list), kFalse);
    ASSERT_EQ(units->getProgramListInfo(0, list), kOk);
    EXPECT_EQ(static_cast<uint32_t>(list.id), kPresetId);
    EXPECT_EQ(Narrow(list.name), "Factory Presets");
    EXPECT_EQ(list.programCount, 1);
    char16_t name[128];
    ASSERT_EQ(units->getProgramName(static_cast<int32_t>(kPresetId), 0, name), kOk);
    EXPECT_EQ(Narrow(name), "user preset 1");
    ASSERT_EQ(units->getProgramName(static_cast<int32_t>(kPresetId), 7, name), kOk);
    EXPECT_EQ(Narrow(name), "");
    EXPECT_EQ(units->getProgramName(1, 0, name), kFalse);
    units->release();
    plugin.component->terminate();
}

TEST_F(Vst3Host, ParameterTextsAndConversions) {
    Plugin plugin;
    ASSERT_EQ(plugin.component->initialize(nullptr), kOk);
    EditController* c = plugin.controller;
    struct TextCase {
        uint32_t id;
        double normalized;
        Result result;
        const char* text;
    } texts[] = {
        {0, 1.0, kOk, "on"},
        {0, 0.0, kOk, "off"},
        {1, (3.5 + 24.0) / 48.0, kOk, "-3.5"}, // negated display, one decimal
        {2, 0.5, kOk, "Medium"},
        {2, 7.0, kOk, "Large"}, // held within range
        {kBypassId, 1.0, kFalse, nullptr},
        {kPresetId, 0.0, kFalse, nullptr},
        {3, 0.0, kFalse, nullptr},
    };
    for (const TextCase& t : texts) {
        char16_t out[128] = {};
        EXPECT_EQ(c->getParamStringByValue(t.id, t.normalized, out), t.result) << t.id;
        if (t.text) {
            EXPECT_EQ(Narrow(out), t.text) << t.id << " " << t.normalized;
        }
    }

    double normalized = -1.0;
    std::u16string twelve = u"12";
    ASSERT_EQ(c->getParamValueByString(1, twelve.data(), normalized), kOk);
    EXPECT_DOUBLE_EQ(normalized, 0.75);
    std::u16string huge = u"1e9";
    ASSERT_EQ(c->getParamValueByString(1, huge.data(), normalized), kOk);
    EXPECT_DOUBLE_EQ(normalized, 1.0);
    // Text that is no number names no value (and leaves the answer as it was).
    for (std::u16string refused : {u"abc", u"", u"nan"}) {
        normalized = 0.5;
        EXPECT_EQ(c->getParamValueByString(1, refused.data(), normalized), kFalse);
        EXPECT_EQ(normalized, 0.5);
    }
    std::u16string on = u"on";
    ASSERT_EQ(c->getParamValueByString(kBypassId, on.data(), normalized), kOk);
    EXPECT_EQ(normalized, 1.0);
    EXPECT_EQ(c->getParamValueByString(1, nullptr, normalized), kInvalidArgument);

    EXPECT_DOUBLE_EQ(c->normalizedParamToPlain(1, 0.25), -12.0);
    EXPECT_DOUBLE_EQ(c->plainParamToNormalized(1, -12.0), 0.25);
    EXPECT_DOUBLE_EQ(c->plainParamToNormalized(1, 100.0), 1.0);
    EXPECT_DOUBLE_EQ(c->plainParamToNormalized(kBypassId, 0.3), 0.3);

    // setParamNormalized changes the value the host reads back and nothing else, also for the host's own
    // Bypass and Preset (the processing's bypass and the preset change only through process calls).
    const StandInState before = State(c);
    EXPECT_EQ(c->setParamNormalized(2, 0.7), kOk);
    EXPECT_EQ(c->getParamNormalized(2), 0.5); // snapped to the step
    EXPECT_EQ(c->setParamNormalized(kBypassId, 1.0), kOk);
    EXPECT_EQ(c->setParamNormalized(kPresetId, 1.0), kOk);
    EXPECT_EQ(c->setParamNormalized(1, NAN), kFalse);
    EXPECT_EQ(c->setParamNormalized(kBypassId, NAN), kFalse);
    EXPECT_EQ(c->setParamNormalized(99, 0.5), kFalse);
    EXPECT_EQ(c->getParamNormalized(kBypassId), 1.0);
    EXPECT_EQ(c->getParamNormalized(kPresetId), 1.0);
    EXPECT_EQ(c->getParamNormalized(99), 0.0);
    const StandInState after = State(c);
    EXPECT_EQ(after.parameterNotices, before.parameterNotices);
    EXPECT_EQ(after.bypass, 0);
    EXPECT_EQ(c->setParamNormalized(kBypassId, 0.0), kOk);
    EXPECT_EQ(c->getParamNormalized(kBypassId), 0.0);

    EditController2* c2 = Query<EditController2>(c, kEditController2);
    ASSERT_NE(c2, nullptr);
    EXPECT_EQ(c2->setKnobMode(2), kOk);
    EXPECT_EQ(c2->openHelp(1), kFalse);
    EXPECT_EQ(c2->openAboutBox(0), kFalse);
    c2->release();
    plugin.component->terminate();
}

TEST_F(Vst3Host, ParameterQueuesApplyTheirLastPointOnce) {
    Plugin plugin;
    Application application;
    RecordingHandler handler;
    ASSERT_NO_FATAL_FAILURE(SetUpAsArdour(plugin, application, handler, kSample32, 64));
    EditController* c = plugin.controller;
    const int32_t notices = State(c).parameterNotices;

    struct Case {
        const char* name;
        uint32_t id;
        std::vector<double> points;
        double expected; // the parameter's normalised value afterwards (id 1 or the bypass)
        int32_t newNotices;
        bool failReads = false;
        int32_t bypassed = 0; // the processing's bypass, as the state saves it
    } cases[] = {
        {"last of three points", 1, {0.2, 0.7, 0.4}, 0.4, 1},
        {"not a number", 1, {0.9, NAN}, 0.4, 0},
        {"out of range", 1, {1.7}, 1.0, 1},
        {"empty queue", 1, {}, 1.0, 0},
        {"failing reads", 1, {0.1}, 1.0, 0, true},
        {"bypass at one half stays off", kBypassId, {0.5}, 0.5, 0, false, 0},
        {"bypass just above one half", kBypassId, {0.51}, 0.51, 0, false, 1},
        {"bypass off again", kBypassId, {0.0}, 0.0, 0, false, 0},
        {"unknown id", 77, {0.3}, 0.0, 0},
    };
    int32_t expectedNotices = notices;
    for (Case& t : cases) {
        Changes changes;
        changes.Add(t.id, t.points).failReads = t.failReads;
        ProcessData data = Data(kSample32, 0, nullptr, nullptr); // parameter changes only
        data.inputParameterChanges = &changes;
        ASSERT_EQ(plugin.processor->process(data), kOk) << t.name;
        expectedNotices += t.newNotices;
        const uint32_t read = t.id == kBypassId ? kBypassId : 1;
        if (t.id != 77) {
            EXPECT_DOUBLE_EQ(c->getParamNormalized(read), t.expected) << t.name;
        }
        EXPECT_EQ(State(c).parameterNotices, expectedNotices) << t.name;
        EXPECT_EQ(State(c).bypass, t.bypassed) << t.name;
    }

    // A list without readable queues, and none at all.
    Changes nulls;
    nulls.Add(1, {0.0});
    nulls.nullQueues = true;
    ProcessData data = Data(kSample32, 0, nullptr, nullptr);
    data.inputParameterChanges = &nulls;
    EXPECT_EQ(plugin.processor->process(data), kOk);
    EXPECT_DOUBLE_EQ(c->getParamNormalized(1), 1.0);

    // With one preset, every value recalls preset 0 (which restores its captured Gain of 0 dB), 1.0 included,
    // by the controller's next call; the controller reads back the value given.
    for (double value : {1.0, 0.99, 0.0}) {
        Changes gain;
        gain.Add(1, {0.25});
        data.inputParameterChanges = &gain;
        ASSERT_EQ(plugin.processor->process(data), kOk);
        Changes recall;
        recall.Add(kPresetId, {value});
        data.inputParameterChanges = &recall;
        ASSERT_EQ(plugin.processor->process(data), kOk);
        EXPECT_DOUBLE_EQ(c->getParamNormalized(1), 0.5) << value;
        EXPECT_EQ(c->getParamNormalized(kPresetId), value);
    }
    EXPECT_TRUE(handler.calls.empty()) << "no component-handler call from the audio thread";
    TearDownAsArdour(plugin);
}

TEST_F(Vst3Host, TransportFieldsAreTakenOnlyWhenValid) {
    Plugin plugin;
    Application application;
    RecordingHandler handler;
    ASSERT_NO_FATAL_FAILURE(SetUpAsArdour(plugin, application, handler, kSample32, 64));
    BusBuffers<float> in(2, 32, 1), out(2, 32, 2);
    auto play = [&](const ProcessContext& context) {
        ProcessContext copy = context;
        ProcessData data = Data(kSample32, 32, &in.bus, &out.bus);
        data.processContext = &copy;
        EXPECT_EQ(plugin.processor->process(data), kOk);
        return State(plugin.controller);
    };

    ProcessContext valid{};
    valid.state = kPlaying | kCycleActive | kTempoValid | kTimeSigValid | kProjectTimeMusicValid |
                  kBarPositionValid | kCycleValid;
    valid.sampleRate = 48000.0;
    valid.projectTimeSamples = 96000;
    valid.projectTimeMusic = 8.0;
    valid.barPositionMusic = 6.0;
    valid.cycleStartMusic = 4.0;
    valid.cycleEndMusic = 12.0;
    valid.tempo = 140.0;
    valid.timeSigNumerator = 3;
    valid.timeSigDenominator = 8;
    StandInState s = play(valid);
    EXPECT_EQ(s.tempo, 140.0);
    EXPECT_EQ(s.samplePosition, 96000.0);
    EXPECT_EQ(s.musicalPosition, 8.0);
    EXPECT_EQ(s.barPosition, 6.0);
    EXPECT_EQ(s.loopStart, 4.0);
    EXPECT_EQ(s.loopEnd, 12.0);
    EXPECT_EQ(s.numerator, 3);
    EXPECT_EQ(s.denominator, 8);
    EXPECT_EQ(s.playing, 1);
    EXPECT_EQ(s.looping, 1);

    // Fields without their validity bits, and a tempo or denominator of 0 or below, keep the last values.
    ProcessContext partial{};
    partial.state = kPlaying;
    partial.projectTimeSamples = 48000;
    partial.tempo = 90.0;
    partial.timeSigNumerator = 7;
    partial.timeSigDenominator = 4;
    partial.projectTimeMusic = 99.0;
    s = play(partial);
    EXPECT_EQ(s.samplePosition, 48000.0);
    EXPECT_EQ(s.tempo, 140.0);
    EXPECT_EQ(s.numerator, 3);
    EXPECT_EQ(s.musicalPosition, 8.0);
    EXPECT_EQ(s.looping, 0);

    ProcessContext nonsense = valid;
    nonsense.tempo = 0.0;
    nonsense.timeSigDenominator = 0;
    s = play(nonsense);
    EXPECT_EQ(s.tempo, 140.0);
    EXPECT_EQ(s.denominator, 8);
    nonsense.tempo = -10.0;
    nonsense.timeSigNumerator = -3;
    nonsense.timeSigDenominator = 4;
    s = play(nonsense);
    EXPECT_EQ(s.tempo, 140.0);
    EXPECT_EQ(s.numerator, 3);
    TearDownAsArdour(plugin);
}

// A call without a process context finds the transport of the last context moved on by the frames of the
// calls since, while it plays, where the host's would be: a host that leaves contexts out for a while and
// then sends them again has not jumped.
TEST_F(Vst3Host, ACallWithoutContextFindsAPlayingTransportMovedOn) {
    Plugin plugin;
    Application application;
    RecordingHandler handler;
    ASSERT_NO_FATAL_FAILURE(SetUpAsArdour(plugin, application, handler, kSample32, 64));
    BusBuffers<float> in(2, 32, 1), out(2, 32, 2);
    auto call = [&](const ProcessContext* context) {
        ProcessContext copy = context ? *context : ProcessContext{};
        ProcessData data = Data(kSample32, 32, &in.bus, &out.bus);
        data.processContext = context ? &copy : nullptr;
        EXPECT_EQ(plugin.processor->process(data), kOk);
        return State(plugin.controller);
    };
    ProcessContext context{};
    context.state = kPlaying | kTempoValid | kProjectTimeMusicValid;
    context.sampleRate = 48000.0;
    context.tempo = 120.0;
    context.projectTimeSamples = 96000;
    context.projectTimeMusic = 4.0;
    call(&context);
    StandInState s = call(nullptr);
    EXPECT_EQ(s.samplePosition, 96032.0);
    EXPECT_DOUBLE_EQ(s.musicalPosition, 4.0 + 32 * 2.0 / 48000);
    s = call(nullptr);
    EXPECT_EQ(s.samplePosition, 96064.0);
    EXPECT_DOUBLE_EQ(s.musicalPosition, 4.0 + 64 * 2.0 / 48000);
    // The next context is taken as it comes.
    context.projectTimeSamples = 192000;
    context.projectTimeMusic = 8.0;
    s = call(&context);
    EXPECT_EQ(s.samplePosition, 192000.0);
    EXPECT_EQ(s.musicalPosition, 8.0);
    TearDownAsArdour(plugin);
}

// ---- State ----

TEST_F(Vst3Host, StateRoundTripsIntoANewInstance) {
    std::vector<uint8_t> saved;
    std::vector<float> history;
    {
        Plugin plugin;
        Application application;
        RecordingHandler handler;
        ASSERT_NO_FATAL_FAILURE(SetUpAsArdour(plugin, application, handler, kSample32, 64));
        Changes changes;
        changes.Add(1, {0.25});
        changes.Add(2, {1.0});
        Changes bypass;
        bypass.Add(kBypassId, {1.0});
        BusBuffers<float> in(2, 64, 1), out(2, 64, 2);
        ProcessContext playing{};
        playing.state = kPlaying;
        ProcessData data = Data(kSample32, 64, &in.bus, &out.bus);
        data.inputParameterChanges = &changes;
        data.processContext = &playing;
        // A history far longer than a fresh instance's (one value per block).
        for (int i = 0; i < 3000; ++i) {
            in.channels[0][0] = static_cast<float>(i);
            ASSERT_EQ(plugin.processor->process(data), kOk);
            data.inputParameterChanges = i == 2998 ? &bypass : nullptr;
        }
        saved = SaveState(plugin.controller);
        history = StandInState::Parse(saved).history;
        TearDownAsArdour(plugin);
    }
    ASSERT_EQ(history.size(), 2999u); // the last block was bypassed
    EXPECT_EQ(history[2998], 2998.0f);
    ASSERT_GE(saved.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(saved.end() - 4, saved.end()), (std::vector<uint8_t>{1, 0, 0, 0}));

    Plugin fresh;
    ASSERT_EQ(fresh.component->initialize(nullptr), kOk);
    MemoryStream stream;
    stream.bytes = saved;
    stream.maxPerCall = 1000; // a host that hands the state over in pieces
    ASSERT_EQ(fresh.controller->setState(&stream), kOk);
    const StandInState loaded = State(fresh.controller);
    EXPECT_EQ(loaded.history, history);
    EXPECT_DOUBLE_EQ(fresh.controller->getParamNormalized(1), 0.25);
    EXPECT_DOUBLE_EQ(fresh.controller->getParamNormalized(2), 1.0);
    EXPECT_EQ(fresh.controller->getParamNormalized(kBypassId), 1.0);
    EXPECT_EQ(loaded.bypass, 1);

    // The component's own state operations are not where the state lives.
    MemoryStream other;
    EXPECT_EQ(fresh.component->getState(&other), kNotImplemented);
    EXPECT_EQ(fresh.component->setState(&stream), kNotImplemented);
    EXPECT_EQ(fresh.controller->setComponentState(&stream), kNotImplemented);
    fresh.component->terminate();
}

TEST_F(Vst3Host, StateThatDoesNotLoadChangesNothing) {
    Plugin plugin;
    ASSERT_EQ(plugin.component->initialize(nullptr), kOk);
    ASSERT_EQ(plugin.controller->setParamNormalized(1, 0.75), kOk);
    const std::vector<uint8_t> good = SaveState(plugin.controller);
    auto values = [&] {
        return std::vector<double>{
            plugin.controller->getParamNormalized(0), plugin.controller->getParamNormalized(1),
            plugin.controller->getParamNormalized(2), plugin.controller->getParamNormalized(kBypassId)};
    };
    const std::vector<double> before = values();

    // A state of other values with the bypass set, then damaged in several ways.
    Plugin source;
    ASSERT_EQ(source.component->initialize(nullptr), kOk);
    ASSERT_EQ(source.controller->setParamNormalized(1, 0.1), kOk);
    std::vector<uint8_t> other = SaveState(source.controller);
    other.back() = 0;
    other[other.size() - 4] = 1;
    source.component->terminate();

    const size_t countAt = 4 * 5 + 8 * 6 + 4 * 4;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int64_t failFrom = -1;
    } cases[] = {
        {"empty", {}},
        {"three bytes", {1, 0, 0}},
        {"only a bypass word", {1, 0, 0, 0}},
        {"cut inside the parameters", std::vector<uint8_t>(other.begin(), other.end() - 9)},
        {"history count past the end", other},
        {"negative history count", other},
        {"read fails halfway", other, static_cast<int64_t>(other.size() / 2)},
        {"read fails at once", other, 0},
    };
    std::memcpy(cases[4].bytes.data() + countAt, "\xFF\xFF\xFF\x3F", 4);
    std::memcpy(cases[5].bytes.data() + countAt, "\xFF\xFF\xFF\xFF", 4);
    for (Case& c : cases) {
        MemoryStream stream;
        stream.bytes = c.bytes;
        stream.failFrom = c.failFrom;
        EXPECT_EQ(plugin.controller->setState(&stream), kFalse) << c.name;
        EXPECT_EQ(values(), before) << c.name;
    }
    EXPECT_EQ(plugin.controller->setState(nullptr), kInvalidArgument);

    // The undamaged state loads, bypass included.
    MemoryStream stream;
    stream.bytes = other;
    ASSERT_EQ(plugin.controller->setState(&stream), kOk);
    EXPECT_DOUBLE_EQ(plugin.controller->getParamNormalized(1), 0.1);
    EXPECT_EQ(plugin.controller->getParamNormalized(kBypassId), 1.0);
    (void)good;
    plugin.component->terminate();
}

TEST_F(Vst3Host, GetStateWritesEveryByteOrFails) {
    Plugin plugin;
    ASSERT_EQ(plugin.component->initialize(nullptr), kOk);
    const std::vector<uint8_t> whole = SaveState(plugin.controller);
    MemoryStream pieces;
    pieces.maxPerCall = 7;
    ASSERT_EQ(plugin.controller->getState(&pieces), kOk);
    EXPECT_EQ(pieces.bytes, whole);

    MemoryStream failing;
    failing.failFrom = 10;
    EXPECT_EQ(plugin.controller->getState(&failing), kFalse);
    MemoryStream stuck;
    stuck.maxPerCall = 0;
    EXPECT_EQ(plugin.controller->getState(&stuck), kFalse);
    EXPECT_EQ(plugin.controller->getState(nullptr), kInvalidArgument);
    plugin.component->terminate();
}

// ---- Measurement ----

// The meter as Ardour sets it up (32-bit, blocks of up to 512 frames); only a bundle whose state
// starts with the meter's version number is checked (CORVANE_VST3_BUNDLE names it), any other skips the test.
class MeterVst3Host : public Vst3Host {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Vst3Host::SetUp());
        ASSERT_NO_FATAL_FAILURE(SetUpAsArdour(plugin, application, handler, kSample32, 512));
        setUp = true;
        if (!HoldsTheMeter(plugin.controller))
            GTEST_SKIP() << "the loaded bundle holds no meter";
    }
    void TearDown() override {
        if (setUp)
            TearDownAsArdour(plugin);
    }

    Plugin plugin;
    Application application;
    RecordingHandler handler;
    bool setUp = false;
};

// A stereo 1 kHz tone at -23 dBFS per channel, played for 20 s with the transport rolling, reads -23 LUFS as
// the integrated loudness of the meter's saved state (a double after its version number and three read-outs),
// in host blocks of up to 512 frames (the maximum set up) and in longer ones, which the plug-in takes in
// slices: with the musical time marked valid and moving on, without (a host that does not report it), and
// valid for the first 10 s only. Each case sets up a meter of its own.
TEST_F(MeterVst3Host, MeterReadsAMinus23LufsToneAsMinus23Lufs) {
    struct Case {
        int32_t frames;
        double musicValidSeconds;
    };
    for (const Case c : {Case{512, 0}, Case{513, 0}, Case{1000, 0}, Case{4097, 0}, Case{65536, 0},
                         Case{4097, 100}, Case{65536, 100}, Case{4097, 10}}) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames, musical time valid for "
                                        << c.musicValidSeconds << " s");
        Plugin meter;
        Application meterApplication;
        RecordingHandler meterHandler;
        ASSERT_NO_FATAL_FAILURE(SetUpAsArdour(meter, meterApplication, meterHandler, kSample32, 512));

        const double rate = 48000.0;
        const double amplitude = std::pow(10.0, -23.0 / 20.0);
        BusBuffers<float> in(2, c.frames, 1), out(2, c.frames, 2);
        ProcessContext context{};
        context.state = kPlaying | kTempoValid | kTimeSigValid;
        context.sampleRate = rate;
        context.tempo = 120.0;
        context.timeSigNumerator = 4;
        context.timeSigDenominator = 4;
        int64_t position = 0;
        while (position < static_cast<int64_t>(20 * rate)) {
            for (int32_t i = 0; i < c.frames; ++i) {
                const float s =
                    static_cast<float>(amplitude * std::sin(2.0 * M_PI * 1000.0 * (position + i) / rate));
                in.channels[0][i] = s;
                in.channels[1][i] = s;
            }
            context.projectTimeSamples = position;
            const bool valid = position < c.musicValidSeconds * rate;
            context.state = valid ? context.state | kProjectTimeMusicValid : context.state & ~kProjectTimeMusicValid;
            context.projectTimeMusic = valid ? position / rate * 2.0 : 0.0; // 2 beats a second
            ProcessData data = Data(kSample32, c.frames, &in.bus, &out.bus);
            data.processContext = &context;
            ASSERT_EQ(meter.processor->process(data), kOk);
            position += c.frames;
        }
        const std::vector<uint8_t> measured = SaveState(meter.controller);
        ASSERT_GE(measured.size(), 36u);
        double integrated = 0.0;
        std::memcpy(&integrated, measured.data() + 28, 8);
        EXPECT_NEAR(integrated, -23.0, 0.1);
        TearDownAsArdour(meter);
    }
}

// 10 s of a stereo 1 kHz tone at -20 dBFS, then a pause of the host's own, then 10 s at -30 dBFS, from the
// host's timeline going on: a change to 44.1 kHz (deactivated, set up, activated again), 2 s of the Bypass
// parameter, or 2 s of calls without a process context. The measurement goes on through each: the saved
// state reads libebur128's integrated loudness and range of the audio measured (the bypassed audio left out,
// each rate's part in a state of its own) and holds a slot for every 10 ms of it.
TEST_F(MeterVst3Host, MeterMeasuresOnThroughARateChangeABypassAndCallsWithoutContext) {
    enum Pause { kRateChange, kBypass, kNoContext };
    const struct {
        const char* name;
        Pause pause;
        int32_t slots;
    } cases[] = {{"rate change", kRateChange, 2000}, {"bypass", kBypass, 2000}, {"no context", kNoContext, 2200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Plugin meter;
        Application meterApplication;
        RecordingHandler meterHandler;
        ASSERT_NO_FATAL_FAILURE(SetUpAsArdour(meter, meterApplication, meterHandler, kSample32, 512));
        double rate = 48000.0;
        double hostSeconds = 0.0;
        bool bypassed = false;
        std::vector<ReferencePart> measured{{rate, {}}};
        BusBuffers<float> in(2, 512, 1), out(2, 512, 2);
        auto play = [&](double seconds, double dbfs, bool context, bool bypass) {
            const double amplitude = std::pow(10.0, dbfs / 20.0);
            const auto total = static_cast<int64_t>(seconds * rate);
            for (int64_t done = 0; done < total; done += 512) {
                ProcessContext transport{};
                transport.state = kPlaying | kTempoValid | kProjectTimeMusicValid;
                transport.sampleRate = rate;
                transport.tempo = 120.0;
                transport.projectTimeSamples = std::llround(hostSeconds * rate);
                transport.projectTimeMusic = hostSeconds * 2.0;
                for (int32_t i = 0; i < 512; ++i) {
                    const double t = hostSeconds + i / rate;
                    const auto sample = static_cast<float>(amplitude * std::sin(2.0 * M_PI * 1000.0 * t));
                    in.channels[0][i] = in.channels[1][i] = sample;
                    if (!bypass) {
                        measured.back().interleaved.push_back(sample);
                        measured.back().interleaved.push_back(sample);
                    }
                }
                Changes bypassChange;
                ProcessData data = Data(kSample32, 512, &in.bus, &out.bus);
                if (bypass != bypassed) {
                    bypassChange.Add(kBypassId, {bypass ? 1.0 : 0.0});
                    data.inputParameterChanges = &bypassChange;
                    bypassed = bypass;
                }
                data.processContext = context ? &transport : nullptr;
                ASSERT_EQ(meter.processor->process(data), kOk);
                hostSeconds += 512 / rate;
            }
        };
        play(10.0, -20.0, true, false);
        switch (c.pause) {
        case kRateChange: {
            meter.processor->setProcessing(0);
            ASSERT_EQ(meter.component->setActive(0), kOk);
            rate = 44100.0;
            ProcessSetup setup{0, kSample32, 512, rate};
            ASSERT_EQ(meter.processor->setupProcessing(setup), kOk);
            ASSERT_EQ(meter.component->setActive(1), kOk);
            meter.processor->setProcessing(1);
            measured.push_back({rate, {}});
            break;
        }
        case kBypass:
            play(2.0, -25.0, true, true);
            break;
        case kNoContext:
            play(2.0, -25.0, false, false);
            break;
        }
        play(10.0, -30.0, true, false);

        const std::vector<uint8_t> state = SaveState(meter.controller);
        ASSERT_GE(state.size(), 896u);
        double integrated = 0.0, range = 0.0;
        int32_t slots = 0;
        std::memcpy(&integrated, state.data() + 28, 8);
        std::memcpy(&range, state.data() + 36, 8);
        std::memcpy(&slots, state.data() + 88 + 4 + 800, 4);
        const ReferenceReadings reference = MeasureStereoParts(measured);
        // Whole blocks of 512 frames: the parts end up to 511 frames after their seconds.
        EXPECT_NEAR(slots, c.slots, 2);
        // The windows' first blocks after each start, still partly empty, reach 0.05 LU below the reference.
        EXPECT_NEAR(integrated, reference.integrated, 0.06);
        EXPECT_NEAR(range, reference.range, 0.1);
        TearDownAsArdour(meter);
    }
}

// Setting up, the first blocks, saving, loading and recalling the preset are no one's edits: the meter sends
// the host none (nor output parameter changes) and never marks the state changed, and the values a loaded
// state's reactions set still read back; a click in the editor is a user's edit and reaches the handler, each
// perform followed by setDirty, which tells a host that ignores edits of parameters it cannot automate
// (Ardour) that the project changed.
TEST_F(MeterVst3Host, MeterSendsTheHostOnlyTheUsersEdits) {
    X11TestHost x;
    ASSERT_TRUE(x.Connected()) << "the view tests need an X display";
    constexpr uint32_t kOffset = 0, kSplit = 1, kZoom = 2, kSettings = 14, kStandard = 15;
    BusBuffers<float> in(2, 512, 1), out(2, 512, 2);
    Changes sent;
    const auto play = [&] {
        for (int i = 0; i < 4; ++i) {
            ProcessData data = Data(kSample32, 512, &in.bus, &out.bus);
            data.outputParameterChanges = &sent;
            ASSERT_EQ(plugin.processor->process(data), kOk);
        }
    };
    ASSERT_NO_FATAL_FAILURE(play());
    std::vector<uint8_t> saved = SaveState(plugin.controller);
    // Zoom 70 with Offset -10, which the Zoom's reaction moves to 0, and "ITU-R BS.1770-4" (target -24) with
    // the Split of -23 saved with it, which stays; the bypass word closes the state, after the parameter
    // block of 17 values and three size values.
    const size_t parameters = saved.size() - 4 - 160;
    const double loaded[][2] = {{kOffset, -10.0}, {kZoom, 70.0}, {kStandard, 0.0}};
    for (const auto& [index, value] : loaded)
        std::memcpy(saved.data() + parameters + 8 * static_cast<size_t>(index), &value, 8);
    MemoryStream stream;
    stream.bytes = saved;
    ASSERT_EQ(plugin.controller->setState(&stream), kOk);
    ASSERT_NO_FATAL_FAILURE(play());
    SaveState(plugin.controller);
    EXPECT_DOUBLE_EQ(plugin.controller->getParamNormalized(kStandard), 0.0);
    EXPECT_NEAR(plugin.controller->getParamNormalized(kOffset), 60.0 / 90.0, 1e-9);
    EXPECT_NEAR(plugin.controller->getParamNormalized(kSplit), 0.47, 1e-9);
    EXPECT_EQ(handler.calls, std::vector<std::string>{});
    EXPECT_EQ(sent.getParameterCount(), 0);

    // A preset change in a block, recalled by the controller's next call: the preset taken when the host set
    // the meter up ("EBU R128", Split -23) comes back, and the host hears of no edit.
    Changes preset;
    preset.Add(kPresetId, {0.0});
    ProcessData withPreset = Data(kSample32, 512, &in.bus, &out.bus);
    withPreset.inputParameterChanges = &preset;
    withPreset.outputParameterChanges = &sent;
    ASSERT_EQ(plugin.processor->process(withPreset), kOk);
    EXPECT_NEAR(plugin.controller->getParamNormalized(kStandard), 1.0 / 6.0, 1e-9);
    EXPECT_NEAR(plugin.controller->getParamNormalized(kSplit), 0.47, 1e-9);
    ASSERT_NO_FATAL_FAILURE(play());
    EXPECT_EQ(handler.calls, std::vector<std::string>{});
    EXPECT_EQ(sent.getParameterCount(), 0);

    const xcb_window_t window = x.CreateWindow(0, 0, 935, 575);
    x.Sync();
    HostedView view(plugin.controller);
    ASSERT_TRUE(view);
    ASSERT_EQ(view->setFrame(&view.frame), kOk);
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(uintptr_t{window}), "X11EmbedWindowID"), kOk);
    RunHostLoop(view.frame, x);
    EXPECT_EQ(handler.calls, std::vector<std::string>{}) << "opening the editor is no edit";
    const std::vector<xcb_window_t> children = x.Children(window);
    ASSERT_EQ(children.size(), 1u);
    x.Click(children[0], 900, 40); // the gear: "Settings" on
    RunHostLoop(view.frame, x);
    // Each control bound to "Settings" passes the value on, so a perform may come more than once.
    ASSERT_GE(handler.calls.size(), 4u);
    EXPECT_EQ(handler.calls.size() % 2, 0u);
    EXPECT_EQ(handler.calls.front(), "begin 14");
    EXPECT_EQ(handler.calls.back(), "end 14");
    for (size_t i = 1; i + 1 < handler.calls.size(); i += 2) {
        EXPECT_EQ(handler.calls[i], "perform 14 1.000000");
        EXPECT_EQ(handler.calls[i + 1], "dirty 1");
    }
    EXPECT_EQ(plugin.controller->getParamNormalized(kSettings), 1.0);
    EXPECT_EQ(view->removed(), kOk);
    view.Release();
    x.DestroyWindow(window);
}

// ---- Editor view ----

TEST_F(Vst3Host, EditorViewOpensInTheHostWindowAndRunsFromItsRunLoop) {
    X11TestHost x;
    ASSERT_TRUE(x.Connected()) << "the view tests need an X display";
    const xcb_window_t window = x.CreateWindow(0, 0, 700, 400);
    void* const parent = reinterpret_cast<void*>(uintptr_t{window});

    Plugin plugin;
    Application application;
    ASSERT_EQ(plugin.component->initialize(&application), kOk);
    EditController* c = plugin.controller;
    EXPECT_EQ(c->createView("Editor"), nullptr);
    EXPECT_EQ(c->createView(nullptr), nullptr);
    HostedView view(c);
    ASSERT_TRUE(view);

    EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID"), kOk);
    EXPECT_EQ(view->isPlatformTypeSupported("HWND"), kFalse);
    EXPECT_EQ(view->isPlatformTypeSupported("x11embedwindowid"), kFalse);
    EXPECT_EQ(view->canResize(), kFalse);
    ViewRect size{};
    ASSERT_EQ(view->getSize(&size), kOk);
    EXPECT_EQ(size.left, 0);
    EXPECT_EQ(size.top, 0);
    EXPECT_EQ(size.right, 400);
    EXPECT_EQ(size.bottom, 300);

    Frame& frame = view.frame;
    // Without the host's run loop there is nothing to run the editor on.
    EXPECT_EQ(view->attached(parent, "X11EmbedWindowID"), kFalse);
    ASSERT_EQ(view->setFrame(&frame), kOk);
    EXPECT_EQ(view->attached(parent, "HWND"), kFalse);
    EXPECT_EQ(view->attached(nullptr, "X11EmbedWindowID"), kFalse);
    EXPECT_EQ(view->attached(parent, nullptr), kFalse);
    EXPECT_TRUE(frame.timers.empty());
    EXPECT_TRUE(frame.fdHandlers.empty());
    EXPECT_EQ(view->removed(), kFalse);

    ASSERT_EQ(view->attached(parent, "X11EmbedWindowID"), kOk);
    // One event handler on the display connection and one timer, both with the host's loop.
    ASSERT_EQ(frame.timers.size(), 1u);
    ASSERT_EQ(frame.fdHandlers.size(), 1u);
    EXPECT_GT(frame.timers[0].second, 0u);
    EXPECT_GE(frame.fdHandlers[0].second, 0);
    EXPECT_EQ(view->attached(parent, "X11EmbedWindowID"), kFalse);
    EXPECT_EQ(frame.timers.size(), 1u);

    // The editor is a child of the host's window and draws when the host's loop runs it.
    RunHostLoop(frame, x);
    std::vector<xcb_window_t> children = x.Children(window);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(x.GeometryOf(children[0]).width, 400);
    EXPECT_EQ(x.Pixel(children[0], 5, 5), 0x203040u);   // the stand-in's panel
    EXPECT_EQ(x.Pixel(children[0], 40, 30), 0xE0A020u); // its full "Enable" bar

    // A second view cannot take the editor while the first holds it, and cannot close it.
    HostedView second(c);
    ASSERT_TRUE(second);
    second->setFrame(&second.frame);
    EXPECT_EQ(second->attached(parent, "X11EmbedWindowID"), kFalse);
    EXPECT_EQ(second->removed(), kFalse);
    EXPECT_EQ(second.Release(), 0u);
    EXPECT_TRUE(second.frame.timers.empty());

    ASSERT_EQ(view->removed(), kOk);
    EXPECT_TRUE(frame.timers.empty());
    EXPECT_TRUE(frame.fdHandlers.empty());
    EXPECT_EQ(view->removed(), kFalse);
    // The server drops the editor's window with the plug-in's display connection, a moment later.
    for (int i = 0; i < 100 && !x.Children(window).empty(); ++i)
        usleep(10000);
    EXPECT_TRUE(x.Children(window).empty());

    // Reopened with the Size parameter at "Large": the editor asks the frame for the new size.
    ASSERT_EQ(c->setParamNormalized(2, 1.0), kOk);
    ASSERT_EQ(view->attached(parent, "X11EmbedWindowID"), kOk);
    ASSERT_EQ(frame.resizes.size(), 1u);
    EXPECT_EQ(frame.resizes[0].right, 640);
    EXPECT_EQ(frame.resizes[0].bottom, 300);
    ASSERT_EQ(view->getSize(&size), kOk);
    EXPECT_EQ(size.right, 640);
    EXPECT_EQ(view->onSize(nullptr), kOk);
    // Released while open: the view closes the editor and leaves the run loop itself.
    EXPECT_EQ(view.Release(), 0u);
    EXPECT_TRUE(frame.timers.empty());
    EXPECT_TRUE(frame.fdHandlers.empty());
    plugin.component->terminate();
    x.DestroyWindow(window);
}

// A host process that ends with an editor open: the view was never removed nor released and its frame is
// still there, as a host's frame is while it holds a view. Says on stderr when the plug-in takes its timer
// out of the frame's run loop; exits 0 once everything is set up. The objects stay reachable from statics,
// so that a leak check does not count them.
[[noreturn]] void ExitWithAnEditorOpen() {
    class TellingFrame : public Frame {
    public:
        Result unregisterTimer(TimerHandler* handler) override {
            const Result result = Frame::unregisterTimer(handler);
            if (result == kOk)
                std::fputs("timer unregistered\n", stderr);
            return result;
        }
    };
    static X11TestHost* const x = new X11TestHost;
    static Plugin* const plugin = new Plugin;
    static TellingFrame* const frame = new TellingFrame;
    if (!x->Connected() || !plugin->component || plugin->component->initialize(nullptr) != kOk)
        std::_Exit(2);
    static PlugView* const view = plugin->controller->createView("editor");
    const xcb_window_t window = x->CreateWindow(0, 0, 700, 400);
    if (!view || view->setFrame(frame) != kOk ||
        view->attached(reinterpret_cast<void*>(uintptr_t{window}), "X11EmbedWindowID") != kOk)
        std::_Exit(3);
    RunHostLoop(*frame, *x);
    std::exit(0);
}

// The module's window system ends with the process and still holds the open editor's host window: it leaves
// the host's run loop and takes the window down while its own records of windows still exist.
TEST_F(Vst3Host, AProcessEndingWithAnEditorOpenExitsCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitWithAnEditorOpen(), ::testing::ExitedWithCode(0), "timer unregistered");
}

TEST_F(Vst3Host, EditorViewOnAWindowIdThatIsNoWindow) {
    Plugin plugin;
    ASSERT_EQ(plugin.component->initialize(nullptr), kOk);
    HostedView view(plugin.controller);
    ASSERT_TRUE(view);
    ASSERT_EQ(view->setFrame(&view.frame), kOk);
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(uintptr_t{0x7fffff1}), "X11EmbedWindowID"), kFalse);
    EXPECT_TRUE(view.frame.timers.empty());
    EXPECT_TRUE(view.frame.fdHandlers.empty());
    EXPECT_EQ(view->removed(), kFalse);
    EXPECT_EQ(view.Release(), 0u);
    plugin.component->terminate();
}

} // namespace

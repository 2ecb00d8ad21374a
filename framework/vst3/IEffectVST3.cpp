/*
 * Adapts an effect base to the VST3 SDK, so that one reference-counted object answers as
 * component, audio processor, edit controller, unit info and connection point. initialize builds
 * the buses and host parameters from the effect's channel counts, labels, presets and parameter
 * groups. setBusArrangements and setupProcessing then reconfigure under the plug-in lock. Each
 * process call keeps the transport, applies parameter changes and MIDI, wires the host's buffers
 * to the effect's channels, runs one block and fills any output it did not write. Edits go to the
 * call's output parameter changes while processing and to the component handler otherwise, and
 * registered views claim the single editor slot one at a time.
 */
#include "framework/vst3/IEffectVST3.h"

#include "framework/ProcessingScope.h"
#include "framework/Trace.h"
#include "framework/graphics/IGraphics.h"
#include "framework/vst3/IEffectVST3View.h"
#include "framework/vst3/Vst3Text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace vst3;

namespace {

// The channel count is the number of speaker bits set in the arrangement mask, so kStereo, with
// two speaker bits, gives 2 and kEmpty gives 0.
int32_t SpeakerCount(SpeakerArrangement arrangement) {
    return std::popcount(arrangement);
}

// A bus's channel buffers in the call's sample size, untyped.
void* const* ChannelBuffers(const AudioBusBuffers& bus, bool doubles) {
    // Picks the 64-bit or 32-bit pointer array for the call's sample size; every caller checks the
    // result for null before indexing it.
    return doubles ? reinterpret_cast<void* const*>(bus.channelBuffers64)
                   : reinterpret_cast<void* const*>(bus.channelBuffers32);
}

// The two entries match the count of 2 handed to the bypass string-list parameter: index 0 is
// shown as off and index 1 as on.
const char* const kBypassTexts[] = {"off", "on"};
} // namespace

// Every channel starts out connected, and a latency delay line is made only when there are inputs.
// Instruments get one output label per stereo pair, rounded up, so 3 outputs give (3+1)/2 = 2
// labels, "Output 1" and "Output 2". Effects get a single "Output" label.
IEffectVST3::IEffectVST3(const EffectConfig& config) : IEffectBase(config) {
    for (int32_t i = 0; i < InputCount(); ++i)
        InputChannelAt(i)->connected = true;
    for (int32_t i = 0; i < OutputCount(); ++i)
        OutputChannelAt(i)->connected = true;
    if (InputCount() > 0)
        SetLatencyDelayLine(new LatencyDelayLine(InputCount(), OutputCount()));
    SetInputBusName(0, "Main Input");
    // The second input bus is named only when side-chain channels exist, which matches the aux bus
    // that CreateBusesAndParameters adds under the same condition.
    if (sideChainChannels_ > 0)
        SetInputBusName(1, "Aux Input");
    if (IsInstrument()) {
        char label[32];
        for (int32_t k = 0; k < (OutputCount() + 1) / 2; ++k) {
            std::snprintf(label, sizeof label, "Output %i", k + 1);
            OutputBusLabels().Add(new GrowableString(label));
        }
    } else {
        OutputBusLabels().Add(new GrowableString("Output"));
    }
    // Reserving room means the first four AddView calls do not reallocate the list.
    views_.reserve(4);
}

IEffectVST3::~IEffectVST3() {
    // Each registered view is told through ForgetOwner before the list is emptied. The host
    // context reference taken in initialize is then dropped.
    for (IEffectVST3View* view : views_)
        view->ForgetOwner();
    views_.clear();
    if (hostContext_)
        hostContext_->release();
}

// ---- FUnknown ----

tresult IEffectVST3::queryInterface(const TUID iid, void** obj) {
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (!iid)
        return kInvalidArgument;
    // FUnknown, IPluginBase and IComponent all resolve to the same IComponent pointer. That gives
    // one identity for comparisons of FUnknown pointers.
    if (FUnknown::iid.Matches(iid) || IPluginBase::iid.Matches(iid) || IComponent::iid.Matches(iid))
        *obj = static_cast<IComponent*>(this);
    else if (IAudioProcessor::iid.Matches(iid))
        *obj = static_cast<IAudioProcessor*>(this);
    else if (IEditController::iid.Matches(iid))
        *obj = static_cast<IEditController*>(this);
    else if (IEditController2::iid.Matches(iid))
        *obj = static_cast<IEditController2*>(this);
    else if (IUnitInfo::iid.Matches(iid))
        *obj = static_cast<IUnitInfo*>(this);
    else if (IConnectionPoint::iid.Matches(iid))
        *obj = static_cast<IConnectionPoint*>(this);
    else
        return kNoInterface;
    // Each successful query adds a reference, and the caller must balance it with release.
    addRef();
    return kResultOk;
}

uint32_t IEffectVST3::addRef() {
    // A relaxed increment is enough because taking a reference orders nothing else; the value
    // returned is the count after the increment.
    return refCount_.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t IEffectVST3::release() {
    // acq_rel makes every other releaser's writes visible before the final delete. The object
    // frees itself when the count reaches zero and returns the count left after the decrement.
    const uint32_t left = refCount_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

// ---- IPluginBase ----

tresult IEffectVST3::initialize(FUnknown* context) {
    try {
        tresult result = kResultOk;
        // A repeated initialize returns kResultFalse and does not rebuild the buses. It still
        // re-reads the host name, calls OnHostDetected and recalls preset 0.
        if (initialized_) {
            result = kResultFalse;
        } else {
            initialized_ = true;
            hostContext_ = context;
            if (hostContext_)
                hostContext_->addRef();
        }
        IHostApplication* application = nullptr;
        if (context &&
            context->queryInterface(IHostApplication::iid.bytes, reinterpret_cast<void**>(&application)) ==
                kResultOk &&
            application) {
            String128 name{};
            if (application->getName(name) == kResultOk) {
                // Forcing a terminator into the last of the 128 units bounds the name before
                // narrowing, even if the host filled the whole buffer.
                name[127] = 0;
                char narrow[128];
                vst3text::Narrow(narrow, sizeof narrow, name);
                SetHostId(HostIdFromName(narrow));
                SetHostVersion(0);
            }
        }
        // Buses and parameters are built only on the first initialize, or on the first one after
        // terminate cleared initialized_.
        if (result == kResultOk)
            CreateBusesAndParameters();
        OnHostDetected();
        RecallPreset(0);
        // This releases the reference that queryInterface added to the host application interface.
        if (application)
            application->release();
        return result;
    } catch (...) {
        return kInternalError;
    }
}

std::unique_ptr<IEffectVST3::Bus> IEffectVST3::NewBus(std::u16string name, SpeakerArrangement arrangement,
                                                      BusType type, uint32_t flags) {
    auto bus = std::make_unique<Bus>();
    bus->name = std::move(name);
    bus->arrangement = arrangement;
    bus->type = type;
    bus->flags = flags;
    // A bus starts active only if kDefaultActive is in its flags. An aux bus made with flags 0
    // therefore stays inactive until the host calls activateBus.
    bus->active.store((flags & kDefaultActive) != 0, std::memory_order_relaxed);
    return bus;
}

void IEffectVST3::AddBus(BusList& list, const char* name, SpeakerArrangement arrangement, BusType type,
                         uint32_t flags) {
    char16_t wide[128];
    // The name is widened into a 128-unit buffer before it becomes the bus's u16string.
    vst3text::Widen(wide, 128, name);
    list.push_back(NewBus(wide, arrangement, type, flags));
}

void IEffectVST3::CreateBusesAndParameters() {
    const GrowableString* inputLabel = InputBusLabels().Get(0);
    // Only 1 to 6 main channels get a main input bus, the counts SpeakerArrangementForChannels can
    // name. For example, 4 inputs with 2 side-chain channels leave 2 main inputs, which become a
    // stereo bus.
    const int32_t mainInputs = InputCount() - sideChainChannels_;
    if (mainInputs >= 1 && mainInputs <= 6)
        AddBus(audioInputs_, inputLabel ? inputLabel->Get() : "", SpeakerArrangementForChannels(mainInputs),
               kMain, kDefaultActive);
    if (!IsInstrument()) {
        const GrowableString* label = OutputBusLabels().Get(0);
        AddBus(audioOutputs_, label ? label->Get() : "", SpeakerArrangementForChannels(OutputCount()), kMain,
               kDefaultActive);
    } else {
        // Instruments get one stereo bus per output pair, matching the labels made in the
        // constructor; 4 outputs give buses 0 and 1.
        for (int32_t k = 0; k < (OutputCount() + 1) / 2; ++k) {
            const GrowableString* label = OutputBusLabels().Get(k);
            AddBus(audioOutputs_, label ? label->Get() : "", kStereo, kMain, kDefaultActive);
        }
    }
    if (sideChainChannels_ > 0) {
        // The side-chain bus carries at most two channels, whatever sideChainChannels_ says.
        const int32_t channels = std::min(sideChainChannels_, 2);
        const GrowableString* label = InputBusLabels().Get(1);
        AddBus(audioInputs_, label ? label->Get() : "", SpeakerArrangementForChannels(channels), kAux, 0);
    }
    if (TakesMidi()) {
        AddBus(eventInputs_, "MIDI Input", 0, kMain, kDefaultActive);
    }

    if (PresetCount() > 0) {
        ParameterInfo info{};
        info.id = kPresetParamId;
        vst3text::Widen(info.title, 128, "Preset");
        // One step per preset after the first, as a list of programs.
        info.stepCount = PresetCount() - 1;
        info.unitId = kRootUnitId;
        info.flags = kIsProgramChange | kIsList;
        // The preset, bypass and effect parameters share hostParameters_ in that order. Preset and
        // bypass are known by their special ids, and effect parameter i gets ParamID i.
        hostParameters_.push_back(std::make_unique<Vst3Parameter>(info, 4));
    }
    if (!IsInstrument()) {
        ParameterInfo info{};
        info.id = kBypassParamId;
        vst3text::Widen(info.title, 128, "Bypass");
        info.unitId = kRootUnitId;
        info.flags = kCanAutomate | kIsList | kIsBypass;
        hostParameters_.push_back(std::make_unique<Vst3StringListParameter>(info, kBypassTexts, 2));
    }
    for (int32_t i = 0; i < ParameterCount(); ++i) {
        IParameter* parameter = ParameterAt(i);
        UnitID unit = kRootUnitId;
        const char* group = parameter->Group();
        // A null or empty group leaves the parameter in the root unit.
        if (group && group[0] != '\0') {
            int32_t position = -1;
            // A linear search finds the group's position, and a group name not seen before is
            // appended. The first group becomes unit 1 and the next new one unit 2, because unit 0
            // is the root.
            for (int32_t g = 0; g < GroupNames().Count() && position < 0; ++g) {
                if (std::strcmp(GroupNames().Get(g), group) == 0)
                    position = g;
            }
            if (position < 0) {
                GroupNames().Add(group);
                position = GroupNames().Count() - 1;
            }
            unit = position + 1;
        }
        hostParameters_.push_back(
            std::make_unique<IEffectParameter>(parameter, static_cast<ParamID>(i), unit));
    }
}

tresult IEffectVST3::terminate() {
    try {
        // A preset request still pending is dropped so that no later setActive or setupProcessing
        // recalls it.
        requestedPreset_.store(-1, std::memory_order_relaxed);
        views_.clear();
        hostParameters_.clear();
        // A host that still runs process reads the buses under the plug-in lock; they leave the lists under
        // it and are freed after it.
        BusList inputs, outputs, events;
        {
            RecursiveLockGuard guard(PluginLock());
            inputs.swap(audioInputs_);
            outputs.swap(audioOutputs_);
            events.swap(eventInputs_);
        }
        // Group names go now so that a later initialize renumbers the units from scratch.
        GroupNames().DeleteAll();
        componentHandler_ = nullptr;
        peer_ = nullptr;
        if (hostContext_)
            hostContext_->release();
        hostContext_ = nullptr;
        // Clearing the flag lets a following initialize rebuild the buses and parameters.
        initialized_ = false;
        return kResultOk;
    } catch (...) {
        return kInternalError;
    }
}

// ---- IComponent ----

tresult IEffectVST3::getControllerClassId(TUID) {
    // There is no separate controller class, since queryInterface hands out IEditController from
    // this same object.
    return kNotImplemented;
}

tresult IEffectVST3::setIoMode(IoMode) {
    return kNotImplemented;
}

// Only audio inputs, audio outputs and event inputs exist. Any other pairing returns null, so
// getBusCount gives 0 and the other bus calls return kInvalidArgument.
IEffectVST3::BusList* IEffectVST3::Buses(MediaType type, BusDirection dir) {
    if (type == kAudio)
        return dir == kInput ? &audioInputs_ : dir == kOutput ? &audioOutputs_ : nullptr;
    if (type == kEvent && dir == kInput)
        return &eventInputs_;
    return nullptr;
}

int32_t IEffectVST3::getBusCount(MediaType type, BusDirection dir) {
    const BusList* list = Buses(type, dir);
    return list ? static_cast<int32_t>(list->size()) : 0;
}

tresult IEffectVST3::getBusInfo(MediaType type, BusDirection dir, int32_t index, BusInfo& info) {
    const BusList* list = Buses(type, dir);
    if (!list || index < 0 || index >= static_cast<int32_t>(list->size()))
        return kInvalidArgument;
    const Bus& bus = *(*list)[index];
    info = BusInfo{};
    info.mediaType = type;
    info.direction = dir;
    // Event buses report one channel; audio buses report the speaker count of their arrangement.
    info.channelCount = type == kAudio ? SpeakerCount(bus.arrangement) : 1;
    // Names are capped at 127 units so that the terminator still fits the 128-unit name field.
    const size_t length = std::min<size_t>(bus.name.size(), 127);
    std::copy_n(bus.name.data(), length, info.name);
    info.name[length] = 0;
    info.busType = bus.type;
    info.flags = bus.flags;
    return kResultOk;
}

tresult IEffectVST3::getRoutingInfo(RoutingInfo&, RoutingInfo&) {
    return kNotImplemented;
}

tresult IEffectVST3::activateBus(MediaType type, BusDirection dir, int32_t index, TBool state) {
    BusList* list = Buses(type, dir);
    if (!list || index < 0 || index >= static_cast<int32_t>(list->size()))
        return kInvalidArgument;
    (*list)[index]->active.store(state != 0, std::memory_order_relaxed);
    return kResultOk;
}

tresult IEffectVST3::setActive(TBool state) {
    try {
        // A preset chosen through the preset parameter on the audio thread is recalled here, off
        // that thread, before the effect hears of the activation change.
        RecallRequestedPreset();
        OnActiveChanged(state != 0);
        return kResultOk;
    } catch (...) {
        return kInternalError;
    }
}

tresult IEffectVST3::setComponentOwnState(IBStream*) {
    return kNotImplemented;
}

tresult IEffectVST3::getComponentOwnState(IBStream*) {
    return kNotImplemented;
}

// ---- IAudioProcessor ----

SpeakerArrangement IEffectVST3::SpeakerArrangementForChannels(int32_t channels) {
    switch (channels) {
    case 1:
        return kMono;
    case 2:
        return kStereo;
    case 3:
        return k30Music;
    case 4:
        return kAmbi1stOrder;
    case 5:
        return k50;
    case 6:
        return k51;
    default:
        // Any count outside 1 to 6 maps to kEmpty, which has no speakers, so SpeakerCount of the
        // result is 0.
        return kEmpty;
    }
}

tresult IEffectVST3::setBusArrangements(SpeakerArrangement* inputs, int32_t numIns,
                                        SpeakerArrangement* outputs, int32_t numOuts) {
    try {
        RecursiveLockGuard guard(PluginLock());
        // One arrangement per bus, each the one its bus reports for its channel count (Stereo, not Stereo
        // Surround or Side; 5.1, not 6.0), the main pair one that the channel configurations allow, a
        // side-chain of at most two channels, further outputs as they are. Anything else is refused and
        // changes nothing.
        if (numIns != static_cast<int32_t>(audioInputs_.size()) ||
            numOuts != static_cast<int32_t>(audioOutputs_.size()) || (numIns > 0 && !inputs) ||
            (numOuts > 0 && !outputs))
            return kResultFalse;
        // An arrangement passes only if it is the canonical one for its own speaker count. A
        // two-speaker layout other than kStereo counts 2 and maps to kStereo, which differs from
        // it, so it is refused. kEmpty counts 0, maps back to kEmpty and passes.
        const auto shownAsGiven = [](SpeakerArrangement arrangement) {
            return arrangement == SpeakerArrangementForChannels(SpeakerCount(arrangement));
        };
        for (int32_t i = 0; i < numIns; ++i)
            if (!shownAsGiven(inputs[i]))
                return kResultFalse;
        for (int32_t i = 0; i < numOuts; ++i)
            if (!shownAsGiven(outputs[i]) || (i > 0 && outputs[i] != audioOutputs_[i]->arrangement))
                return kResultFalse;
        // Only the first input and output buses decide the channel configuration that LegalIO
        // checks, and the side-chain is checked separately against its 2-channel limit.
        const int32_t nIn = numIns > 0 ? SpeakerCount(inputs[0]) : 0;
        const int32_t nOut = numOuts > 0 ? SpeakerCount(outputs[0]) : 0;
        if (!LegalIO(nIn, nOut) || (numIns > 1 && SpeakerCount(inputs[1]) > 2))
            return kResultFalse;

        // Once the request is accepted, every input and output is disconnected and pointed at its
        // scratch buffer, and the scratch is cleared. No channel keeps a host pointer from an
        // earlier call until the next process call reconnects it.
        for (int32_t i = 0; i < InputCount(); ++i) {
            InputChannel* channel = InputChannelAt(i);
            channel->connected = false;
            *channel->source = channel->Scratch();
        }
        DisconnectOutputs();
        ClearChannelScratch();
        // A bus is replaced only when its arrangement changes. The replacement gets fixed text for
        // its name and the default active state, so a new aux bus starts inactive.
        if (numIns > 0 && audioInputs_[0]->arrangement != inputs[0])
            audioInputs_[0] = NewBus(u"Input", inputs[0], kMain, kDefaultActive);
        if (numOuts > 0 && audioOutputs_[0]->arrangement != outputs[0])
            audioOutputs_[0] = NewBus(u"Output", outputs[0], kMain, kDefaultActive);
        if (numIns > 1 && audioInputs_[1]->arrangement != inputs[1])
            audioInputs_[1] = NewBus(u"Sidechain Input", inputs[1], kAux, 0);
        return kResultOk;
    } catch (...) {
        return kInternalError;
    }
}

tresult IEffectVST3::getBusArrangement(BusDirection dir, int32_t index, SpeakerArrangement& arr) {
    const BusList* list = Buses(kAudio, dir);
    if (!list || index < 0 || index >= static_cast<int32_t>(list->size()))
        return kInvalidArgument;
    arr = (*list)[index]->arrangement;
    return kResultOk;
}

tresult IEffectVST3::canProcessSampleSize(int32_t symbolicSampleSize) {
    // Both sample sizes are accepted; process and FillUnwrittenOutputs branch on the size of each
    // call.
    return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue : kResultFalse;
}

uint32_t IEffectVST3::getLatencySamples() {
    // A negative latency or tail from the effect is reported as 0 rather than wrapping around as
    // an unsigned value.
    return static_cast<uint32_t>(std::max(Latency(), 0));
}

uint32_t IEffectVST3::getTailSamples() {
    return static_cast<uint32_t>(std::max(TailSize(), 0));
}

tresult IEffectVST3::setupProcessing(ProcessSetup& setup) {
    // Refused without any change: what the processing cannot serve.
    if (setup.symbolicSampleSize != kSample32 && setup.symbolicSampleSize != kSample64)
        return kResultFalse;
    // The block size must lie in 1 to kMaxBlockSize, and the rate must be one the effect serves.
    if (setup.maxSamplesPerBlock <= 0 || setup.maxSamplesPerBlock > kMaxBlockSize ||
        !ServesSampleRate(setup.sampleRate))
        return kResultFalse;
    try {
        RecallRequestedPreset();
        {
            RecursiveLockGuard guard(PluginLock());
            // If the block size cannot be changed, the sample rate and setup_ keep their old
            // values and the call returns kResultFalse.
            if (!ChangeBlockSize(setup.maxSamplesPerBlock))
                return kResultFalse;
            SetSampleRate(setup.sampleRate);
            setup_ = setup;
            // setupDone_ and setup_ gate processing: until a setup succeeds, every process call
            // only passes audio through.
            setupDone_ = true;
        }
        // The effect's reset runs after the lock is released.
        OnProcessingReset();
        return kResultOk;
    } catch (...) {
        return kInternalError;
    }
}

tresult IEffectVST3::setProcessing(TBool) {
    return kNotImplemented;
}

void IEffectVST3::MoveKeptTransportOn() {
    // Left where the last context put it, a playing transport would read as a jump once the host sends
    // contexts again.
    ProcessContext& kept = transport_;
    // This holds the previous call's numSamples, stored by ProcessUnderLock.
    const int32_t frames = framesSinceTransport_;
    if (!haveTransport_ || !(kept.state & kPlaying) || frames <= 0)
        return;
    kept.projectTimeSamples += frames;
    if (kept.state & kContTimeValid)
        kept.continousTimeSamples += frames;
    const double rate = SampleRate();
    // The musical position advances by frames times beats per second. At 120 BPM and 48000 Hz, 512
    // frames add 512 × 120 / (60 × 48000) ≈ 0.0213 beats.
    if ((kept.state & kProjectTimeMusicValid) && kept.tempo > 0.0 && rate > 0.0)
        kept.projectTimeMusic += frames * kept.tempo / (60.0 * rate);
}

void IEffectVST3::KeepTransport(const ProcessContext& context) {
    // Only what the validity bits vouch for; a tempo or time signature that makes no sense is ignored.
    ProcessContext& kept = transport_;
    // State and project time are always copied, while the other fields keep their last accepted
    // values when this call does not vouch for them. The new state bits decide which of the kept
    // values FillTransportInfo reports.
    kept.state = context.state;
    if (std::isfinite(context.sampleRate) && context.sampleRate > 0.0)
        kept.sampleRate = context.sampleRate;
    kept.projectTimeSamples = context.projectTimeSamples;
    if (context.state & kSystemTimeValid)
        kept.systemTime = context.systemTime;
    if (context.state & kContTimeValid)
        kept.continousTimeSamples = context.continousTimeSamples;
    if ((context.state & kProjectTimeMusicValid) && std::isfinite(context.projectTimeMusic))
        kept.projectTimeMusic = context.projectTimeMusic;
    if ((context.state & kBarPositionValid) && std::isfinite(context.barPositionMusic))
        kept.barPositionMusic = context.barPositionMusic;
    if ((context.state & kCycleValid) && std::isfinite(context.cycleStartMusic) &&
        std::isfinite(context.cycleEndMusic)) {
        kept.cycleStartMusic = context.cycleStartMusic;
        kept.cycleEndMusic = context.cycleEndMusic;
    }
    if ((context.state & kTempoValid) && std::isfinite(context.tempo) && context.tempo > 0.0)
        kept.tempo = context.tempo;
    // A numerator or denominator of zero or below leaves the previous time signature in place.
    if ((context.state & kTimeSigValid) && context.timeSigNumerator > 0 && context.timeSigDenominator > 0) {
        kept.timeSigNumerator = context.timeSigNumerator;
        kept.timeSigDenominator = context.timeSigDenominator;
    }
    if (context.state & kChordValid)
        kept.chord = context.chord;
    if (context.state & kSmpteValid) {
        kept.smpteOffsetSubframes = context.smpteOffsetSubframes;
        kept.frameRate = context.frameRate;
    }
    if (context.state & kClockValid)
        kept.samplesToNextClock = context.samplesToNextClock;
    haveTransport_ = true;
}

void IEffectVST3::ApplyParameterChanges(IParameterChanges* changes) {
    // Only the last point of each queue is used, and it is applied at the start of the block.
    // Points at offsets 0, 128 and 256 therefore apply just the value at 256. NaN values are
    // skipped, and the rest are clamped to 0..1.
    const int32_t count = changes->getParameterCount();
    for (int32_t q = 0; q < count; ++q) {
        IParamValueQueue* queue = changes->getParameterData(q);
        if (!queue)
            continue;
        const int32_t points = queue->getPointCount();
        int32_t offset = 0;
        double value = 0.0;
        if (points <= 0 || queue->getPoint(points - 1, offset, value) != kResultOk || std::isnan(value))
            continue;
        value = std::clamp(value, 0.0, 1.0);
        const ParamID id = queue->getParameterId();
        if (id == kBypassParamId) {
            // The bypass switches on above 0.5, so 0.5 itself means not bypassed. The raw value is
            // stored for reading back.
            SetBypassed(value > 0.5);
            bypassValue_.store(value, std::memory_order_relaxed);
        } else if (id == kPresetParamId) {
            presetValue_.store(value, std::memory_order_relaxed);
            // Recalled outside the audio thread, by the host's next call that may load a state.
            if (PresetCount() > 0)
                requestedPreset_.store(PresetIndexFor(value), std::memory_order_relaxed);
        } else if (id < static_cast<ParamID>(ParameterCount())) {
            ApplyHostParameterChange(static_cast<int32_t>(id), value, true);
        }
    }
}

void IEffectVST3::ApplyMidiEvents(IEventList* events) {
    // Only note-on and note-off become MIDI messages; every other event type is skipped. The
    // channel is masked to 4 bits, the pitch to 7 bits, and each message keeps the event's sample
    // offset.
    const int32_t count = events->getEventCount();
    for (int32_t i = 0; i < count; ++i) {
        Event event{};
        if (events->getEvent(i, event) != kResultOk)
            continue;
        MidiMessage message{};
        message.sampleOffset = event.sampleOffset;
        if (event.type == Event::kNoteOnEvent) {
            message.status = static_cast<uint8_t>(0x90 + (event.noteOn.channel & 0x0F));
            message.data1 = static_cast<uint8_t>(event.noteOn.pitch & 0x7F);
            const float velocity =
                std::isnan(event.noteOn.velocity) ? 0.0f : std::clamp(event.noteOn.velocity, 0.0f, 1.0f);
            // Velocity is truncated, not rounded: 0.5 gives 63.5 and then 63, 1.0 gives 127, and
            // NaN gives 0. Note-off velocity is always sent as 0.
            message.data2 = static_cast<uint8_t>(std::trunc(velocity * 127.0f));
        } else if (event.type == Event::kNoteOffEvent) {
            message.status = static_cast<uint8_t>(0x80 + (event.noteOff.channel & 0x0F));
            message.data1 = static_cast<uint8_t>(event.noteOff.pitch & 0x7F);
            message.data2 = 0;
        } else {
            continue;
        }
        OnMidiMessage(&message);
    }
}

void IEffectVST3::ConnectInputs(const ProcessData& data, bool doubles) {
    const int32_t inputs = InputCount();
    int32_t connected = 0;
    if (data.numInputs > 0 && data.inputs) {
        const AudioBusBuffers& bus = data.inputs[0];
        void* const* buffers = ChannelBuffers(bus, doubles);
        // Channels are taken in order up to the first missing buffer.
        const int32_t offered = buffers ? std::min(std::max(bus.numChannels, 0), inputs) : 0;
        while (connected < offered && buffers[connected])
            ++connected;
    } else {
        // Without an input bus the inputs read silence, never an earlier call's buffers.
        ClearChannelScratch();
    }
    for (int32_t i = 0; i < inputs; ++i) {
        InputChannel* channel = InputChannelAt(i);
        const bool wasConnected = channel->connected;
        channel->connected = i < connected;
        // A channel the host stopped feeding reads silence, not the last block it was given.
        if (wasConnected && !channel->connected && channel->Scratch() && BlockSize() > 0)
            std::fill_n(channel->Scratch(), BlockSize(), 0.0);
        *channel->source =
            channel->connected && doubles ? data.inputs[0].channelBuffers64[i] : channel->Scratch();
    }
}

void IEffectVST3::DisconnectOutputs() {
    // The float destination is cleared and the double destination reset to scratch, so an unwired
    // output writes into scratch and never into a host buffer.
    for (int32_t i = 0; i < OutputCount(); ++i) {
        OutputChannel* channel = OutputChannelAt(i);
        channel->connected = false;
        channel->floatDestination = nullptr;
        *channel->destination = channel->Scratch();
    }
}

void IEffectVST3::ConnectOutputs(const ProcessData& data, bool doubles) {
    // Outputs are reset on every call, so wiring from an earlier call never survives into this
    // one.
    DisconnectOutputs();
    const int32_t outputs = OutputCount();
    if (data.numOutputs <= 0 || !data.outputs)
        return;
    int64_t first = 0;
    // Host output buses are laid end to end over the effect's channels. An instrument with 4
    // outputs and two stereo buses maps bus 0 to channels 0 and 1 and bus 1 to channels 2 and 3.
    for (int32_t b = 0; b < data.numOutputs && first < outputs; ++b) {
        const AudioBusBuffers& bus = data.outputs[b];
        const int32_t channels = std::max(bus.numChannels, 0);
        const bool active = b < static_cast<int32_t>(audioOutputs_.size()) &&
                            audioOutputs_[b]->active.load(std::memory_order_relaxed);
        void* const* buffers = ChannelBuffers(bus, doubles);
        const int64_t end = std::min<int64_t>(first + channels, outputs);
        for (int64_t c = first; c < end; ++c) {
            // An inactive bus or a missing buffer leaves the channel on scratch, but the bus's
            // channels still count toward the next bus's first channel.
            void* buffer = active && buffers ? buffers[c - first] : nullptr;
            if (!buffer)
                continue;
            OutputChannel* channel = OutputChannelAt(static_cast<int32_t>(c));
            channel->connected = true;
            // 64-bit buffers replace the double destination directly, while 32-bit buffers are
            // kept as a float destination beside it.
            if (doubles)
                *channel->destination = static_cast<double*>(buffer);
            else
                channel->floatDestination = static_cast<float*>(buffer);
        }
        first += channels;
    }
}

void IEffectVST3::FillUnwrittenOutputs(const ProcessData& data, bool processed) {
    // A processed call leaves only the channels beyond the plug-in's outputs; a call that could not be
    // processed (before setup, or in the other sample size) passes the first input bus through channel for
    // channel. Whatever has no input is silenced, so no stale buffer contents go out.
    const int32_t frames = data.numSamples;
    const bool doubles = data.symbolicSampleSize == kSample64;
    if (frames <= 0 || data.numOutputs <= 0 || !data.outputs ||
        (!doubles && data.symbolicSampleSize != kSample32))
        return;
    // Each channel copy covers the whole block; 256 frames of floats make 1024 bytes.
    const size_t bytes = static_cast<size_t>(frames) * (doubles ? sizeof(double) : sizeof(float));
    const AudioBusBuffers* input = !processed && data.numInputs > 0 && data.inputs ? data.inputs : nullptr;
    void* const* inputBuffers = input ? ChannelBuffers(*input, doubles) : nullptr;
    const int64_t inputChannels = inputBuffers ? std::max(input->numChannels, 0) : 0;
    // Host buses beyond the plug-in's own bus list are never touched.
    const int32_t buses = std::min(data.numOutputs, static_cast<int32_t>(audioOutputs_.size()));
    int64_t first = 0;
    for (int32_t b = 0; b < buses; ++b) {
        const AudioBusBuffers& bus = data.outputs[b];
        const int32_t channels = std::max(bus.numChannels, 0);
        void* const* buffers = ChannelBuffers(bus, doubles);
        // Inactive buses are left untouched, like the buses ConnectOutputs does not wire.
        if (buffers && audioOutputs_[b]->active.load(std::memory_order_relaxed)) {
            for (int32_t c = 0; c < channels; ++c) {
                const int64_t channel = first + c;
                void* out = buffers[c];
                if (!out || (processed && channel < OutputCount() &&
                             OutputChannelAt(static_cast<int32_t>(channel))->connected))
                    continue;
                const void* in = channel < inputChannels ? inputBuffers[channel] : nullptr;
                // A host processing in place already has the input in the output, so that copy is
                // skipped; memmove also tolerates overlapping buffers.
                if (in == out)
                    continue;
                if (in)
                    std::memmove(out, in, bytes);
                else
                    std::memset(out, 0, bytes);
            }
        }
        first += channels;
    }
}

tresult IEffectVST3::process(ProcessData& data) {
    try {
        return ProcessUnderLock(data);
    } catch (...) {
        // An exception would skip the reset at the end of ProcessUnderLock. Clearing here keeps
        // later edits from adding points to this call's queue after the call ends.
        outputChanges_ = nullptr;
        return kInternalError;
    }
}

tresult IEffectVST3::ProcessUnderLock(ProcessData& data) {
    // Edits that start in the call go to its output parameter changes instead of the component handler.
    ProcessingScope scope(this);
    outputChanges_ = data.outputParameterChanges;
    // Transport is handled first, then parameters and MIDI, then audio. The block therefore runs
    // with this call's bypass state and parameter values.
    if (data.processContext)
        KeepTransport(*data.processContext);
    else
        MoveKeptTransportOn();
    // The frame count is saved for the next call, so a call without a context can move the kept
    // transport forward by this block's length.
    framesSinceTransport_ = std::max(data.numSamples, 0);
    if (data.inputParameterChanges)
        ApplyParameterChanges(data.inputParameterChanges);
    if (TakesMidi() && data.inputEvents)
        ApplyMidiEvents(data.inputEvents);

    // Audio is measured only in the sample size that processing was set up for; a call in another size (or
    // before any setup) is passed through as it is.
    const int32_t frames = data.numSamples;
    // Zero-frame calls, calls before setup and calls in the other sample size skip the effect
    // entirely and rely on FillUnwrittenOutputs.
    const bool processed = setupDone_ && frames > 0 && data.symbolicSampleSize == setup_.symbolicSampleSize;
    if (processed) {
        const bool doubles = setup_.symbolicSampleSize == kSample64;
        ConnectInputs(data, doubles);
        ConnectOutputs(data, doubles);
        if (doubles) {
            ProcessDoubleBlock(frames, Bypassed());
        } else {
            float** buffers = data.numInputs > 0 && data.inputs ? data.inputs[0].channelBuffers32 : nullptr;
            ProcessFloatBlock(0, InputCount(), buffers, frames, Bypassed());
        }
    }
    FillUnwrittenOutputs(data, processed);
    outputChanges_ = nullptr;
    return kResultOk;
}

// ---- Host services ----

void IEffectVST3::BeginParameterEdit(int32_t index) {
    // Begin and end edit notices are dropped inside processing, since the host learns of those
    // changes from the call's output queues.
    if (!ProcessingScope::Inside(this) && componentHandler_)
        componentHandler_->beginEdit(static_cast<ParamID>(index));
}

void IEffectVST3::PerformParameterEdit(int32_t index, double normalised) {
    if (ProcessingScope::Inside(this)) {
        // On the audio thread the host hears of the change through the call's output parameter changes.
        int32_t queueIndex = 0;
        int32_t pointIndex = 0;
        const ParamID id = static_cast<ParamID>(index);
        // Each edit on the audio thread adds one point at sample offset 0 to the queue for that
        // parameter id. With no output changes object, the edit goes unreported.
        IParamValueQueue* queue = outputChanges_ ? outputChanges_->addParameterData(id, queueIndex) : nullptr;
        if (queue)
            queue->addPoint(0, normalised, pointIndex);
        return;
    }
    // Outside processing an edit is the user's, made in the editor.
    if (!componentHandler_)
        return;
    componentHandler_->performEdit(static_cast<ParamID>(index), normalised);
    // After the handler takes the edit, the host is asked to mark the project as changed.
    MarkHostStateChanged();
}

// Callers must have checked componentHandler_ for null first. IComponentHandler2 is optional, so
// if the handler lacks it the state is simply not marked.
void IEffectVST3::MarkHostStateChanged() {
    IComponentHandler2* handler2 = nullptr;
    if (componentHandler_->queryInterface(IComponentHandler2::iid.bytes,
                                          reinterpret_cast<void**>(&handler2)) != kResultOk ||
        !handler2)
        return;
    handler2->setDirty(1);
    handler2->release();
}

void IEffectVST3::EndParameterEdit(int32_t index) {
    if (!ProcessingScope::Inside(this) && componentHandler_)
        componentHandler_->endEdit(static_cast<ParamID>(index));
}

bool IEffectVST3::IsOfflineRender() {
    return setup_.processMode == kOffline;
}

int32_t IEffectVST3::CurrentSamplePosition() {
    // Positions outside the int32 range are clamped, so 3,000,000,000 samples gives 2147483647.
    return static_cast<int32_t>(std::clamp<int64_t>(transport_.projectTimeSamples, INT32_MIN, INT32_MAX));
}

void IEffectVST3::FillTransportInfo(TransportInfo* info) {
    // Before the host passed any context the record keeps its defaults.
    if (!info || !haveTransport_)
        return;
    const ProcessContext& kept = transport_;
    if (kept.tempo > 0.0)
        info->tempo = kept.tempo;
    info->samplePosition = static_cast<double>(kept.projectTimeSamples);
    // Positions the host does not vouch for in this call stay as they were, as in the VST2 binding: a
    // never-reported musical position of 0 would be taken for one.
    if (kept.state & kProjectTimeMusicValid)
        info->musicalPosition = kept.projectTimeMusic;
    if (kept.state & kBarPositionValid)
        info->lastBarPosition = kept.barPositionMusic;
    if (kept.state & kCycleValid) {
        info->loopStart = kept.cycleStartMusic;
        info->loopEnd = kept.cycleEndMusic;
    }
    if (kept.timeSigDenominator > 0) {
        info->numerator = kept.timeSigNumerator;
        info->denominator = kept.timeSigDenominator;
    }
    // Playing and looping are always set from the latest state bits, unlike the positions above.
    info->playing = (kept.state & kPlaying) != 0;
    info->looping = (kept.state & kCycleActive) != 0;
}

void IEffectVST3::ChangeLatency(int32_t frames) {
    const int32_t before = Latency();
    IEffectBase::ChangeLatency(frames);
    // The host is asked to restart only when the value really changed and never from the audio
    // thread. Setting 64 when it was already 64 sends nothing.
    if (Latency() != before && componentHandler_ && !ProcessingScope::Inside(this))
        componentHandler_->restartComponent(kLatencyChanged);
}

void IEffectVST3::OpenHostContextMenu(int32_t paramIndex, int32_t x, int32_t y) {
    // A context menu needs both a handler and a view holding the editor, and the handler must
    // offer IComponentHandler3. The menu and the handler interface are both released afterwards.
    if (!componentHandler_ || !editorView_)
        return;
    IComponentHandler3* handler3 = nullptr;
    if (componentHandler_->queryInterface(IComponentHandler3::iid.bytes,
                                          reinterpret_cast<void**>(&handler3)) != kResultOk ||
        !handler3)
        return;
    const ParamID id = static_cast<ParamID>(paramIndex);
    IContextMenu* menu = handler3->createContextMenu(editorView_, &id);
    if (menu) {
        menu->popup(x, y);
        menu->release();
    }
    handler3->release();
}

// ---- Views ----

void IEffectVST3::AddView(IEffectVST3View* view) {
    // Nothing prevents a second entry for the same view, and RemoveView erases only the first
    // match.
    views_.push_back(view);
}

void IEffectVST3::RemoveView(IEffectVST3View* view) {
    const auto found = std::find(views_.begin(), views_.end(), view);
    if (found != views_.end())
        views_.erase(found);
    // The editor slot is freed even if the view was not in the list.
    ReleaseEditor(view);
}

bool IEffectVST3::ClaimEditor(IEffectVST3View* view) {
    // Only one view holds the editor at a time. The holder may claim it again, but any other view
    // is refused until ReleaseEditor or RemoveView frees the slot.
    if (editorView_ && editorView_ != view)
        return false;
    editorView_ = view;
    return true;
}

void IEffectVST3::ReleaseEditor(IEffectVST3View* view) {
    if (editorView_ == view)
        editorView_ = nullptr;
}

void IEffectVST3::RequestEditorResize(int32_t width, int32_t height) {
    // A resize needs both an editor and a view that has claimed it, and it is forwarded to that
    // view.
    if (!Editor() || !editorView_)
        return;
    editorView_->RequestResize(width, height);
}

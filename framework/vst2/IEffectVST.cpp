/*
 * Connects an IEffectBase plug-in to a VST2 host through the AEffect record. The constructor fills
 * the record with static callbacks and the plug-in's counts and flags, and each callback finds its
 * instance through FromEffect and runs inside Guarded, so exceptions come back as zero. Chunk and
 * program opcodes hold the preset lock, processing changes take the plug-in lock only for the
 * change, and most other opcodes run in Dispatch under the plug-in lock. A process callback lends
 * the host's buffers to the channels in BeginBlock and takes them back in EndBlock. Parameter
 * edits made while processing are parked per parameter and sent from a later dispatcher call.
 */
#include "framework/vst2/IEffectVST.h"

#include "framework/DecimalText.h"
#include "framework/IParameter.h"
#include "framework/ProcessingScope.h"
#include "framework/Trace.h"
#include "framework/graphics/IEffectGUIResize.h"
#include "framework/graphics/IGraphics.h"
#include "framework/vst2/ChunkHeader.h"
#include "platform/Window.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

using namespace vst2;

namespace {

constexpr VstIntPtr kIdentifyAnswer = 0x4E764566; // 'NvEf'
// CanDo's answer to the two Cockos extension queries.
constexpr VstIntPtr kCockosAnswer = 0xBEEF0000;
constexpr VstIntPtr kVendorSpecificAnswer = 0xBEEF;
// Texts read from the host are never read beyond this many bytes.
constexpr size_t kHostTextLimit = 256;

// Copies text into a host buffer of limit bytes, cut at a whole UTF-8 character and always terminated.
void CopyToHost(void* ptr, const char* text, size_t limit) {
    // A null buffer or zero limit leaves everything unwritten; a null text writes an empty string.
    if (!ptr || limit == 0)
        return;
    char* out = static_cast<char*>(ptr);
    size_t length = text ? strnlen(text, limit) : 0;
    // Text that fills the buffer is cut to limit - 1 bytes, then moved back while the first
    // dropped byte is a UTF-8 continuation byte; e.g. limit 4 and bytes 'a', 'b', 0xC3, 0xA9:
    // length 3 steps back to 2 and the host gets "ab".
    if (length >= limit) {
        length = limit - 1;
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    if (length > 0)
        std::memcpy(out, text, length);
    out[length] = '\0';
}

// A text from the host, read up to limit - 1 bytes, in a terminated buffer of ours.
struct HostText {
    // The pointer must not be null; every caller here checks it first. Reading stops at the first
    // zero byte or after min(limit, 256) - 1 bytes, whichever comes first.
    HostText(const void* ptr, size_t limit) {
        const char* in = static_cast<const char*>(ptr);
        const size_t length = strnlen(in, std::min(limit, sizeof text) - 1);
        std::memcpy(text, in, length);
        text[length] = '\0';
    }
    char text[kHostTextLimit] = {};
};

int32_t SpeakerArrangementType(int32_t channels) {
    switch (channels) {
    case 0:
        return kSpeakerArrEmpty;
    case 1:
        return kSpeakerArrMono;
    case 2:
        return kSpeakerArrStereo;
    default:
        return kSpeakerArrUserDefined;
    }
}

// Saturates instead of wrapping, e.g. 40000 becomes 32767, since the editor rect takes 16-bit
// edges.
int16_t ToInt16(int32_t v) {
    return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}

// Runs the callback and turns any exception into the fallback, whose type is the callback's return
// type, so nothing thrown reaches the host through the callbacks below.
template <typename Callback> auto Guarded(Callback&& callback, decltype(callback()) fallback) {
    try {
        return callback();
    } catch (...) {
        return fallback;
    }
}

} // namespace

// The lambda builds a copy of the config marked as VST2 before the base is constructed; the
// counts, names and flags read below come from that base.
IEffectVST::IEffectVST(audioMasterCallback host, const EffectConfig& config)
    : IEffectBase([&] {
          EffectConfig vst2Config = config;
          vst2Config.apiKind = ApiKind::Vst2;
          return vst2Config;
      }()),
      host_(host) {
    effect_.magic = kEffectMagic;
    effect_.dispatcher = VSTDispatcher;
    effect_.process = VSTProcessAdding;
    effect_.setParameter = VSTParamSet;
    effect_.getParameter = VSTParamGet;
    effect_.numPrograms = PresetCount();
    effect_.numParams = ParameterCount();
    effect_.numInputs = InputCount();
    effect_.numOutputs = OutputCount();
    effect_.flags = effFlagsCanReplacing | effFlagsProgramChunks | effFlagsCanDoubleReplacing;
    if (LegalIO(1, -1))
        effect_.flags |= effFlagsCanMono;
    effect_.ioRatio = 1.0f;
    effect_.object = this;
    effect_.uniqueID = UniqueCode();
    effect_.version = DecimalVersion();
    effect_.processReplacing = VSTProcessFloat;
    effect_.processDoubleReplacing = VSTProcessDouble;

    inputArrangement_.type = SpeakerArrangementType(InputCount());
    inputArrangement_.numChannels = InputCount();
    outputArrangement_.type = SpeakerArrangementType(OutputCount());
    outputArrangement_.numChannels = OutputCount();

    // Every channel starts connected; ApplySpeakerArrangement and BeginBlock may clear the flag
    // later.
    for (int32_t i = 0; i < InputCount(); ++i)
        InputChannelAt(i)->connected = true;
    for (int32_t i = 0; i < OutputCount(); ++i)
        OutputChannelAt(i)->connected = true;
    // blockInputs_ gathers one block's float input buffers; the two saved arrays keep the
    // connection flags that EndBlock restores.
    blockInputs_ = std::make_unique<float*[]>(static_cast<size_t>(InputCount()) + 1);
    savedInputConnected_ = std::make_unique<bool[]>(static_cast<size_t>(InputCount()) + 1);
    savedOutputConnected_ = std::make_unique<bool[]>(static_cast<size_t>(OutputCount()) + 1);
    // One slot per parameter, holding either the bit pattern of a normalised value waiting to be
    // sent or kNoPendingEdit.
    pendingEdits_ = std::make_unique<std::atomic<uint64_t>[]>(static_cast<size_t>(ParameterCount()));
    for (int32_t i = 0; i < ParameterCount(); ++i)
        pendingEdits_[i].store(kNoPendingEdit, std::memory_order_relaxed);
    // Block size in force until the host sends effSetBlockSize.
    IEffectBase::ChangeBlockSize(1024);
}

IEffectVST::~IEffectVST() {
    // The editor's window is a child of the host's window: it goes first.
    if (Editor() && Editor()->IsWindowOpen())
        Editor()->CloseWindow();
    parentWindow_.Release();
}

// A null record, or one whose magic does not match, gives null; each callback then does nothing
// and returns its zero value.
IEffectVST* IEffectVST::FromEffect(AEffect* effect) {
    if (!effect || effect->magic != kEffectMagic)
        return nullptr;
    return static_cast<IEffectVST*>(effect->object);
}

// Without a host callback every query answers 0, which the callers below read as no answer.
VstIntPtr IEffectVST::CallHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    return host_ ? host_(&effect_, opcode, index, value, ptr, opt) : 0;
}

// ---- Effect-record callbacks ----

VstIntPtr IEffectVST::VSTDispatcher(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                    void* ptr, float opt) {
    return Guarded(
        [&]() -> VstIntPtr {
            IEffectVST* self = FromEffect(effect);
            if (!self)
                return 0;
            // The editor closes under the plug-in lock, then the instance deletes itself; nothing
            // after the delete touches self.
            if (opcode == effClose) {
                {
                    RecursiveLockGuard guard(self->PluginLock());
                    self->CloseEditor();
                }
                // The lock is a member: nothing touches it once the object is gone.
                delete self;
                return 0;
            }
            // Edits made inside processing reach the host from here, off the audio thread: not from a call
            // made inside a process callback, nor from effProcessEvents (the host sends it from its audio
            // thread). effClose returned above: the instance is going away.
            if (opcode != effProcessEvents && !ProcessingScope::Inside(self))
                self->DeliverPendingEdits();
            if (opcode == effEditIdle) {
                // Drawing takes the editor's own lock; the plug-in lock stays free for the audio thread.
                self->EditIdle();
                return 0;
            }
            // The chunk calls and the program changes take the plug-in lock only briefly, not around the
            // copies of the plug-in's state or of the host's bytes; the presets' states are under the preset
            // lock. The presets' names and the current preset are read under the plug-in lock alone. The
            // processing changes hold it for the change, not for the processing reset that follows.
            if (opcode == effGetChunk)
                return self->GetChunk(index, ptr);
            if (opcode == effSetChunk)
                return self->SetChunk(index, value, ptr);
            if (opcode == effSetProgram || opcode == effSetProgramName)
                return self->ChangeProgram(opcode, value, ptr);
            if (opcode == effSetSampleRate || opcode == effSetBlockSize || opcode == effMainsChanged)
                return self->ChangeProcessing(opcode, value, opt);
            RecursiveLockGuard guard(self->PluginLock());
            return self->Dispatch(opcode, index, value, ptr, opt);
        },
        VstIntPtr{0});
}

template <typename Sample, typename Process>
void IEffectVST::ProcessHostBlock(AEffect* effect, Sample** inputs, Sample** outputs, VstInt32 frames,
                                  Process&& process) {
    Guarded(
        [&] {
            IEffectVST* self = FromEffect(effect);
            // An unknown record or an empty block returns before any buffer is touched.
            if (!self || frames <= 0)
                return 0;
            // While this scope lives, the edit calls park values instead of calling the host; it
            // ends only after EndBlock has put the scratch buffers back.
            ProcessingScope processing(self);
            self->BeginBlock(inputs, outputs);
            process(*self);
            self->EndBlock();
            return 0;
        },
        0);
}

// The float callbacks pass the input buffers that BeginBlock gathered in blockInputs_; this one
// calls ProcessAddToFloatOutputs.
void IEffectVST::VSTProcessAdding(AEffect* effect, float** inputs, float** outputs, VstInt32 frames) {
    ProcessHostBlock(effect, inputs, outputs, frames, [frames](IEffectVST& self) {
        self.ProcessAddToFloatOutputs(0, self.InputCount(), self.blockInputs_.get(), frames);
    });
}

void IEffectVST::VSTProcessFloat(AEffect* effect, float** inputs, float** outputs, VstInt32 frames) {
    ProcessHostBlock(effect, inputs, outputs, frames, [frames](IEffectVST& self) {
        self.ProcessFloatBlock(0, self.InputCount(), self.blockInputs_.get(), frames, false);
    });
}

// BeginBlock has already pointed the double channels at the host's buffers, so only the frame
// count is passed.
void IEffectVST::VSTProcessDouble(AEffect* effect, double** inputs, double** outputs, VstInt32 frames) {
    ProcessHostBlock(effect, inputs, outputs, frames,
                     [frames](IEffectVST& self) { self.ProcessDoubleBlock(frames, false); });
}

// Reads the normalised value under the plug-in lock; an index without a parameter gives 0.
float IEffectVST::VSTParamGet(AEffect* effect, VstInt32 index) {
    return Guarded(
        [&] {
            IEffectVST* self = FromEffect(effect);
            if (!self)
                return 0.0f;
            RecursiveLockGuard guard(self->PluginLock());
            IParameter* parameter = self->ParameterAt(index);
            return parameter ? static_cast<float>(parameter->NormalizedValue()) : 0.0f;
        },
        0.0f);
}

void IEffectVST::VSTParamSet(AEffect* effect, VstInt32 index, float value) {
    Guarded(
        [&] {
            // The host's value goes to ApplyHostParameterChange with true; the text path in
            // StringToParameter passes false.
            if (IEffectVST* self = FromEffect(effect))
                self->ApplyHostParameterChange(index, value, true);
            return 0;
        },
        0);
}

// ---- Processing ----

template <typename Sample> void IEffectVST::BeginBlock(Sample** inputs, Sample** outputs) {
    // Asked again on every block for as long as the plug-in takes MIDI.
    if (TakesMidi())
        CallHost(audioMasterWantMidi);
    // Connected channels take the host's buffers in order; a channel whose buffer is null is disconnected
    // for this block and reads silence.
    int32_t next = 0;
    // next walks the host's array and advances only for connected channels, while taken fills
    // blockInputs_ without gaps; e.g. with three inputs and input 1 disconnected, input 0 gets
    // inputs[0] and input 2 gets inputs[1].
    int32_t taken = 0;
    for (int32_t i = 0; i < InputCount(); ++i) {
        InputChannel* channel = InputChannelAt(i);
        // Saved before this block may clear it, so that EndBlock can restore the arrangement the
        // host set.
        savedInputConnected_[i] = channel->connected;
        if (!channel->connected)
            continue;
        Sample* buffer = inputs ? inputs[next] : nullptr;
        ++next;
        if (!buffer) {
            channel->connected = false;
            // The scratch buffer is zeroed for BlockSize samples so the disconnected channel reads
            // silence.
            if (channel->Scratch())
                std::fill_n(channel->Scratch(), BlockSize(), 0.0);
            *channel->source = channel->Scratch();
            continue;
        }
        // Double blocks read the host's buffer in place; float buffers are gathered for the float
        // process call.
        if constexpr (std::is_same_v<Sample, double>)
            *channel->source = buffer;
        else
            blockInputs_[taken++] = buffer;
    }
    next = 0;
    for (int32_t i = 0; i < OutputCount(); ++i) {
        OutputChannel* channel = OutputChannelAt(i);
        savedOutputConnected_[i] = channel->connected;
        // Cleared on every block so that a float destination never carries over from an earlier
        // block or into a double block.
        channel->floatDestination = nullptr;
        if (!channel->connected)
            continue;
        Sample* buffer = outputs ? outputs[next] : nullptr;
        ++next;
        if (!buffer) {
            channel->connected = false;
            *channel->destination = channel->Scratch();
        } else if constexpr (std::is_same_v<Sample, double>) {
            *channel->destination = buffer;
        } else {
            // For float outputs the plug-in writes its scratch buffer, and floatDestination holds
            // the host's buffer for the float process call.
            channel->floatDestination = buffer;
            *channel->destination = channel->Scratch();
        }
    }
}

// Undoes BeginBlock: flags return to their saved values and every channel points back at its
// scratch buffer, so no host pointer is kept past the block.
void IEffectVST::EndBlock() {
    for (int32_t i = 0; i < InputCount(); ++i) {
        InputChannel* channel = InputChannelAt(i);
        channel->connected = savedInputConnected_[i];
        *channel->source = channel->Scratch();
    }
    for (int32_t i = 0; i < OutputCount(); ++i) {
        OutputChannel* channel = OutputChannelAt(i);
        channel->connected = savedOutputConnected_[i];
        *channel->destination = channel->Scratch();
        channel->floatDestination = nullptr;
    }
}

// ---- Dispatcher ----

VstIntPtr IEffectVST::Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    switch (opcode) {
    case effOpen:
        // InitForHost does its setup only on the first effOpen; NotifyAllParametersChanged runs on
        // every one.
        InitForHost();
        NotifyAllParametersChanged();
        return 0;
    case effGetProgram:
        return CurrentPresetIndex();
    case effGetProgramName:
        CopyToHost(ptr, PresetNameAt(CurrentPresetIndex()), kVstMaxProgNameLen);
        return 0;
    case effGetParamLabel:
        if (IParameter* parameter = ParameterAt(index))
            CopyToHost(ptr, parameter->HostUnitLabel(), kVstMaxParamStrLen);
        return 0;
    case effGetParamDisplay:
        // The current value is formatted into a local buffer, then cut to the host's
        // parameter-string size.
        if (IParameter* parameter = ParameterAt(index); parameter && ptr) {
            char text[IParameter::kDisplayTextSize];
            parameter->FormatDisplayTextFor(parameter->Value(), false, text, true);
            CopyToHost(ptr, text, kVstMaxParamStrLen);
        }
        return 0;
    case effGetParamName:
        if (IParameter* parameter = ParameterAt(index))
            CopyToHost(ptr, parameter->Name(), kParamNameBytes);
        return 0;
    case effEditGetRect:
        // The host gets a pointer to editRect_, which lives as long as the instance and is kept up
        // to date by AttachEditor and RequestEditorResize.
        if (!ptr || !Editor())
            return 0;
        *static_cast<ERect**>(ptr) = &editRect_;
        return 1;
    case effEditOpen:
        return OpenEditor(ptr) ? 1 : 0;
    case effEditClose:
        // Without an editor the close is refused with 0.
        if (!Editor())
            return 0;
        CloseEditor();
        return 1;
    case effIdentify:
        return kIdentifyAnswer;
    case effProcessEvents:
        return ProcessEvents(ptr);
    case effCanBeAutomated:
        return 1;
    case effString2Parameter:
        return StringToParameter(index, static_cast<const char*>(ptr));
    case effGetProgramNameIndexed: {
        if (!ptr)
            return 0;
        const char* name = PresetNameAt(index);
        CopyToHost(ptr, name, kVstMaxProgNameLen);
        // Answers 1 only when the preset at that index has a non-empty name.
        return name[0] != '\0' ? 1 : 0;
    }
    case effGetInputProperties:
        return PinProperties(index, ptr, true);
    case effGetOutputProperties:
        return PinProperties(index, ptr, false);
    case effGetPlugCategory:
        return IsInstrument() ? kPlugCategSynth : kPlugCategEffect;
    case effSetSpeakerArrangement:
        // value carries the input arrangement and ptr the output one; a null one is skipped, and
        // the answer is 1 either way.
        ApplySpeakerArrangement(reinterpret_cast<const VstSpeakerArrangement*>(value), true);
        ApplySpeakerArrangement(static_cast<const VstSpeakerArrangement*>(ptr), false);
        return 1;
    case effGetEffectName:
        CopyToHost(ptr, EffectName(), kVstMaxEffectNameLen);
        // Name, vendor and product answer 1 only when the host gave a buffer.
        return ptr ? 1 : 0;
    case effGetVendorString:
        CopyToHost(ptr, MakerName(), kVstMaxVendorStrLen);
        return ptr ? 1 : 0;
    case effGetProductString:
        CopyToHost(ptr, ProductName(), kVstMaxProductStrLen);
        return ptr ? 1 : 0;
    case effGetVendorVersion:
        return effect_.version;
    case effVendorSpecific:
        return VendorSpecific(index, value, ptr, opt);
    case effCanDo:
        return CanDo(static_cast<const char*>(ptr));
    case effGetTailSize:
        return TailSize();
    case effGetVstVersion:
        return kVstVersion;
    case effGetMidiKeyName: {
        if (!ptr)
            return 0;
        auto* key = static_cast<MidiKeyName*>(ptr);
        // The local buffer starts zeroed and its last byte is forced to zero, so the copy stays
        // terminated even when the name fills it.
        char name[sizeof key->keyName] = {};
        const bool named = NameForMidiNote(key->thisKeyNumber, name);
        name[sizeof name - 1] = '\0';
        CopyToHost(key->keyName, name, sizeof key->keyName);
        return named ? 1 : 0;
    }
    case effGetSpeakerArrangement:
        // value and ptr are addresses at which the pointers to the member arrangements are stored;
        // either may be missing.
        if (value)
            *reinterpret_cast<VstSpeakerArrangement**>(value) = &inputArrangement_;
        if (ptr)
            *static_cast<VstSpeakerArrangement**>(ptr) = &outputArrangement_;
        return 1;
    default:
        // effEditIdle and effIdle do nothing here; effSetBypass: the VST2 library has no bypass.
        return 0;
    }
}

// An unknown index gives 0, and a null text gives 1 without any change. A parameter with display
// texts looks the text up among them; any other parses it as a decimal, negated when the display
// is negated, so with NegateDisplay the text "3" sets -3.
VstIntPtr IEffectVST::StringToParameter(VstInt32 index, const char* ptr) {
    IParameter* parameter = ParameterAt(index);
    if (!parameter)
        return 0;
    if (!ptr)
        return 1;
    const HostText text(ptr, kHostTextLimit);
    double value = 0.0;
    if (parameter->DisplayTextCount() == 0) {
        if (!ParseDecimal(text.text, value))
            return 0;
        if (parameter->NegateDisplay())
            value = -value;
    } else if (!parameter->FindDisplayTextValue(text.text, value)) {
        return 0;
    }
    ApplyHostParameterChange(index, value, false);
    return 1;
}

VstIntPtr IEffectVST::PinProperties(VstInt32 index, void* ptr, bool inputs) {
    const int32_t count = inputs ? InputCount() : OutputCount();
    if (!ptr || index < 0 || index >= count)
        return 0;
    auto* pin = static_cast<VstPinProperties*>(ptr);
    pin->flags = kVstPinIsActive;
    // An even pin that has a following pin is flagged stereo: four pins give pairs 0-1 and 2-3,
    // while with three the last pin carries only kVstPinIsActive.
    if (index % 2 == 0 && index + 1 < count)
        pin->flags |= kVstPinIsStereo;
    GrowableString* own = (inputs ? InputBusLabels() : OutputBusLabels()).Get(index);
    char label[kVstMaxLabelLen];
    // A non-empty bus label wins; otherwise the label is numbered from 1, e.g. input index 0 gives
    // "Input 1".
    if (own && own->Get()[0] != '\0')
        std::snprintf(label, sizeof label, "%s", own->Get());
    else
        std::snprintf(label, sizeof label, "%s %d", inputs ? "Input" : "Output", index + 1);
    CopyToHost(pin->label, label, sizeof pin->label);
    return 1;
}

// Null entries and other event types are skipped. A sysex with a negative size, or with a positive
// size but no data, is dropped, and a passed message's data points into the host's event. The
// answer is 1 whenever a list is given.
VstIntPtr IEffectVST::ProcessEvents(const void* ptr) {
    if (!ptr)
        return 0;
    const auto* events = static_cast<const VstEvents*>(ptr);
    for (VstInt32 i = 0; i < events->numEvents; ++i) {
        const VstEvent* event = events->events[i];
        if (!event)
            continue;
        if (event->type == kVstMidiType) {
            const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
            MidiMessage message;
            message.sampleOffset = midi->deltaFrames;
            message.status = static_cast<uint8_t>(midi->midiData[0]);
            message.data1 = static_cast<uint8_t>(midi->midiData[1]);
            message.data2 = static_cast<uint8_t>(midi->midiData[2]);
            OnMidiMessage(&message);
        } else if (event->type == kVstSysExType) {
            const auto* sysex = reinterpret_cast<const VstMidiSysexEvent*>(event);
            if (sysex->dumpBytes < 0 || (sysex->dumpBytes > 0 && !sysex->sysexDump))
                continue;
            SysExMessage message;
            message.sampleOffset = sysex->deltaFrames;
            message.size = sysex->dumpBytes;
            message.data = reinterpret_cast<const uint8_t*>(sysex->sysexDump);
            OnSysExMessage(&message);
        }
    }
    return 1;
}

VstIntPtr IEffectVST::VendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    // value carries the parameter index; one out of range gives no parameter.
    IParameter* parameter =
        value >= 0 && value < ParameterCount() ? ParameterAt(static_cast<int32_t>(value)) : nullptr;
    // Index 7 formats opt for the parameter into ptr; with an unknown parameter ptr is left
    // untouched, yet the answer is still kVendorSpecificAnswer.
    if (index == 7) {
        if (!ptr)
            return 0;
        if (parameter) {
            char text[IParameter::kDisplayTextSize];
            parameter->FormatDisplayTextFor(opt, true, text, true);
            CopyToHost(ptr, text, kVstMaxParamStrLen);
        }
        return kVendorSpecificAnswer;
    }
    // Index 8 answers kVendorSpecificAnswer for a known parameter of any kind but Double, and 0
    // otherwise.
    if (index == 8)
        return parameter && parameter->Kind() != ParameterKind::Double ? kVendorSpecificAnswer : 0;
    return 0;
}

VstIntPtr IEffectVST::CanDo(const char* ptr) {
    if (!ptr)
        return 0;
    const HostText text(ptr, kHostTextLimit);
    TraceCall("IEffectVST::VSTDispatcher", 1394, "VSTCanDo(%s)", text.text);
    // Names must match exactly, case included; an unknown name answers 0.
    const auto is = [&](const char* name) { return std::strcmp(text.text, name) == 0; };
    if (is("receiveVstTimeInfo"))
        return 1;
    // The four MIDI names answer 1 only while the plug-in takes MIDI.
    if (TakesMidi() && (is("sendVstEvents") || is("sendVstMidiEvent") || is("receiveVstEvents") ||
                        is("receiveVstMidiEvent")))
        return 1;
    if (is("hasCockosExtensions") || is("hasCockosViewAsConfig"))
        return kCockosAnswer;
    return 0;
}

void IEffectVST::ApplySpeakerArrangement(const VstSpeakerArrangement* arrangement, bool inputs) {
    if (!arrangement)
        return;
    // The first n channels are connected and the rest disconnected, with a negative count acting
    // as 0; e.g. n 1 with two inputs connects input 0 only. Every channel is pointed back at its
    // scratch buffer.
    const int32_t n = std::max(arrangement->numChannels, 0);
    const int32_t count = inputs ? InputCount() : OutputCount();
    for (int32_t i = 0; i < count; ++i) {
        if (inputs) {
            InputChannel* channel = InputChannelAt(i);
            channel->connected = i < n;
            *channel->source = channel->Scratch();
        } else {
            OutputChannel* channel = OutputChannelAt(i);
            channel->connected = i < n;
            *channel->destination = channel->Scratch();
        }
    }
}

// ---- Editor ----

bool IEffectVST::OpenEditor(void* parent) {
    if (!Editor())
        return false;
    // A second opening without a close moves the editor to the new window.
    CloseEditor();
    // Adopt gives null for a host id it cannot use, and OpenEditorWindow receives that null. If
    // opening fails, the adopted window is released so that none is kept.
    platform::WindowHandle window = parentWindow_.Adopt(reinterpret_cast<uintptr_t>(parent), runLoop_);
    if (!OpenEditorWindow(window)) {
        parentWindow_.Release();
        return false;
    }
    return true;
}

void IEffectVST::CloseEditor() {
    // The editor's window goes before the host window it lives in.
    CloseEditorWindow();
    parentWindow_.Release();
}

void IEffectVST::EditIdle() {
    if (!Editor() || !Editor()->IsWindowOpen())
        return;
    // A window on a windowing system reads its events and paints from its task; the platform core's own
    // messages and timers follow.
    runLoop_.RunTasks();
    platform::PumpMessages();
}

// ---- Programs and chunks ----

std::unique_lock<std::recursive_mutex> IEffectVST::TakePresetLock() {
    // Callers treat a lock that is not owned as failure and answer 0 without touching the presets.
    return LockBeforePluginLock(presetLock_, *PluginLock());
}

VstIntPtr IEffectVST::ChangeProgram(VstInt32 opcode, VstIntPtr value, void* ptr) {
    const auto presets = TakePresetLock();
    if (!presets.owns_lock())
        return 0;
    if (opcode == effSetProgram) {
        // Without state chunks the current preset is updated before a switch; a program number out
        // of range switches nothing.
        if (!StateChunks())
            ModifyCurrentPreset(nullptr);
        if (value >= 0 && value < PresetCount())
            RecallPreset(static_cast<int32_t>(value));
    } else if (ptr) {
        // The name is read up to kVstMaxProgNameLen - 1 bytes.
        const HostText name(ptr, kVstMaxProgNameLen);
        ModifyCurrentPreset(name.text);
        RecursiveLockGuard guard(PluginLock());
        OnPresetsChanged();
    }
    return 0;
}

// A refused sample rate, or a block size that is not positive, is above kMaxBlockSize or is
// refused by ChangeBlockSize, answers 0 without the reset. effMainsChanged always reports the new
// state: switching on returns there, while switching off goes on to the reset. The reset runs
// after the plug-in lock is released, and the answer is always 0.
VstIntPtr IEffectVST::ChangeProcessing(VstInt32 opcode, VstIntPtr value, float opt) {
    {
        RecursiveLockGuard guard(PluginLock());
        switch (opcode) {
        case effSetSampleRate:
            if (!ServesSampleRate(opt))
                return 0;
            SetSampleRate(opt);
            break;
        case effSetBlockSize:
            if (value <= 0 || value > kMaxBlockSize || !ChangeBlockSize(static_cast<int32_t>(value)))
                return 0;
            break;
        default: // effMainsChanged
            OnActiveChanged(value != 0);
            if (value != 0)
                return 0;
            break;
        }
    }
    OnProcessingReset();
    return 0;
}

VstIntPtr IEffectVST::GetChunk(VstInt32 index, void* ptr) {
    if (!ptr)
        return 0;
    const auto presets = TakePresetLock();
    if (!presets.owns_lock())
        return 0;
    // Index 0 is the bank and any other value the program. Each has its own member buffer, which
    // is refilled by the next GetChunk or SetChunk of the same kind.
    StateChunk* chunk = index == 0 ? &bankChunk_ : &programChunk_;
    WriteChunkHeader(chunk);
    // Saving takes the plug-in lock itself, as briefly as the plug-in can; the presets are copied without it.
    bool ok;
    if (index != 0) {
        ok = SaveState(chunk);
    } else {
        // A bank first stores the current state in the current preset, then serialises every
        // preset after the header.
        ok = ModifyCurrentPreset(nullptr) && SerializePresets(chunk);
    }
    // On success *ptr receives the buffer's data and the answer is its size in bytes.
    if (!ok || chunk->Size() <= 0)
        return 0;
    *static_cast<void**>(ptr) = chunk->Data();
    return chunk->Size();
}

VstIntPtr IEffectVST::SetChunk(VstInt32 index, VstIntPtr size, const void* bytes) {
    // Sizes that do not fit int32 are refused before any lock is taken.
    if (!bytes || size <= 0 || size > INT32_MAX)
        return 0;
    const auto presets = TakePresetLock();
    if (!presets.owns_lock())
        return 0;
    StateChunk* chunk = index == 0 ? &bankChunk_ : &programChunk_;
    const int32_t n = static_cast<int32_t>(size);
    // The host may hand back the very bytes effGetChunk gave it (or bytes inside either buffer): copy them
    // aside before the buffer is resized under them.
    std::vector<uint8_t> aside;
    const auto within = [&](const StateChunk& buffer) {
        const auto* begin = buffer.Data();
        const auto* p = static_cast<const uint8_t*>(bytes);
        return begin && p >= begin && p < begin + buffer.Size();
    };
    if (within(programChunk_) || within(bankChunk_)) {
        aside.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + n);
        bytes = aside.data();
    }
    // If the buffer could not grow to n bytes, its previous size is restored and the load is
    // refused.
    const int32_t previous = chunk->ResizeZeroFilled(n);
    if (chunk->Size() != n) {
        chunk->ResizeZeroFilled(previous);
        return 0;
    }
    std::memcpy(chunk->Data(), bytes, static_cast<size_t>(n));

    int32_t position = 0;
    // A chunk without the magic reads as version 0 at position 0, so it loads as plain state even
    // at index 0. A bank loads presets only from version kChunkVersion up.
    const int32_t version = ReadChunkHeader(chunk, &position);
    // Loading and saving take the plug-in lock themselves, as briefly as the plug-in can.
    if (position >= 0) {
        if (index == 0 && version >= kChunkVersion) {
            position = UnserializePresets(chunk, position);
        } else {
            position = LoadState(chunk, position);
            // The loaded state is stored in the current preset as well.
            ModifyCurrentPreset(nullptr);
        }
    }
    RecursiveLockGuard guard(PluginLock());
    // Controls are refreshed, under the plug-in lock, only after a load that did not fail.
    if (position < 0)
        return 0;
    RefreshParameterControls();
    return 1;
}

// ---- Host services ----

// Inside processing the host is not called: begin and end are dropped and a perform leaves its value in the
// parameter's pending slot, sent later by DeliverPendingEdits.
void IEffectVST::BeginParameterEdit(int32_t index) {
    if (!ProcessingScope::Inside(this))
        CallHost(audioMasterBeginEdit, index);
}

// Inside processing, a later edit of the same parameter overwrites its slot, so only the last
// value per parameter reaches the host; indexes out of range are dropped.
void IEffectVST::PerformParameterEdit(int32_t index, double normalised) {
    if (!ProcessingScope::Inside(this)) {
        CallHost(audioMasterAutomate, index, 0, nullptr, static_cast<float>(normalised));
        return;
    }
    if (index >= 0 && index < ParameterCount())
        pendingEdits_[index].store(std::bit_cast<uint64_t>(normalised), std::memory_order_release);
}

void IEffectVST::EndParameterEdit(int32_t index) {
    if (!ProcessingScope::Inside(this))
        CallHost(audioMasterEndEdit, index);
}

void IEffectVST::DeliverPendingEdits() {
    for (int32_t i = 0; i < ParameterCount(); ++i) {
        // The exchange empties the slot in one step, so a value stored meanwhile by the audio
        // thread is either sent now or left for the next delivery. Acquire pairs with the release
        // store in PerformParameterEdit.
        const uint64_t bits = pendingEdits_[i].exchange(kNoPendingEdit, std::memory_order_acquire);
        if (bits == kNoPendingEdit)
            continue;
        // Each parked value reaches the host as a full begin, automate, end sequence.
        CallHost(audioMasterBeginEdit, i);
        CallHost(audioMasterAutomate, i, 0, nullptr, static_cast<float>(std::bit_cast<double>(bits)));
        CallHost(audioMasterEndEdit, i);
    }
}

void IEffectVST::NotifyHostProgramChanged() {
    CallHost(audioMasterUpdateDisplay);
}

bool IEffectVST::IsOfflineRender() {
    return CallHost(audioMasterGetCurrentProcessLevel) == kVstProcessLevelOffline;
}

const VstTimeInfo* IEffectVST::HostTime(VstInt32 filter) {
    // The filter travels in value; the host's answer is taken as a pointer, which is null when it
    // gives none.
    return reinterpret_cast<const VstTimeInfo*>(CallHost(audioMasterGetTime, 0, filter));
}

int32_t IEffectVST::CurrentSamplePosition() {
    const VstTimeInfo* time = HostTime(0);
    // The negated test also catches NaN, so a negative, NaN or missing position gives 0.
    if (!time || !(time->samplePos >= 0.0))
        return 0;
    // Rounded half up and capped at INT32_MAX, e.g. 1234.5 gives 1235.
    return static_cast<int32_t>(std::min(std::trunc(time->samplePos + 0.5), double{INT32_MAX}));
}

void IEffectVST::FillTransportInfo(TransportInfo* info) {
    const VstTimeInfo* time =
        HostTime(kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstCyclePosValid | kVstTimeSigValid);
    // Apart from playing and looping, a field keeps whatever info already held unless the host
    // marks it valid and its value passes the checks.
    if (!time || !info)
        return;
    // The sample position and the transport bits carry no validity flag: a host that answers reports them.
    if (std::isfinite(time->samplePos))
        info->samplePosition = time->samplePos;
    info->playing = (time->flags & kVstTransportPlaying) != 0;
    info->looping = (time->flags & kVstTransportCycleActive) != 0;
    const auto valid = [&](VstInt32 flag) { return (time->flags & flag) != 0; };
    const auto atLeastZero = [](double v) { return std::isfinite(v) && v >= 0.0; };
    if (valid(kVstPpqPosValid) && atLeastZero(time->ppqPos))
        info->musicalPosition = time->ppqPos;
    // A tempo must be above zero; a loop needs both ends to be non-negative; a time signature
    // needs both parts to be positive.
    if (valid(kVstTempoValid) && atLeastZero(time->tempo) && time->tempo > 0.0)
        info->tempo = time->tempo;
    if (valid(kVstBarsValid) && atLeastZero(time->barStartPos))
        info->lastBarPosition = time->barStartPos;
    if (valid(kVstCyclePosValid) && atLeastZero(time->cycleStartPos) && atLeastZero(time->cycleEndPos)) {
        info->loopStart = time->cycleStartPos;
        info->loopEnd = time->cycleEndPos;
    }
    if (valid(kVstTimeSigValid) && time->timeSigNumerator > 0 && time->timeSigDenominator > 0) {
        info->numerator = time->timeSigNumerator;
        info->denominator = time->timeSigDenominator;
    }
}

HostId IEffectVST::QueryHostId() {
    // The id is looked up once and cached from then on.
    if (StoredHostId() != kHostUnknown)
        return StoredHostId();
    char product[256] = {};
    CallHost(audioMasterGetProductString, 0, 0, product);
    // Forced termination, in case the host fills all 256 bytes.
    product[sizeof product - 1] = '\0';
    int32_t hostVersion = 0;
    // The version is asked for only when the host gave a product name; otherwise it stays 0.
    if (product[0] != '\0') {
        const VstIntPtr d = CallHost(audioMasterGetVendorVersion);
        // The host's decimal version is split at 10000 and 100: 10203 gives 1 * 65536 + 2 * 256 +
        // 3 = 66051. A negative answer, or a result above INT32_MAX, gives 0.
        const int64_t version = d < 0 ? 0 : (d / 10000) * 65536 + ((d % 10000) / 100) * 256 + d % 100;
        hostVersion = version <= INT32_MAX ? static_cast<int32_t>(version) : 0;
    }
    const HostId id = HostIdFromName(product);
    SetHostId(id);
    SetHostVersion(hostVersion);
    return id;
}

void IEffectVST::RequestEditorResize(int32_t width, int32_t height) {
    if (!Editor())
        return;
    // ERect runs top, left, bottom, right, so height comes before width; both saturate at 16 bits.
    editRect_ = ERect{0, 0, ToInt16(height), ToInt16(width)};
    // The host resizes its window when it can; otherwise the window it handed over is resized here.
    if (CallHost(audioMasterSizeWindow, width, height) != 1)
        parentWindow_.Resize(width, height);
    // Called whichever way the window was resized.
    OnEditorResized();
}

void IEffectVST::InitForHost() {
    // Runs once per instance; every later effOpen returns here.
    if (hostSetUpDone_)
        return;
    hostSetUpDone_ = true;
    const HostId id = QueryHostId();
    // These hosts hand over more inputs than they fill: only the first two are measured.
    if (id == kHostForte || id == kHostAudition || id == kHostOrion || id == kHostSawStudio)
        DisconnectExtraInputs();
    // The counts are published again because DisconnectExtraInputs may have changed them.
    effect_.numInputs = InputCount();
    effect_.numOutputs = OutputCount();
    inputArrangement_.numChannels = InputCount();
    outputArrangement_.numChannels = OutputCount();
    OnHostDetected();
}

void IEffectVST::AttachEditor(IGraphics* editor) {
    // A null editor is ignored; otherwise the record gains the editor flag and the rect takes the
    // editor's size.
    if (!editor)
        return;
    IEffectBase::AttachEditor(editor);
    effect_.flags |= effFlagsHasEditor;
    editRect_ = ERect{0, 0, ToInt16(editor->Height()), ToInt16(editor->Width())};
}

void IEffectVST::ChangeLatency(int32_t frames) {
    IEffectBase::ChangeLatency(frames);
    // The host reads the latency from the record's initialDelay.
    effect_.initialDelay = Latency();
}

bool IEffectVST::SendMidiToHost(const MidiMessage* message) {
    if (!message)
        return false;
    // The event lives on the stack and is handed over only for this call; the result is true only
    // when the host answers 1.
    VstMidiEvent midi{};
    midi.type = kVstMidiType;
    midi.byteSize = sizeof(VstMidiEvent);
    midi.deltaFrames = message->sampleOffset;
    midi.midiData[0] = static_cast<char>(message->status);
    midi.midiData[1] = static_cast<char>(message->data1);
    midi.midiData[2] = static_cast<char>(message->data2);
    VstEvents events{};
    events.numEvents = 1;
    events.events[0] = reinterpret_cast<VstEvent*>(&midi);
    return CallHost(audioMasterProcessEvents, 0, 0, &events) == 1;
}

bool IEffectVST::SendSysExToHost(const SysExMessage* message) {
    if (!message)
        return false;
    VstMidiSysexEvent sysex{};
    sysex.type = kVstSysExType;
    sysex.byteSize = sizeof(VstMidiSysexEvent);
    sysex.deltaFrames = message->sampleOffset;
    sysex.dumpBytes = message->size;
    // The host gets the message's own bytes rather than a copy, for the duration of this call.
    sysex.sysexDump = reinterpret_cast<char*>(const_cast<uint8_t*>(message->data));
    VstEvents events{};
    events.numEvents = 1;
    events.events[0] = reinterpret_cast<VstEvent*>(&sysex);
    return CallHost(audioMasterProcessEvents, 0, 0, &events) == 1;
}

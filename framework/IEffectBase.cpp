/*
 * Implements the shared effect object: its parameters, preset slots, channel configurations,
 * editor, latency delay line and the audio path between host buffers and ProcessBlockDouble.
 * Construction parses the channel-I/O text and creates one pointer slot per channel; each channel
 * object keeps the address of its slot. ChangeBlockSize must then give every channel a double
 * scratch block before processing runs. The 32-bit and 64-bit paths cut host blocks into slices of
 * at most blockSize_ frames, point the slots at scratch or host memory, and call ProcessSlice.
 * State is one double per parameter followed by the resizing layer's values; each preset slot
 * banks such a state. lock_ guards parameter changes, notices and preset names.
 */
#include "framework/IEffectBase.h"

#include "framework/Trace.h"
#include "framework/graphics/IControl.h"
#include "framework/graphics/IEffectGUIResize.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/LiveEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
// snprintf cuts the text to kNameSize bytes including its terminator; null is written as an empty
// name.
void CopyName(char* field, const char* text) {
    std::snprintf(field, IEffectBase::kNameSize, "%s", text ? text : "");
}

// Sample conversions in groups of four, then the remainder.
template <typename From, typename To> void ConvertSamples(const From* from, To* to, int32_t frames) {
    // For example, 10 frames run the grouped loop for samples 0 to 7; the second loop then
    // converts samples 8 and 9.
    int32_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        to[i] = static_cast<To>(from[i]);
        to[i + 1] = static_cast<To>(from[i + 1]);
        to[i + 2] = static_cast<To>(from[i + 2]);
        to[i + 3] = static_cast<To>(from[i + 3]);
    }
    for (; i < frames; ++i)
        to[i] = static_cast<To>(from[i]);
}

// Copies the first min(inputCount, outputCount) channels and zeroes every further output. With 2
// inputs and 4 outputs, channels 0 and 1 are copied and outputs 2 and 3 are cleared. A channel
// processed in place (same pointer) is skipped, and memmove tolerates buffers that partly overlap.
template <typename Sample>
void PassThrough(Sample** inputs, Sample** outputs, int32_t inputCount, int32_t outputCount, int32_t frames) {
    if (frames <= 0)
        return;
    const int32_t copied = std::min(inputCount, outputCount);
    for (int32_t i = 0; i < copied; ++i) {
        if (inputs[i] != outputs[i])
            std::memmove(outputs[i], inputs[i], static_cast<size_t>(frames) * sizeof(Sample));
    }
    // std::max keeps the zeroing loop from starting at a negative index when a count is negative.
    for (int32_t i = std::max(copied, 0); i < outputCount; ++i)
        std::fill(outputs[i], outputs[i] + frames, Sample{0});
}
} // namespace

IEffectBase::IEffectBase(const EffectConfig& config)
    : uniqueCode_(config.uniqueCode), makerCode_(config.makerCode), version_(config.version),
      apiKind_(config.apiKind), stateChunks_(config.stateChunks), instrument_(config.instrument),
      midi_(config.midi) {
    TraceCall("IEffectBase::IEffectBase", 92, "%s:%s", config.effectName ? config.effectName : "",
              TraceTimestamp());

    for (int32_t i = 0; i < config.parameterCount; ++i)
        parameters_.Add(new IParameter());
    for (int32_t i = 0; i < config.presetCount; ++i)
        presets_.Add(new PresetSlot());

    CopyName(effectName_, config.effectName);
    CopyName(productName_, config.productName);
    CopyName(makerName_, config.makerName);

    int32_t maxInputs = 0;
    int32_t maxOutputs = 0;
    // Takes the largest input and output counts over all configurations. For example, "1-1 2-2"
    // gives 2 and 2, so two input slots and two output slots are made.
    ParseChannelIO(config.channelIO, &maxInputs, &maxOutputs);

    // Each slot holds one double* that the processing call reads through InputData() or
    // OutputData(). Channels keep the addresses of these slots, so these buffers must not be
    // resized after this point.
    inputData_.Resize(maxInputs * static_cast<int32_t>(sizeof(double*)), false);
    outputData_.Resize(maxOutputs * static_cast<int32_t>(sizeof(double*)), false);
    double** inputSlots = InputData();
    double** outputSlots = OutputData();
    // The bound comes from the buffer's actual size rather than maxInputs, so channels are created
    // only for slots that really exist. Each slot starts as null.
    for (int32_t i = 0; i < inputData_.Size() / static_cast<int32_t>(sizeof(double*)); ++i) {
        inputSlots[i] = nullptr;
        inputChannels_.Add(new InputChannel(&inputSlots[i]));
    }
    for (int32_t i = 0; i < outputData_.Size() / static_cast<int32_t>(sizeof(double*)); ++i) {
        outputSlots[i] = nullptr;
        outputChannels_.Add(new OutputChannel(&outputSlots[i]));
    }
    // Holds one saved host pointer per input and per output for ProcessDoubleBlock's slicing.
    sliceBases_.Resize((InputCount() + OutputCount()) * static_cast<int32_t>(sizeof(double*)), false);
    liveEditor_ = std::make_unique<LiveEditor>();
}

IEffectBase::~IEffectBase() {
    // The editor is deleted first, while liveEditor_ still exists, because DeleteEditor asks the
    // live editor to drop its records of the editor's controls. The lists are then emptied of
    // their objects before their blocks are freed.
    DeleteEditor();
    parameters_.DeleteAll();
    presets_.DeleteAll();
    inputChannels_.DeleteAll();
    outputChannels_.DeleteAll();
    legalIO_.DeleteAll();
    inputBusLabels_.DeleteAll();
    outputBusLabels_.DeleteAll();
    delete delayLine_;
    delayLine_ = nullptr;
    liveEditor_.reset();
    legalIO_.FreeBlock();
    parameters_.FreeBlock();
    presets_.FreeBlock();
    inputChannels_.FreeBlock();
    outputChannels_.FreeBlock();
    inputBusLabels_.FreeBlock();
    outputBusLabels_.FreeBlock();
    inputData_.Free();
    sliceBases_.Free();
    outputData_.Free();
    groupNames_.FreeBlock();
}

// Reads space-separated "inputs-outputs" pairs. "1-1 2-2" gives the entries {1,1} and {2,2}.
// sscanf leaves an unread count at 0, so "2" gives {2,0} and an empty or null text gives one {0,0}
// entry.
void IEffectBase::ParseChannelIO(const char* text, int32_t* maxInputs, int32_t* maxOutputs) {
    const char* part = text ? text : "";
    for (;;) {
        int inputs = 0;
        int outputs = 0;
        std::sscanf(part, "%d-%d", &inputs, &outputs);
        LegalIOEntry* entry = new LegalIOEntry{inputs, outputs};
        const int32_t before = legalIO_.Count();
        legalIO_.Add(entry);
        // If Add did not grow the list, the list does not own the entry, so it is freed here.
        if (legalIO_.Count() == before)
            delete entry;
        *maxInputs = std::max(*maxInputs, inputs);
        *maxOutputs = std::max(*maxOutputs, outputs);
        part = std::strchr(part, ' ');
        if (!part)
            break;
        ++part;
    }
}

// ---- Notices and defaults ----

void IEffectBase::OnProcessingReset() {
    // The default notices only take and release lock_.
    RecursiveLockGuard guard(&lock_);
}

void IEffectBase::OnParameterChanged(int32_t) {
    RecursiveLockGuard guard(&lock_);
}

void IEffectBase::OnActiveChanged(bool) {
    RecursiveLockGuard guard(&lock_);
}

// The default processing copies inputs to outputs and zeroes any extra outputs.
void IEffectBase::ProcessBlockDouble(double** inputs, double** outputs, int32_t frames) {
    PassThroughDouble(inputs, outputs, frames);
}

void IEffectBase::PassThroughDouble(double** inputs, double** outputs, int32_t frames) {
    PassThrough(inputs, outputs, InputCount(), OutputCount(), frames);
}

void IEffectBase::ProcessBlockFloat(float** inputs, float** outputs, int32_t frames) {
    PassThrough(inputs, outputs, InputCount(), OutputCount(), frames);
}

// The default forwards each incoming MIDI message to the host unchanged.
void IEffectBase::OnMidiMessage(const MidiMessage* message) {
    SendMidiToHost(message);
}

// No note has a name by default; the output text, if given, is cleared.
bool IEffectBase::NameForMidiNote(int32_t, char* out) {
    if (out)
        out[0] = '\0';
    return false;
}

// The default state is just the parameter block, and the same holds for LoadState and StateEnd.
bool IEffectBase::SaveState(StateChunk* chunk) {
    return SerializeParams(chunk);
}

int32_t IEffectBase::LoadState(const StateChunk* chunk, int32_t position) {
    return UnserializeParams(chunk, position);
}

int32_t IEffectBase::StateEnd(const StateChunk* chunk, int32_t position) {
    return ParamsEnd(chunk, position);
}

// ---- Channel configurations and bus labels ----

bool IEffectBase::LegalIO(int32_t inputs, int32_t outputs) const {
    // A negative count acts as a wildcard. For example, LegalIO(-1, 2) is true when any entry has
    // 2 outputs. The search stops at the first match.
    bool legal = false;
    for (int32_t i = 0; i < legalIO_.Count() && !legal; ++i) {
        const LegalIOEntry* entry = legalIO_.Get(i);
        legal = (inputs < 0 || inputs == entry->inputs) && (outputs < 0 || outputs == entry->outputs);
    }
    TraceCall("IEffectBase::LegalIO", 206, "%d:%d:%s", inputs, outputs, legal ? "legal" : "illegal");
    return legal;
}

// Any label already at index is deleted, and the new one is inserted at the same place. If the
// insert does not grow the list, the new label is freed and null is returned; otherwise the list
// owns the returned label.
GrowableString* IEffectBase::SetInputBusName(int32_t index, const char* text) {
    if (inputBusLabels_.Get(index))
        inputBusLabels_.DeleteAt(index);
    GrowableString* label = new GrowableString(text);
    const int32_t before = inputBusLabels_.Count();
    inputBusLabels_.InsertAt(index, label);
    if (inputBusLabels_.Count() == before) {
        delete label;
        return nullptr;
    }
    return label;
}

// ---- Block size, latency and the processing path ----

bool IEffectBase::ChangeBlockSize(int32_t frames) {
    // Asking for the current size succeeds at once and leaves the buffers untouched. Sizes outside
    // 0..kMaxBlockSize are refused. For example, 512 frames give each scratch block 4096 bytes,
    // zeroed.
    if (frames == blockSize_)
        return true;
    if (frames < 0 || frames > kMaxBlockSize)
        return false;
    const int32_t bytes = frames * static_cast<int32_t>(sizeof(double));
    bool allSized = true;
    auto size = [&](GrowableBuffer& scratch) {
        scratch.Resize(bytes, true);
        if (scratch.Size() != bytes)
            allSized = false;
        else if (bytes > 0)
            std::memset(scratch.Data(), 0, static_cast<size_t>(bytes));
    };
    for (int32_t i = 0; i < InputCount(); ++i)
        size(inputChannels_.Get(i)->scratch);
    for (int32_t i = 0; i < OutputCount(); ++i)
        size(outputChannels_.Get(i)->scratch);
    // Slots never keep pointing at a scratch block that may have moved.
    for (int32_t i = 0; i < InputCount(); ++i)
        *inputChannels_.Get(i)->source = inputChannels_.Get(i)->Scratch();
    for (int32_t i = 0; i < OutputCount(); ++i)
        *outputChannels_.Get(i)->destination = outputChannels_.Get(i)->Scratch();
    // blockSize_ changes only when every scratch block got its full size. A failed call therefore
    // leaves the old value, and a later call with the same frames retries the sizing instead of
    // returning early.
    if (allSized)
        blockSize_ = frames;
    return allSized;
}

// Negative latencies are ignored. If the delay line refuses the new delay, latency_ keeps its old
// value, so the reported latency stays equal to the delay line's.
void IEffectBase::ChangeLatency(int32_t frames) {
    if (frames < 0)
        return;
    if (delayLine_ && !delayLine_->SetDelay(frames))
        return;
    latency_ = frames;
}

// Takes ownership of line and deletes the old one. Passing the current line again is a no-op, so
// it is not deleted while still in use.
void IEffectBase::SetLatencyDelayLine(LatencyDelayLine* line) {
    if (line == delayLine_)
        return;
    delete delayLine_;
    delayLine_ = line;
}

// Skipped until a block size is set, because the scratch blocks may hold no frames before then.
void IEffectBase::ClearChannelScratch() {
    if (blockSize_ <= 0)
        return;
    for (int32_t i = 0; i < InputCount(); ++i)
        std::fill_n(inputChannels_.Get(i)->Scratch(), blockSize_, 0.0);
    for (int32_t i = 0; i < OutputCount(); ++i)
        std::fill_n(outputChannels_.Get(i)->Scratch(), blockSize_, 0.0);
}

// Host buffers cover only the connected channels in [first, first + count), packed in order. With
// first 0, count 3 and channel 1 disconnected, hostBuffers[0] feeds channel 0 and hostBuffers[1]
// feeds channel 2. The end is summed in 64 bits so first + count cannot overflow. Disconnected
// channels keep whatever their slot points at.
void IEffectBase::ImportFloatSlice(int32_t first, int32_t count, float** hostBuffers, int32_t offset,
                                   int32_t frames) {
    if (frames <= 0 || !hostBuffers)
        return;
    const int32_t end = static_cast<int32_t>(std::min<int64_t>(int64_t{first} + count, InputCount()));
    int32_t next = 0;
    for (int32_t i = std::max(first, 0); i < end; ++i) {
        InputChannel* channel = inputChannels_.Get(i);
        if (!channel->connected)
            continue;
        ConvertSamples(hostBuffers[next++] + offset, channel->Scratch(), frames);
        *channel->source = channel->Scratch();
    }
}

// Reads the data each connected output's slot points at, which may be scratch or host memory, and
// writes it at offset in its float buffer.
void IEffectBase::ExportFloatSlice(int32_t offset, int32_t frames) {
    if (frames <= 0)
        return;
    for (int32_t i = 0; i < OutputCount(); ++i) {
        OutputChannel* channel = outputChannels_.Get(i);
        if (channel->connected && channel->floatDestination)
            ConvertSamples(*channel->destination, channel->floatDestination + offset, frames);
    }
}

// When bypassed, a reported latency is matched by sending the inputs through the delay line. This
// keeps bypassed audio aligned with processed audio. With no delay, the inputs are simply passed
// through.
void IEffectBase::ProcessSlice(int32_t frames, bool bypassed) {
    if (!bypassed) {
        ProcessBlockDouble(InputData(), OutputData(), frames);
        return;
    }
    OnBypassedSlice(frames);
    if (latency_ != 0 && delayLine_ && delayLine_->Delay() > 0)
        delayLine_->ProcessBlock(InputData(), OutputData(), frames);
    else
        PassThroughDouble(InputData(), OutputData(), frames);
}

void IEffectBase::ImportFloatInputs(int32_t first, int32_t count, float** hostBuffers, int32_t frames) {
    // The scratch blocks hold only blockSize_ frames, so frames beyond that are not imported.
    ImportFloatSlice(first, count, hostBuffers, 0, std::min(frames, blockSize_));
}

void IEffectBase::ProcessToFloatOutputs(int32_t frames) {
    // Only one slice is processed, so frames beyond blockSize_ are neither processed nor exported.
    frames = std::min(frames, blockSize_);
    if (frames <= 0)
        return;
    ProcessSlice(frames, false);
    ExportFloatSlice(0, frames);
}

void IEffectBase::BypassToFloatOutputs(int32_t frames) {
    frames = std::min(frames, blockSize_);
    if (frames <= 0)
        return;
    ProcessSlice(frames, true);
    ExportFloatSlice(0, frames);
}

void IEffectBase::ProcessFloatBlock(int32_t first, int32_t count, float** hostBuffers, int32_t frames,
                                    bool bypassed) {
    ProcessFloatSlices(first, count, hostBuffers, frames, bypassed, false);
}

void IEffectBase::ProcessAddToFloatOutputs(int32_t first, int32_t count, float** hostBuffers,
                                           int32_t frames) {
    ProcessFloatSlices(first, count, hostBuffers, frames, false, true);
}

// Splits the host block into slices of at most blockSize_ frames. For example, 1000 frames with
// blockSize_ 512 give a 512-frame slice at offset 0 and a 488-frame slice at offset 512.
// sliceOffset_ holds each slice's offset while it is processed and returns to 0 afterwards.
void IEffectBase::ProcessFloatSlices(int32_t first, int32_t count, float** hostBuffers, int32_t frames,
                                     bool bypassed, bool add) {
    if (frames <= 0)
        return;
    if (blockSize_ <= 0) {
        // With no block size nothing is processed. In replacing mode the outputs are zeroed; in
        // adding mode (!add fails) they are left as the host gave them.
        for (int32_t i = 0; i < OutputCount() && !add; ++i) {
            OutputChannel* channel = outputChannels_.Get(i);
            if (channel->connected && channel->floatDestination)
                std::fill_n(channel->floatDestination, frames, 0.0f);
        }
        return;
    }
    // Every slot points at scratch, so the slice calls read converted inputs and write outputs
    // that are then converted back.
    for (int32_t i = 0; i < InputCount(); ++i)
        *inputChannels_.Get(i)->source = inputChannels_.Get(i)->Scratch();
    for (int32_t i = 0; i < OutputCount(); ++i)
        *outputChannels_.Get(i)->destination = outputChannels_.Get(i)->Scratch();
    for (int32_t offset = 0, slice = 0; offset < frames; offset += slice) {
        slice = std::min(blockSize_, frames - offset);
        ImportFloatSlice(first, count, hostBuffers, offset, slice);
        sliceOffset_ = offset;
        ProcessSlice(slice, bypassed);
        if (add)
            AddFloatSlice(offset, slice);
        else
            ExportFloatSlice(offset, slice);
    }
    sliceOffset_ = 0;
}

// Accumulates into the host's float buffer instead of overwriting it.
void IEffectBase::AddFloatSlice(int32_t offset, int32_t frames) {
    for (int32_t i = 0; i < OutputCount(); ++i) {
        OutputChannel* channel = outputChannels_.Get(i);
        if (!channel->connected || !channel->floatDestination)
            continue;
        const double* from = *channel->destination;
        float* to = channel->floatDestination + offset;
        for (int32_t k = 0; k < frames; ++k)
            to[k] += static_cast<float>(from[k]);
    }
}

// Inputs from index 2 on are marked disconnected and pointed at their scratch, so processing never
// reads a host pointer left in their slot. Outputs from index 2 on are marked connected.
void IEffectBase::DisconnectExtraInputs() {
    for (int32_t i = 2; i < InputCount(); ++i) {
        InputChannel* channel = inputChannels_.Get(i);
        channel->connected = false;
        *channel->source = channel->Scratch();
    }
    if (OutputCount() >= 3) {
        for (int32_t i = 2; i < OutputCount(); ++i)
            outputChannels_.Get(i)->connected = true;
    }
}

// Tests whether the byte ranges [in, in + bytes) and [out, out + bytes) intersect. For example, 4
// frames span 32 bytes, so an input at 0x1000 and another channel's output at 0x1010 overlap
// because 0x1010 < 0x1020 and 0x1000 < 0x1030. The same channel at the same address counts as in
// place and is exempt. Only connected channels on both sides are checked.
bool IEffectBase::OutputsOverlapOtherInputs(int32_t frames) const {
    const auto bytes = static_cast<uintptr_t>(frames) * sizeof(double);
    for (int32_t i = 0; i < InputCount(); ++i) {
        const InputChannel* input = inputChannels_.Get(i);
        if (!input->connected)
            continue;
        const auto in = reinterpret_cast<uintptr_t>(*input->source);
        for (int32_t o = 0; o < OutputCount(); ++o) {
            const OutputChannel* output = outputChannels_.Get(o);
            const auto out = reinterpret_cast<uintptr_t>(*output->destination);
            if (output->connected && !(o == i && out == in) && out < in + bytes && in < out + bytes)
                return true;
        }
    }
    return false;
}

void IEffectBase::ProcessDoubleBlock(int32_t frames, bool bypassed) {
    if (frames <= 0)
        return;
    // With no block size, connected outputs that have a buffer are zeroed and nothing is
    // processed.
    if (blockSize_ <= 0) {
        for (int32_t i = 0; i < OutputCount(); ++i) {
            OutputChannel* channel = outputChannels_.Get(i);
            if (channel->connected && *channel->destination)
                std::fill_n(*channel->destination, frames, 0.0);
        }
        return;
    }
    // Outputs that overlap other channels' inputs (swapped, crossed, or running into the next channel's
    // buffer) would overwrite inputs not yet read: then the inputs are read from copies in their scratch,
    // slice by slice, as in the 32-bit path. A channel used in place needs no copy.
    const bool copyInputs = OutputsOverlapOtherInputs(frames);
    // Fast path: the block fits in one slice and no copying is needed, so processing works
    // directly on the host's buffers. With no saved-pointer storage it also processes one slice,
    // of at most blockSize_ frames.
    if ((frames <= blockSize_ && !copyInputs) || sliceBases_.Size() == 0) {
        ProcessSlice(std::min(frames, blockSize_), bypassed);
        return;
    }
    // Remember the host's buffers, advance them slice by slice, then put them back.
    const int32_t inputs = InputCount();
    const int32_t outputs = OutputCount();
    double** inputBases = static_cast<double**>(sliceBases_.Data());
    double** outputBases = inputBases + inputs;
    for (int32_t i = 0; i < inputs; ++i)
        inputBases[i] = *inputChannels_.Get(i)->source;
    for (int32_t i = 0; i < outputs; ++i)
        outputBases[i] = *outputChannels_.Get(i)->destination;
    for (int32_t offset = 0, slice = 0; offset < frames; offset += slice) {
        slice = std::min(blockSize_, frames - offset);
        // A connected input reads either straight from the host buffer at offset, or from its
        // scratch copy when copying is needed. A disconnected input reads scratch.
        for (int32_t i = 0; i < inputs; ++i) {
            InputChannel* channel = inputChannels_.Get(i);
            if (channel->connected && copyInputs)
                std::copy_n(inputBases[i] + offset, slice, channel->Scratch());
            *channel->source =
                channel->connected && !copyInputs ? inputBases[i] + offset : channel->Scratch();
        }
        // Connected outputs write straight into the host buffer at offset; others write into
        // scratch.
        for (int32_t i = 0; i < outputs; ++i) {
            OutputChannel* channel = outputChannels_.Get(i);
            *channel->destination = channel->connected ? outputBases[i] + offset : channel->Scratch();
        }
        sliceOffset_ = offset;
        ProcessSlice(slice, bypassed);
    }
    sliceOffset_ = 0;
    // Restores the host's pointers so the slots hold what they held before the call.
    for (int32_t i = 0; i < inputs; ++i)
        *inputChannels_.Get(i)->source = inputBases[i];
    for (int32_t i = 0; i < outputs; ++i)
        *outputChannels_.Get(i)->destination = outputBases[i];
}

// ---- Parameter block and presets ----

bool IEffectBase::SerializeParams(StateChunk* chunk) {
    // Appends one double per parameter. Each Put must grow the chunk by exactly 8 bytes, and the
    // resizing layer's values follow. On a null chunk or a short append the result is false, and
    // the chunk may keep the values already written.
    RecursiveLockGuard guard(&lock_);
    bool ok = chunk != nullptr;
    for (int32_t i = 0; i < ParameterCount() && ok; ++i) {
        IParameter* parameter = parameters_.Get(i);
        TraceCall("IEffectBase::SerializeParams", 952, "%d %s %f", i, parameter->Name(), parameter->Value());
        const int32_t before = chunk->Size();
        ok = chunk->Put(parameter->Value()) == before + static_cast<int32_t>(sizeof(double));
    }
    if (ok && guiResize_)
        ok = guiResize_->AppendStateValues(chunk);
    return ok;
}

// A position of -1 marks failure; it stops the reading and is returned as is. For example, 3
// parameters read from position 0 come from offsets 0, 8 and 16. Every parameter gets a notice
// even when reading failed.
int32_t IEffectBase::UnserializeParams(const StateChunk* chunk, int32_t position) {
    RecursiveLockGuard guard(&lock_);
    if (!chunk)
        position = -1;
    for (int32_t i = 0; i < ParameterCount() && position >= 0; ++i) {
        IParameter* parameter = parameters_.Get(i);
        TraceCall("IEffectBase::UnserializeParams", 981, "%d %s %f", i, parameter->Name(),
                  parameter->Value());
        double v = 0.0;
        position = chunk->Get(&v, position);
        // A value that cannot be read, or that is not finite, leaves its parameter unchanged.
        if (position >= 0 && std::isfinite(v))
            parameter->Set(v);
    }
    // The resizing layer's values follow; they take effect when the editor opens, so they get no notice.
    if (guiResize_)
        position = guiResize_->ReadStateValues(chunk, position);
    NotifyAllParametersChanged();
    return position;
}

// Finds the end of the block without reading it. For example, 4 parameters and 2 resize values at
// position 10 in a 100-byte chunk end at 10 + 48 = 58. A block that would run past the chunk gives
// -1, and the 64-bit sums cannot overflow.
int32_t IEffectBase::ParamsEnd(const StateChunk* chunk, int32_t position) const {
    const int64_t values = int64_t{ParameterCount()} + (guiResize_ ? guiResize_->StateParameterCount() : 0);
    if (!chunk || position < 0 || position > chunk->Size() ||
        values * static_cast<int64_t>(sizeof(double)) > chunk->Size() - position)
        return -1;
    return position + static_cast<int32_t>(values * static_cast<int64_t>(sizeof(double)));
}

// A stored preset loads its state. An unused slot instead captures the current state and is named
// "user preset N", where N is one more than the number of names containing "user preset"; with two
// such names already, it becomes "user preset 3".
bool IEffectBase::RecallPreset(int32_t index) {
    PresetSlot* preset = presets_.Get(index);
    if (!preset)
        return false;
    const bool stored = preset->initialised;
    bool ok;
    if (stored) {
        ok = LoadState(&preset->state, 0) > 0;
    } else {
        preset->state.Clear();
        ok = SaveState(&preset->state);
        if (!ok)
            preset->state.Clear();
    }
    if (ok) {
        RecursiveLockGuard guard(&lock_);
        if (!stored) {
            int32_t userPresets = 0;
            for (int32_t i = 0; i < presets_.Count(); ++i) {
                if (std::strstr(presets_.Get(i)->name, "user preset"))
                    ++userPresets;
            }
            preset->initialised = true;
            std::snprintf(preset->name, sizeof preset->name, "%s %d", "user preset", userPresets + 1);
        }
        currentPresetIndex_ = index;
        OnPresetsChanged();
        RefreshParameterControls();
    }
    return ok;
}

// Compares in float precision with a tolerance of 1e-5. A NaN on either side fails, because the
// comparison is then false. values must hold at least start + ParameterCount() entries.
bool IEffectBase::MatchesStoredState(const double* values, int32_t start) {
    if (!values)
        return false;
    for (int32_t i = 0; i < ParameterCount(); ++i) {
        const float current = static_cast<float>(parameters_.Get(i)->Value());
        const float stored = static_cast<float>(values[start + i]);
        if (!(std::fabs(current - stored) < 1e-5f))
            return false;
    }
    return true;
}

// NaN is refused. A normalised value is clamped to [0, 1] first. The change is shown in the editor
// and noticed, but it is not sent back to the host as an edit.
bool IEffectBase::ApplyHostParameterChange(int32_t index, double value, bool normalised) {
    RecursiveLockGuard guard(&lock_);
    IParameter* parameter = parameters_.Get(index);
    if (!parameter || std::isnan(value))
        return false;
    if (normalised) {
        value = std::clamp(value, 0.0, 1.0);
        parameter->SetFromNormalized(value);
    } else {
        parameter->Set(value);
    }
    if (editor_)
        editor_->SetControlsFromPlug(index, value, normalised);
    OnParameterChanged(index);
    return true;
}

// ---- Editor seams ----

bool IEffectBase::OpenEditorWindow(platform::WindowHandle parent) {
    // OnEditorOpened runs only after the window really opened, and the resizing layer is told
    // after it.
    if (!editor_ || !parent || !editor_->OpenWindow(parent))
        return false;
    OnEditorOpened();
    if (guiResize_)
        guiResize_->OnEditorOpen();
    return true;
}

void IEffectBase::CloseEditorWindow() {
    if (!editor_ || !editor_->IsWindowOpen())
        return;
    // The notice runs while the window is still open.
    OnEditorClosed();
    editor_->CloseWindow();
}

// The edit is reported to the host unless hostEditsMuted_ is above zero.
// NotifyAllParametersChanged raises it, so bulk notices do not look like user edits.
void IEffectBase::SetParameterFromEditor(int32_t index, double normalised) {
    RecursiveLockGuard guard(&lock_);
    IParameter* parameter = parameters_.Get(index);
    if (!parameter || std::isnan(normalised))
        return;
    normalised = std::clamp(normalised, 0.0, 1.0);
    parameter->SetFromNormalized(normalised);
    if (hostEditsMuted_ == 0)
        PerformParameterEdit(index, normalised);
    OnParameterChanged(index);
}

// Takes ownership of the editor, which DeleteEditor later deletes. The back buffer is made first
// and the resize controls are added last. Each control is seeded with its parameter's normalised
// value; only its first matching extra-parameter slot gets that value.
void IEffectBase::AttachEditor(IGraphics* editor) {
    if (!editor)
        return;
    RecursiveLockGuard guard(&lock_);
    editor->CreateBackBuffer();
    // The resizing layer's edge strips and handle come last; the strips are attached inside the call.
    if (guiResize_)
        editor->AttachControl(guiResize_->AttachResizeControls());
    // Every control shows its parameters before it is first drawn.
    for (int32_t i = 0; i < ParameterCount(); ++i) {
        const double normalised = parameters_.Get(i)->NormalizedValue();
        for (int32_t c = 0; c < editor->GetNControls(); ++c) {
            IControl* control = editor->GetControl(c);
            if (control->ParamIdx() == i)
                control->TakeValueFromPlug(normalised);
            for (int32_t e = 0; e < control->NExtraParams(); ++e) {
                if (control->GetExtraParam(e)->paramIdx == i) {
                    control->TakeExtraParamValueFromPlug(e, normalised);
                    break;
                }
            }
        }
    }
    editor_ = editor;
    liveEditor_->RecordOriginalLayout(editor);
}

// Sends plain values, not normalised ones.
void IEffectBase::RefreshParameterControls() {
    if (!editor_)
        return;
    for (int32_t i = 0; i < ParameterCount(); ++i)
        editor_->SetControlsFromPlug(i, parameters_.Get(i)->Value(), false);
}

// editor_ is cleared before the delete, so nothing reaches the editor while it is being destroyed.
// guiResize_ is only forgotten, because the editor deletes it.
void IEffectBase::DeleteEditor() {
    IGraphics* editor = editor_;
    editor_ = nullptr;
    // The editor owns the resizing layer as one of its controls.
    if (editor)
        guiResize_ = nullptr;
    // The live editor's records point at the editor's controls.
    if (editor && liveEditor_)
        liveEditor_->ForgetLayout();
    delete editor;
}

// ---- Presets that only the VST2 library stores ----

void IEffectBase::FillEmptyPresets(int32_t count) {
    // Each round takes the first unused slot, names it "Empty" and stores the current state in it.
    // With count 3 and a single unused slot, one slot is filled and the call returns.
    for (int32_t n = 0; n < count; ++n) {
        PresetSlot* empty = nullptr;
        for (int32_t i = 0; i < presets_.Count() && !empty; ++i) {
            if (!presets_.Get(i)->initialised)
                empty = presets_.Get(i);
        }
        if (!empty)
            return;
        empty->initialised = true;
        std::snprintf(empty->name, sizeof empty->name, "%s", "Empty");
        empty->state.Clear();
        SaveState(&empty->state);
    }
}

bool IEffectBase::ModifyCurrentPreset(const char* name) {
    PresetSlot* preset = presets_.Get(currentPresetIndex_);
    // With no preset at the current index there is nothing to modify, so the call succeeds.
    if (!preset)
        return true;
    TraceCall("IEffectBase::ModifyCurrentPreset", 1186, "%d", currentPresetIndex_);
    // The state the preset holds is replaced only by a whole new one.
    StateChunk state;
    // The state is saved into a temporary and swapped in only on success, so a failed save keeps
    // the old state. The name is set either way.
    const bool saved = SaveState(&state);
    if (saved)
        preset->state.Swap(state);
    if (name && name[0] != '\0') {
        RecursiveLockGuard guard(&lock_);
        std::snprintf(preset->name, sizeof preset->name, "%s", name);
    }
    return saved;
}

// Each preset is written as a 4-byte length in native byte order, the name without its terminator,
// one stored byte, then the state bytes when stored. For example, a stored "Lead" with 3
// parameters takes 4 + 4 + 1 + 24 = 33 bytes.
bool IEffectBase::SerializePresets(StateChunk* chunk) {
    if (!chunk)
        return false;
    // Appends n bytes; false when the chunk cannot hold them.
    auto append = [chunk](const void* bytes, int32_t n) {
        const int32_t before = chunk->Size();
        return chunk->PutBytes(bytes, n) == before + n;
    };
    bool ok = true;
    for (int32_t i = 0; i < presets_.Count() && ok; ++i) {
        const PresetSlot* preset = presets_.Get(i);
        TraceCall("IEffectBase::SerializePresets", 1214, "%d %s", i, preset->name);
        const int32_t length = static_cast<int32_t>(strnlen(preset->name, sizeof preset->name - 1));
        const uint8_t stored = preset->initialised ? 1 : 0;
        ok = append(&length, 4) && append(preset->name, length) && append(&stored, 1) &&
             (!stored || append(preset->state.Data(), preset->state.Size()));
    }
    return ok;
}

int32_t IEffectBase::UnserializePresets(const StateChunk* chunk, int32_t position) {
    // A bank is taken whole or not at all. Every preset is read and its state checked first, without loading
    // it; the presets change only once the whole bank has been read, and only the current preset is loaded.
    struct PresetBytes {
        int32_t nameStart = 0;
        int32_t nameLength = 0;
        bool stored = false;
        int32_t stateStart = 0;
        int32_t stateEnd = 0;
    };
    // One record per existing slot. The bank must hold at least as many presets as there are
    // slots, and bytes after the last one are not read.
    std::vector<PresetBytes> read(static_cast<size_t>(presets_.Count()));
    if (!chunk)
        position = -1;
    for (int32_t i = 0; i < presets_.Count() && position >= 0; ++i) {
        PresetBytes& preset = read[static_cast<size_t>(i)];
        int32_t length = 0;
        // Get returns the position after the length, which is where the name starts, or a negative
        // value on failure.
        const int32_t nameStart = chunk->Get(&length, position);
        TraceCall("IEffectBase::UnserializePresets", 1243, "%d %d", i, length);
        // The name and the stored byte after it must lie within the chunk (64-bit sums cannot overflow).
        if (nameStart < 0 || length < 0 || int64_t{nameStart} + length + 1 > chunk->Size()) {
            position = -1;
            break;
        }
        preset.nameStart = nameStart;
        preset.nameLength = length;
        const int32_t flagAt = nameStart + length;
        preset.stored = chunk->Data()[flagAt] != 0;
        position = flagAt + 1;
        if (!preset.stored)
            continue;
        preset.stateStart = position;
        // StateEnd finds the end of the state without loading it. It gives -1 when the state would
        // run past the chunk, and that ends the loop.
        position = StateEnd(chunk, position);
        preset.stateEnd = position;
    }
    if (position < 0)
        return -1;
    // The states are copied without the plug-in lock; the names and stored flags change under it.
    for (int32_t i = 0; i < presets_.Count(); ++i) {
        const PresetBytes& bytes = read[static_cast<size_t>(i)];
        if (bytes.stored) {
            StateChunk& state = presets_.Get(i)->state;
            state.Clear();
            state.PutBytes(chunk->Data() + bytes.stateStart, bytes.stateEnd - bytes.stateStart);
        }
    }
    {
        RecursiveLockGuard guard(&lock_);
        for (int32_t i = 0; i < presets_.Count(); ++i) {
            PresetSlot* preset = presets_.Get(i);
            const PresetBytes& bytes = read[static_cast<size_t>(i)];
            // Names longer than nameSize - 1 are cut to fit, and the terminator is added.
            const int32_t copied = std::min<int32_t>(bytes.nameLength, PresetSlot::nameSize - 1);
            std::memcpy(preset->name, chunk->Data() + bytes.nameStart, static_cast<size_t>(copied));
            preset->name[copied] = '\0';
            preset->initialised = bytes.stored;
        }
    }
    // If the current slot came in unstored, RecallPreset fills it from the current parameters and
    // names it as a user preset.
    RecallPreset(currentPresetIndex_);
    return position;
}

const char* IEffectBase::PresetNameAt(int32_t index) const {
    const PresetSlot* preset = presets_.Get(index);
    return preset ? preset->name : "";
}

// Mute raises hostEditsMuted_ for the loop and lowers it on every exit. Because it counts, nested
// calls stay muted until the outermost one ends.
void IEffectBase::NotifyAllParametersChanged() {
    RecursiveLockGuard guard(&lock_);
    struct Mute {
        int32_t& depth;
        explicit Mute(int32_t& depth) : depth(depth) { ++depth; }
        ~Mute() { --depth; }
        Mute(const Mute&) = delete;
        Mute& operator=(const Mute&) = delete;
    } mute(hostEditsMuted_);
    for (int32_t i = 0; i < ParameterCount(); ++i)
        OnParameterChanged(i);
}

double IEffectBase::CurrentTempo() {
    // Each call asks FillTransportInfo for a fresh snapshot.
    TransportInfo info;
    FillTransportInfo(&info);
    return info.tempo;
}

void IEffectBase::CurrentTimeSignature(int32_t* numerator, int32_t* denominator) {
    TransportInfo info;
    FillTransportInfo(&info);
    // Null pointers are skipped, so a caller can ask for just one part.
    if (numerator)
        *numerator = info.numerator;
    if (denominator)
        *denominator = info.denominator;
}

/*
 * Stands in for a host. The transport is a scripted record, host calls are logged as short text
 * lines, and Process binds the caller's vectors as channel buffers, runs one block under the
 * plug-in lock, then advances the transport. Edits that a thread makes while inside Process are
 * queued and replayed afterwards as begin, perform and end, off the audio path.
 */
#include "tools/headless/HeadlessBinding.h"

#include <cstdio>

namespace {

std::string Call(const char* kind, int32_t index, double value) {
    char text[64];
    // %g keeps values short: 0.5 prints as 0.5 and 1.0 as 1.
    std::snprintf(text, sizeof text, "%s %d %g", kind, index, value);
    return text;
}

std::string Call(const char* kind, int32_t index) {
    return std::string(kind) + " " + std::to_string(index);
}

} // namespace

HeadlessBinding::HeadlessBinding(const EffectConfig& config) : IEffectBase(config) {
    transport.tempo = 120.0;
    transport.samplePosition = 0.0;
    transport.musicalPosition = 0.0;
    transport.lastBarPosition = 0.0;
}

HeadlessBinding::~HeadlessBinding() = default;

void HeadlessBinding::Record(const std::string& call) {
    std::lock_guard<std::mutex> guard(recordLock_);
    hostCalls.push_back(call);
    if (InProcess())
        callsDuringProcess.push_back(call);
}

void HeadlessBinding::BeginParameterEdit(int32_t index) {
    // Begin and end from inside Process are dropped; Process sends its own pair around each queued
    // value.
    if (!InProcess())
        Record(Call("begin", index));
}

void HeadlessBinding::PerformParameterEdit(int32_t index, double normalised) {
    if (InProcess()) {
        // Writes under the lock directly rather than through Record. Record takes the same
        // non-recursive mutex, so calling it here would deadlock.
        std::lock_guard<std::mutex> guard(recordLock_);
        queued_.emplace_back(index, normalised);
        hostCalls.push_back(Call("queued", index, normalised));
        return;
    }
    Record(Call("perform", index, normalised));
}

void HeadlessBinding::EndParameterEdit(int32_t index) {
    if (!InProcess())
        Record(Call("end", index));
}

int32_t HeadlessBinding::CurrentSamplePosition() {
    return static_cast<int32_t>(transport.samplePosition);
}

void HeadlessBinding::CurrentTimeSignature(int32_t* numerator, int32_t* denominator) {
    *numerator = transport.numerator;
    *denominator = transport.denominator;
}

void HeadlessBinding::FillTransportInfo(TransportInfo* info) {
    // Counts how often the plug-in read the transport.
    ++transportReads;
    *info = transport;
}

void HeadlessBinding::RequestEditorResize(int32_t width, int32_t height) {
    Record("resize " + std::to_string(width) + " " + std::to_string(height));
}

void HeadlessBinding::Prepare(double rate, int32_t channels, int32_t blockSize) {
    RecursiveLockGuard guard(PluginLock());
    SetSampleRate(rate);
    ChangeBlockSize(blockSize);
    connectedChannels = channels;
    for (int32_t c = 0; c < InputCount(); ++c)
        InputChannelAt(c)->connected = c < channels;
    for (int32_t c = 0; c < OutputCount(); ++c)
        OutputChannelAt(c)->connected = c < channels;
    OnProcessingReset();
}

void HeadlessBinding::Process(std::vector<std::vector<double>>& inputs,
                              std::vector<std::vector<double>>& outputs, int32_t frames) {
    {
        RecursiveLockGuard guard(PluginLock());
        // Marks this thread as inside Process for the block's duration, so its edits are queued.
        processingThread_ = std::this_thread::get_id();
        for (int32_t c = 0; c < connectedChannels && c < InputCount(); ++c)
            InputData()[c] = inputs[static_cast<size_t>(c)].data();
        for (int32_t c = 0; c < connectedChannels && c < OutputCount(); ++c)
            OutputData()[c] = outputs[static_cast<size_t>(c)].data();
        ProcessDoubleBlock(frames, false);
        processingThread_ = std::thread::id();
    }
    if (transport.playing)
        Locate(transport.samplePosition + frames);
    // Delivered off the audio path, as a binding's idle or controller thread would.
    std::vector<std::pair<int32_t, double>> delivered;
    {
        std::lock_guard<std::mutex> guard(recordLock_);
        // Swaps the queue out under the lock and records the calls outside it, because Record
        // takes the same lock.
        delivered.swap(queued_);
    }
    for (const auto& [index, value] : delivered) {
        Record(Call("begin", index));
        Record(Call("perform", index, value));
        Record(Call("end", index));
    }
}

void HeadlessBinding::Locate(double samplePosition) {
    transport.samplePosition = samplePosition;
    // At tempo 120 and 48000 Hz, sample 96000 gives 96000 × 120 / 2880000 = 4.
    transport.musicalPosition = samplePosition * transport.tempo / (60.0 * SampleRate());
}
